// The singer's controls in the main window: the guide melody's mute, the key beside the transpose
// control, what is remembered per song, and the latency of the chosen output.
#include <QDir>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTestSupport.h"
#include "app/Main.h"
#include "app/PortLatency.h"
#include "app/SongSettings.h"
#include "song/PlaybackState.h"

using namespace zelbrin;
using test::Bytes;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

// 480 ticks per quarter at 120 BPM: a tick is 500/480 ms.
uint32_t Ticks(uint32_t ms) {
  return ms * 480 / 500;
}

// Track 1 the words, track 2 a melody on their syllables (channel 2), track 3 a long chord
// (channel 3) that meets none of them; key: keyBytes, when given, as FF 59.
std::string SingSong(const std::string& path, const Bytes& keyBytes = {}) {
  TrackBuilder words;
  words.TrackName(0, "Lied").Tempo(0, 500000);
  if (!keyBytes.empty()) words.Meta(0, 0x59, keyBytes);
  TrackBuilder melody;
  melody.TrackName(0, "Melodie");
  TrackBuilder chord;
  chord.TrackName(0, "Begleitung").NoteOn(Ticks(100), 2, 48, 80).NoteOff(Ticks(9000), 2, 48).EndOfTrack();
  for (int i = 0; i < 8; ++i) {
    words.Lyric(i == 0 ? Ticks(1000) : Ticks(500), i == 4 ? "\rla " : "la ");
    melody.NoteOn(i == 0 ? Ticks(1000) : Ticks(100), 1, 60 + i, 90).NoteOff(Ticks(400), 1, 60 + i);
  }
  words.EndOfTrack(Ticks(4000));
  melody.EndOfTrack();
  return test::WriteSongFile(path,
                             SmfBuilder(1, 480).AddTrack(words).AddTrack(melody).AddTrack(chord).Build());
}

}  // namespace

