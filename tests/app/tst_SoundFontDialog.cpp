// The sound font dialog on a synth without an audio driver: a font that fails says which and why
// and the old one plays on, a stack is switched to as checked, and the choices are remembered;
// and what the window says of a song for more ports than its output has.
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <fstream>

#include "AppTestSupport.h"
#include "app/IniFile.h"
#include "app/Settings.h"
#include "app/SoundFontDialog.h"
#include "platform/BuiltInSynth.h"
#include "support/PinnedFont.h"

using namespace zelbrin;

namespace {

constexpr const char* kSf2 = zelbrin::test::kPinnedFont;
constexpr char kSf3[] = "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3";

std::unique_ptr<BuiltInSynthSystem> OpenOffline(MidiHandle& port) {
  BuiltInSynthOptions options;
  options.audio = false;
  options.fontStack = {kSf2};
  auto synth = std::make_unique<BuiltInSynthSystem>(options);
  if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) return nullptr;
  return synth;
}

// A note on channel 1 as the synth plays it now: how loud, and from which font.
float NotePeak(BuiltInSynthSystem& synth, MidiHandle port, std::string& font) {
  synth.OutShortMsg(port, 0x7F3C90);
  std::vector<float> left(11025), right(11025);
  synth.Render(left.data(), right.data(), 11025);
  synth.OutShortMsg(port, 0x003C80);
  BuiltInSynthSystem::ChannelPreset preset;
  font = synth.PresetOf(0, preset) ? preset.font : "";
  float peak = 0;
  for (size_t i = 0; i < left.size(); ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

std::vector<std::pair<QString, bool>> Listed(TSoundFontDialog& dialog) {
  std::vector<std::pair<QString, bool>> listed;
  auto* list = dialog.findChild<QListWidget*>();
  for (int row = 0; list != nullptr && row < list->count(); ++row)
    listed.emplace_back(list->item(row)->text(), list->item(row)->checkState() == Qt::Checked);
  return listed;
}

}  // namespace

class TestSoundFontDialog : public QObject {
  Q_OBJECT

 private slots:
  void ABrokenFontSaysWhichAndWhyAndTheOldOneGoesOnPlaying() {
    MidiHandle port = 0;
    auto synth = OpenOffline(port);
    if (!synth) QSKIP("needs the pinned sound font (timgm6mb-soundfont)");
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.sf2"));
    std::ofstream(broken.toStdString(), std::ios::binary) << "RIFF\x04";

    TSoundFontDialog dialog(synth.get(), SoundFontChoices{});
    QSignalSpy switched(&dialog, &TSoundFontDialog::SoundSwitched);
    QSignalSpy applied(&dialog, &TSoundFontDialog::ChoicesApplied);
    dialog.AddFont(broken);
    QCOMPARE(Listed(dialog).front(), std::make_pair(broken, true));
    QVERIFY(!dialog.Apply());

    auto* error = dialog.findChild<QLabel*>(QStringLiteral("soundFontError"));
    QVERIFY(error != nullptr && !error->isHidden());
    // The file, then FluidSynth's reason in brackets.
    const QString text = error->text();
    const qsizetype at = text.indexOf(broken + QStringLiteral(" ("));
    QVERIFY2(at >= 0, qPrintable(text));
    QVERIFY2(text.indexOf(QLatin1Char(')'), at) > at + broken.size() + 3, qPrintable(text));
    QCOMPARE(switched.count(), 0);
    QCOMPARE(applied.count(), 0);

    // The old font plays on, and the list shows it checked again.
    QCOMPARE(synth->SoundFontFiles(), std::vector<std::string>{kSf2});
    std::string font;
    QVERIFY(NotePeak(*synth, port, font) > 0.01f);
    QCOMPARE(font, std::string(kSf2));
    QCOMPARE(Listed(dialog).front(), std::make_pair(QString(kSf2), true));
    QVERIFY(std::make_pair(broken, false) == Listed(dialog).back());
  }

  void AStackIsSwitchedToAsCheckedAndOnlyWhenSomethingChanged() {
    MidiHandle port = 0;
    auto synth = OpenOffline(port);
    if (!synth || access(kSf3, R_OK) != 0)
      QSKIP("needs timgm6mb-soundfont and musescore-general-soundfont-small");
    TSoundFontDialog dialog(synth.get(), SoundFontChoices{});
    QSignalSpy switched(&dialog, &TSoundFontDialog::SoundSwitched);
    QSignalSpy applied(&dialog, &TSoundFontDialog::ChoicesApplied);
    dialog.AddFont(QString::fromLatin1(kSf3));
    QVERIFY(dialog.Apply());

    const std::vector<std::string> stack{kSf2, kSf3};
    QCOMPARE(synth->SoundFontFiles(), stack);
    std::string font;
    QVERIFY(NotePeak(*synth, port, font) > 0.01f);
    QCOMPARE(font, std::string(kSf3));
    QCOMPARE(switched.count(), 1);
    QCOMPARE(applied.count(), 1);
    QCOMPARE(dialog.Choices().stack, stack);

    // Applied again unchanged, nothing is loaded again; the reset choice alone needs no switch.
    QVERIFY(dialog.Apply());
    QCOMPARE(switched.count(), 1);
    QCOMPARE(applied.count(), 2);
  }

  // On a port with one set of 16 channels, the window says that a song for two ports plays on
  // the first one's channels; a song for one port says nothing of it.
  void ASongForMorePortsThanTheOutputHasSaysSoBesideTheFile() {
    QTemporaryDir dir;
    test::MainFormFixture window;
    QVERIFY(window.Open(dir.filePath(QStringLiteral("Zelbrin.ini"))));
    test::TrackBuilder first;
    first.NoteOn(0, 0, 60, 90).NoteOn(100, 0, 60, 0).EndOfTrack();
    test::TrackBuilder second;
    second.Meta(0, 0x21, test::Bytes{0x01}).NoteOn(0, 0, 64, 90).NoteOn(100, 0, 64, 0).EndOfTrack();
    const std::string two =
        test::WriteSongFile(dir.filePath(QStringLiteral("zwei.mid")).toStdString(),
                            test::SmfBuilder(1, 480).AddTrack(first).AddTrack(second).Build());
    QCOMPARE(window.form->LoadFile(two), 0);
    QVERIFY2(window.form->StatusText(3).startsWith(
                 QStringLiteral("2 MIDI-Ports, hier auf den 16 Kanälen des ersten")),
             qPrintable(window.form->StatusText(3)));
    const std::string one =
        test::WriteSongFile(dir.filePath(QStringLiteral("eins.mid")).toStdString(), test::ShortSongBytes());
    QCOMPARE(window.form->LoadFile(one), 0);
    QVERIFY(!window.form->StatusText(3).contains(QStringLiteral("MIDI-Ports")));
  }

  void TheChoicesAreRememberedAndWhatIsNoChoiceReadsAsTheDefault() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Zelbrin.ini"));
    SoundFontChoices choices;
    choices.stack = {"/fonts/gm.sf2", "/fonts/dr\xfcms.sf2"};  // a name that is no UTF-8
    choices.added = {"/fonts/dr\xfcms.sf2"};
    choices.reverb = false;
    choices.reverbLevel = 0.25;
    choices.chorusLevel = 4;
    choices.polyphony = 64;
    choices.bufferFrames = 1024;
    choices.reset = ResetKind::Gs;
    choices.resetDelayMs = 300;
    QVERIFY(SaveSoundFontChoices(path, choices));
    QVERIFY(LoadSoundFontChoices(path) == choices);

    // A shorter stack leaves nothing of the longer one behind.
    choices.stack = {"/fonts/gm.sf2"};
    QVERIFY(SaveSoundFontChoices(path, choices));
    QVERIFY(LoadSoundFontChoices(path) == choices);

    IniFile ini;
    QVERIFY(ini.Load(path));
    const QString synth = QStringLiteral("Synth");
    ini.SetValue(synth, QStringLiteral("ReverbLevel"), "7");
    ini.SetValue(synth, QStringLiteral("ChorusLevel"), "loud");
    ini.SetValue(synth, QStringLiteral("Polyphony"), "70000");
    ini.SetValue(synth, QStringLiteral("Buffer"), "9000");
    ini.SetValue(synth, QStringLiteral("Reset"), "mt32");
    ini.SetValue(synth, QStringLiteral("ResetDelay"), "-5");
    QVERIFY(ini.Save(path));
    const SoundFontChoices read = LoadSoundFontChoices(path);
    const SoundFontChoices defaults;
    QCOMPARE(read.reverbLevel, defaults.reverbLevel);
    QCOMPARE(read.chorusLevel, defaults.chorusLevel);
    QCOMPARE(read.polyphony, defaults.polyphony);
    QCOMPARE(read.bufferFrames, defaults.bufferFrames);
    QVERIFY(read.reset == defaults.reset);
    QCOMPARE(read.resetDelayMs, defaults.resetDelayMs);
    QCOMPARE(read.stack, choices.stack);

    // The remembered stack plays at the next start, unless a font is named for this one.
    BuiltInSynthOptions options;
    qunsetenv("ZELBRIN_SOUNDFONT");
    read.ApplyTo(options);
    QCOMPARE(options.fontStack, choices.stack);
    QVERIFY(options.searchAfterStack);
    SoundFontChoices buffered;
    buffered.bufferFrames = 512;
    buffered.ApplyTo(options);
    QCOMPARE(options.bufferFrames, 512);
    qputenv("ZELBRIN_SOUNDFONT", "/fonts/other.sf2");
    options = BuiltInSynthOptions{};
    read.ApplyTo(options);
    QVERIFY(options.fontStack.empty());
    qunsetenv("ZELBRIN_SOUNDFONT");
  }

  // The latency offered: the default marked and kept as "default", a size chosen taken as
  // frames, a remembered size the list lacks offered too.
  void TheBufferIsChosenInMsWithTheDefaultMarked() {
    QLocale::setDefault(QLocale::c());
    struct Case {
      int remembered;
      QString shown;
      int picked;  // frames of the item picked next, 0: none
      int taken;
    } const cases[] = {{0, QStringLiteral("5.8 ms (Standard)"), 320, 320},
                       {256, QStringLiteral("5.8 ms (Standard)"), 0, 0},
                       {320, QStringLiteral("7.3 ms"), 0, 320},
                       {4096, QStringLiteral("92.9 ms"), 128, 128},
                       {768, QStringLiteral("17.4 ms"), 0, 768}};
    for (const Case& c : cases) {
      SoundFontChoices choices;
      choices.bufferFrames = c.remembered;
      TSoundFontDialog dialog(nullptr, choices);
      auto* buffer = dialog.findChild<QComboBox*>(QStringLiteral("bufferChoice"));
      QVERIFY(buffer != nullptr);
      QCOMPARE(buffer->currentText(), c.shown);
      QCOMPARE(buffer->count(), c.remembered == 768 ? 8 : 7);
      if (c.picked != 0) buffer->setCurrentIndex(buffer->findData(c.picked));
      QVERIFY(dialog.Apply());
      QCOMPARE(dialog.Choices().bufferFrames, c.taken);
    }
    QLocale::setDefault(QLocale::system());
  }

  // Underruns that grew the buffer are said once each, with the new size; a new synth counts
  // from 0 again.
  void ABufferGrownByUnderrunsIsSaidOnceInTheStatusBar() {
    QLocale::setDefault(QLocale::c());
    QTemporaryDir dir;
    test::MainFormFixture window;
    QVERIFY(window.Open(dir.filePath(QStringLiteral("Zelbrin.ini"))));
    const QString before = window.form->StatusText(3);
    window.form->ShowBufferGrowth(0, 320, 44100);
    QCOMPARE(window.form->StatusText(3), before);
    window.form->ShowBufferGrowth(1, 640, 44100);
    QVERIFY2(window.form->StatusText(3).contains(QStringLiteral("14.5 ms")),
             qPrintable(window.form->StatusText(3)));
    // Said once: a song loaded after it keeps its own text at the next look.
    const std::string song =
        test::WriteSongFile(dir.filePath(QStringLiteral("eins.mid")).toStdString(), test::ShortSongBytes());
    QCOMPARE(window.form->LoadFile(song), 0);
    const QString loaded = window.form->StatusText(3);
    QVERIFY(!loaded.contains(QStringLiteral(" ms")));
    window.form->ShowBufferGrowth(1, 640, 44100);
    QCOMPARE(window.form->StatusText(3), loaded);
    window.form->ShowBufferGrowth(2, 1280, 44100);
    QVERIFY(window.form->StatusText(3).contains(QStringLiteral("29.0 ms")));
    window.form->ShowBufferGrowth(0, 320, 44100);
    window.form->ShowBufferGrowth(1, 640, 44100);
    QVERIFY(window.form->StatusText(3).contains(QStringLiteral("14.5 ms")));
    QLocale::setDefault(QLocale::system());
  }
};

QTEST_MAIN(TestSoundFontDialog)
#include "tst_SoundFontDialog.moc"