class TestSingerControls : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;

  QString Ini() const { return dir->filePath("Zelbrin.ini"); }
  void Open(const std::vector<std::string>& outputs = {"Out A"}) { QVERIFY(window.Open(Ini(), {}, outputs)); }
  TSMF& Song() { return form->MidiEngine().Song; }
  bool MuteShown(int track) { return form->TrackView->InfoPanels.at(track - 1)->MuteButton->Down; }
  void Load(const std::string& song) {
    QCOMPARE(form->LoadFile(song), 0);
    form->PausePlayback();
  }

 private slots:
  void init() { dir = std::make_unique<QTemporaryDir>(); }
  void cleanup() { form.reset(); }

  // The button, key M and a track's own mute button are one state, and every place shows it.
  void MelodyOffIsOneStateEverywhere() {
    Open();
    Load(SingSong(dir->filePath("lied.kar").toStdString()));
    QCOMPARE(form->PlayTransport().MelodyTrack(), 2);
    QVERIFY(form->BtnMelody->isEnabled());
    QCOMPARE(form->BtnMelody->defaultAction(), form->MenuMelody);

    form->activateWindow();
    QTest::keyClick(form.get(), Qt::Key_M);
    QVERIFY(Song().Tracks[2].Mute.load());
    QVERIFY(form->MenuMelody->isChecked());
    QVERIFY(MuteShown(2));
    QVERIFY(!MuteShown(1) && !MuteShown(3));

    // The lyrics screen's M brings it back.
    form->ToggleLyricsScreen();
    QVERIFY(form->LyricsScreen);
    QTest::keyClick(form->LyricsScreen, Qt::Key_M);
    QVERIFY(!Song().Tracks[2].Mute.load());
    QVERIFY(!form->MenuMelody->isChecked());
    QVERIFY(!MuteShown(2));
    form->CloseLyricsScreen();

    // The track's own mute button: the melody button follows.
    form->TrackView->InfoPanels[1]->MuteButton->Click();
    QVERIFY(Song().Tracks[2].Mute.load());
    QVERIFY(form->MenuMelody->isChecked());
    form->BtnMelody->click();
    QVERIFY(!Song().Tracks[2].Mute.load());
    QVERIFY(!MuteShown(2));

    // A song without lyrics has no melody part to mute.
    QCOMPARE(
        form->LoadFile(test::WriteSongFile(dir->filePath("kurz.mid").toStdString(), test::ShortSongBytes())),
        0);
    QCOMPARE(form->PlayTransport().MelodyTrack(), 0);
    QVERIFY(!form->MenuMelody->isEnabled());
    QVERIFY(!form->BtnMelody->isEnabled());
  }

  // The song's key beside the transposition, and the key after it; none for a song without one.
  void KeyFollowsTheTransposition() {
    Open();
    struct Case {
      Bytes key;  // FF 59 data
      int semitones;
      QString shown;
    };
    const Case cases[] = {
        {{0xFF, 0}, 0, "F-Dur"},
        {{0xFF, 0}, 2, "F-Dur \u2192 G-Dur"},
        {{0x02, 1}, -3, "h-Moll \u2192 gis-Moll"},
        {{0xFD, 0}, 12, "Es-Dur"},
        {{}, 3, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
      Load(SingSong(dir->filePath(QString("key%1.kar").arg(n++)).toStdString(), c.key));
      form->SpinEditTranspose->setValue(c.semitones);
      QCOMPARE(form->LabelKey->text(), c.shown);
      QCOMPARE(form->LabelKey->isVisible(), !c.shown.isEmpty());
      // It stands below the transposition and leaves the copyright its room.
      if (!c.shown.isEmpty())
        QVERIFY(form->LabelKey->geometry().right() < form->InfoPanel->geometry().left());
    }
  }

  // Transposition, tempo, mutes and the melody come back for the same file under another name
  // (here one that is not UTF-8) after a new start; another song starts as it is; forgetting
  // puts the song back as it is and leaves nothing behind.
  void ChoicesAreRememberedPerFileAndForgotten() {
    Open();
    const std::string file = SingSong(dir->filePath("Lied-").toStdString() + "\xE4\xFC.kar");
    QVERIFY(!file.empty());
    const std::string other = SingSong(dir->filePath("anders.kar").toStdString());
    Load(file);
    form->SpinEditTranspose->setValue(3);
    form->SpinEditTempo->setValue(80);
    form->TrackView->InfoPanels[2]->MuteButton->Click();
    form->MenuMelody->trigger();
    SongSettings expected;
    expected.transpose = 3;
    expected.tempoPercent = 80;
    expected.melodyMuted = true;
    expected.mutedTracks = {3};
    QTRY_COMPARE(LoadSongSettings(Ini(), file), std::optional<SongSettings>(expected));

    Load(other);
    QCOMPARE(form->SpinEditTranspose->value(), 0);
    QCOMPARE(TempoPercent.load(), 100u);
    QVERIFY(!Song().Tracks[2].Mute.load() && !Song().Tracks[3].Mute.load());
    QVERIFY(!form->MenuMelody->isChecked());
    // Loading is not a choice: nothing is remembered for the other song.
    QTest::qWait(700);
    QCOMPARE(LoadSongSettings(Ini(), other), std::nullopt);

    form.reset();
    Open();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
    // The name stays relative to the folder the program runs in.
    Load("./" + file.substr(file.rfind('/') + 1));
    QCOMPARE(form->SpinEditTranspose->value(), 3);
    QCOMPARE(Song().Transpose.load(), 3);
    QCOMPARE(form->SpinEditTempo->value(), 80);
    QCOMPARE(TempoPercent.load(), 80u);
    QVERIFY(Song().Tracks[2].Mute.load() && Song().Tracks[3].Mute.load() && !Song().Tracks[1].Mute.load());
    QVERIFY(MuteShown(2) && MuteShown(3));
    QVERIFY(form->MenuMelody->isChecked());

    // Not while it plays: the transposition cannot change under sounding notes.
    form->PlayBtnClick();
    QVERIFY(!form->MenuForgetSong->isEnabled());
    form->PausePlayback();
    QVERIFY(form->MenuForgetSong->isEnabled());
    form->MenuForgetSong->trigger();
    QCOMPARE(LoadSongSettings(Ini(), file), std::nullopt);
    QCOMPARE(form->SpinEditTranspose->value(), 0);
    QCOMPARE(TempoPercent.load(), 100u);
    QVERIFY(!Song().Tracks[2].Mute.load() && !Song().Tracks[3].Mute.load());
    QVERIFY(!MuteShown(3));
    QVERIFY(!form->MenuMelody->isChecked());
    QTest::qWait(700);
    QCOMPARE(LoadSongSettings(Ini(), file), std::nullopt);
    QVERIFY(QDir::setCurrent(previous));
  }

  // The latency of an output is taken off the lyrics and the clock, and each port keeps its own.
  void OutputLatencyDelaysLyricsAndClock() {
    Open({"Out A", "Out B"});
    Load(SingSong(dir->filePath("lied.kar").toStdString()));
    form->MIDIoutComboBoxSelect(0);
    QVERIFY(form->SetOutputLatency(300));
    QCOMPARE(LoadPortLatencyMs(Ini(), "Out A"), 300);
    form->PlayTransport().Seek(2000);
    QCOMPARE(form->PlayingPositionMs(), 2000);
    QCOMPARE(form->HeardPositionMs(), 1700);
    form->ToggleLyricsScreen();
    QVERIFY(form->LyricsScreen);
    form->LyricsScreen->resize(1920, 1080);
    const double late = form->LyricsScreen->CurrentFrame().lines.at(0).sungWidth;
    QVERIFY(form->SetOutputLatency(0));
    QVERIFY(form->LyricsScreen->CurrentFrame().lines.at(0).sungWidth > late);
    QVERIFY(form->SetOutputLatency(300));

    // The clock shows what is heard while it plays: two seconds late, it still reads 0:00.
    QVERIFY(form->SetOutputLatency(2000));
    form->PlayTransport().Seek(2500);
    form->PlayBtnClick();
    QTRY_VERIFY(Elapsed.load() > 2500);
    form->TimerFunction();
    QCOMPARE(form->StatusText(0), QString("0:00"));
    form->PausePlayback();
    QVERIFY(form->SetOutputLatency(300));

    // A and B mark what is heard when they are pressed, not what was just sent.
    form->PlayTransport().Seek(1000);
    form->PlayBtnClick();
    QTRY_VERIFY(Elapsed.load() < 1600);  // the clock has left where the pause was
    QTRY_VERIFY(Elapsed.load() > 1600);
    form->SetLoopA();
    const int64_t sentAfterA = Elapsed.load();
    QVERIFY2(form->LoopA >= 1000 && form->LoopA <= sentAfterA - 300, QByteArray::number(form->LoopA));
    QTRY_VERIFY(Elapsed.load() > 2400);
    form->SetLoopB();
    QVERIFY2(form->LoopB > form->LoopA && form->LoopB <= Elapsed.load() - 300,
             QByteArray::number(form->LoopB));
    form->PausePlayback();
    form->ClearLoopAB();

    form->MIDIoutComboBoxSelect(1);
    QCOMPARE(form->OutputLatencyMs, 0);
    // The menu asks for the chosen port's latency.
    QTimer::singleShot(0, [] {
      auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      QVERIFY(ask);
      QVERIFY(ask->labelText().contains("Out B"));
      ask->setIntValue(120);
      ask->accept();
    });
    form->MenuOutputLatency->trigger();
    QCOMPARE(form->OutputLatencyMs, 120);
    QCOMPARE(LoadPortLatencyMs(Ini(), "Out B"), 120);
    form->MIDIoutComboBoxSelect(0);
    QCOMPARE(form->OutputLatencyMs, 300);
    form.reset();
    Open({"Out A", "Out B"});
    QCOMPARE(form->OutputLatencyMs, 300);

    // What the settings file holds is checked where it is read.
    QVERIFY(!SavePortLatencyMs(Ini(), "Out A", kMaxPortLatencyMs + 1));
    QVERIFY(!SavePortLatencyMs(Ini(), "a=b", 100));
    QVERIFY(SavePortLatencyMs(Ini(), "Out A", 0));
    QCOMPARE(LoadPortLatencyMs(Ini(), "Out A"), 0);
  }
};

QTEST_MAIN(TestSingerControls)
#include "tst_SingerControls.moc"
