// The main window on virtual ports: start-up, loading, transport, seeking with the controller
// chase, port change, MIDI thru and lamp, the display timer, and no note left sounding.
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "AppTestSupport.h"
#include "app/Main.h"
#include "app/MixerPanel.h"
#include "app/Settings.h"
#include "app/SongSettings.h"
#include "engine/EngineMessages.h"
#include "platform/MsClock.h"
#include "platform/VirtualMidi.h"
#include "song/Messages.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"
#include "support/LyricSamples.h"
#include "support/SmfBuilder.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

size_t CountOf(const std::vector<uint32_t>& sent, uint32_t message) {
  return static_cast<size_t>(std::count(sent.begin(), sent.end(), message));
}

std::string WriteFile(const QString& dir, const QString& name, const test::Bytes& bytes) {
  const QString path = dir + "/" + name;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return path.toStdString();
}

// 480 ticks per quarter at 120 BPM: one tick is 500/480 ms; Ms(t) gives ticks for t ms.
uint32_t Ticks(uint32_t ms) {
  return ms * 480 / 500;
}

// Channel 0: program 5, volume 90 at the start; sustain down with two long notes until 2.9 s;
// silence; from 5 s program 20, pan 30, bend up and a note every 250 ms until 9 s.
std::string ChaseSong(const QString& dir) {
  TrackBuilder t;
  t.Tempo(0, 500000).TimeSig(0, 4, 2);
  uint32_t now = 0;
  auto at = [&](uint32_t ms) {
    const uint32_t d = Ticks(ms) - now;
    now = Ticks(ms);
    return d;
  };
  t.Program(at(0), 0, 5).Event(at(0), 0xB0, 7, 90).Event(at(0), 0xB0, 64, 127);
  t.NoteOn(at(0), 0, 60, 100).NoteOn(at(500), 0, 64, 100).NoteOff(at(2500), 0, 60).NoteOff(at(2900), 0, 64);
  t.Event(at(2950), 0xB0, 64, 0);
  t.Program(at(5000), 0, 20).Event(at(5000), 0xB0, 10, 30).Event(at(5000), 0xE0, 0, 80);
  for (uint32_t ms = 5000; ms < 9000; ms += 250) t.NoteOn(at(ms), 0, 67, 90).NoteOff(at(ms + 200), 0, 67);
  t.EndOfTrack(0);
  return WriteFile(dir, "chase.mid", SmfBuilder(0, 480).AddTrack(t).Build());
}

// Three tempo and three time-signature changes within 30 ms, then one note to 3 s.
std::string TempoSong(const QString& dir) {
  TrackBuilder t;
  t.Tempo(0, 500000).TimeSig(0, 4, 2);
  t.Tempo(Ticks(10), 600000).TimeSig(0, 3, 2);
  t.Tempo(Ticks(10), 750000).TimeSig(0, 6, 3);
  t.NoteOn(0, 0, 60, 100).NoteOff(Ticks(3000), 0, 60).EndOfTrack();
  return WriteFile(dir, "tempo.mid", SmfBuilder(0, 480).AddTrack(t).Build());
}

// A short song: one note of 300 ms.
std::string ShortSong(const QString& dir, const QString& name = "short.mid", uint32_t firstNoteMs = 0) {
  TrackBuilder t;
  t.Tempo(0, 500000).NoteOn(Ticks(firstNoteMs), 0, 72, 100).NoteOff(Ticks(300), 0, 72).EndOfTrack();
  return WriteFile(dir, name, SmfBuilder(0, 480).AddTrack(t).Build());
}

// Lyrics in Windows-1251, one line a second from 1 s on, and a note that lasts to 10 s.
std::string RussianKaraoke(const QString& dir) {
  const std::string bytes = test::LyricSampleOf(TextCodec::Windows1251).bytes;
  TrackBuilder t;
  t.Tempo(0, 500000).NoteOn(0, 0, 60, 100);
  uint32_t now = 0;
  size_t start = 0;
  for (uint32_t ms = 1000; start < bytes.size(); ms += 1000) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    t.Lyric(Ticks(ms) - now, "\r").Lyric(0, bytes.substr(start, end - start));
    now = Ticks(ms);
    start = end + 1;
  }
  t.NoteOff(Ticks(10000) - now, 0, 60).EndOfTrack();
  return WriteFile(dir, "kalinka.mid", SmfBuilder(0, 480).AddTrack(t).Build());
}

// The text of line n of the sample, 0-based, as UTF-8.
std::string RussianLine(int n) {
  const QStringList lines =
      QString::fromStdString(test::LyricSampleOf(TextCodec::Windows1251).text).split('\n');
  return lines[n].toStdString();
}

// Replays what a port received: which notes still sound and which channels hold the pedal.
struct PortState {
  std::set<int> notes;  // channel * 128 + note
  std::set<int> pedals;
  bool Quiet() const { return notes.empty() && pedals.empty(); }
};

PortState Replay(const std::vector<RecordedMessage>& messages) {
  PortState s;
  for (const RecordedMessage& m : messages) {
    if (m.kind == RecordedKind::Reset) {
      // A port's reset lifts the pedal before it turns the notes off.
      s.notes.clear();
      s.pedals.clear();
      continue;
    }
    if (m.kind != RecordedKind::Short) continue;
    const int status = m.packed & 0xF0, ch = m.packed & 0x0F;
    const int d1 = (m.packed >> 8) & 0x7F, d2 = (m.packed >> 16) & 0x7F;
    if (status == 0x90 && d2 > 0) s.notes.insert(ch * 128 + d1);
    if (status == 0x80 || (status == 0x90 && d2 == 0)) s.notes.erase(ch * 128 + d1);
    if (status == 0xB0 && (d1 == 120 || d1 == 123))
      std::erase_if(s.notes, [ch](int n) { return n / 128 == ch; });
    if (status == 0xB0 && d1 == 64) d2 >= 64 ? (void)s.pedals.insert(ch) : (void)s.pedals.erase(ch);
    if (status == 0xB0 && d1 == 121) s.pedals.erase(ch);
  }
  return s;
}

}  // namespace

class TestMainForm : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  std::vector<std::string> messages;
  test::MainFormFixture window;
  std::unique_ptr<TMainForm>& form = window.form;
  VirtualMidiSystem* midi = nullptr;

  // A window on two virtual outputs and one input, shown and past its start-up. The outputs are
  // timed, as every real port is.
  void Open(std::vector<std::string> args = {},
            const std::function<void(VirtualMidiSystem&)>& prepare = nullptr) {
    const auto timed = [prepare](VirtualMidiSystem& system) {
      system.SetTimed(0);
      system.SetTimed(1);
      if (prepare) prepare(system);
    };
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini"), std::move(args), {"Out A", "Out B"}, {"Keys"}, timed));
    midi = window.midi;
  }

  bool Sounding() const { return Playing.load() && TransportState.load() == 0; }

 private slots:
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    messages.clear();
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
  }
  void cleanup() {
    form.reset();
    TempoPercent.store(100);
    SetMessageHook(nullptr);
  }

  void StartupListsPortsAndPlaysTheCommandLineFile() {
    const std::string song = ShortSong(dir->path(), "cmd.mid", 0);
    Open({song});
    QCOMPARE(form->MIDIoutComboBox->count(), 2);
    QCOMPARE(form->MIDIoutComboBox->currentIndex(), 0);
    QCOMPARE(form->MidiEngine().CurrentOut.load(), 0);
    QCOMPARE(form->LabelMIDIinfo[3]->text(), QString("Name:  Out A"));
    QVERIFY(form->windowTitle() == "Zelbrin  - V 1.0.016   2021-04-16");
    QCOMPARE(form->StatusText(4), QString("Low-Level-MIDI"));
    QVERIFY(form->StatusText(3).startsWith(QString::fromStdString(song) + "  ("));
    QVERIFY(TransportState.load() == 0 || TransportState.load() == 2);  // playing, or already over
    QVERIFY(messages.empty());
  }

  void RememberedPortIsPreselected() {
    QVERIFY(SaveOutputPortName(dir->filePath("Zelbrin.ini"), "Out B"));
    Open();
    QCOMPARE(form->MIDIoutComboBox->currentIndex(), 1);
    // Choosing another port is remembered for the next start; the playlist stays as it was.
    form->MIDIoutComboBox->setCurrentIndex(0);
    form->MIDIoutComboBoxSelect(0);
    form->Playlist.SetEntries({"/a.mid"});
    form.reset();
    QCOMPARE(LoadOutputPortName(dir->filePath("Zelbrin.ini")), QString("Out A"));
    std::vector<std::string> list;
    QVERIFY(LoadPlaylist(dir->filePath("Zelbrin.ini"), list));
    QCOMPARE(list, std::vector<std::string>{"/a.mid"});
  }

  void NoUsablePortIsExplainedOnce() {
    Open({}, [](VirtualMidiSystem& s) {
      s.InjectFailure(VirtualOp::OutOpen, 0, MMSYSERR_ERROR);
      s.InjectFailure(VirtualOp::OutOpen, 1, MMSYSERR_ERROR);
    });
    QCOMPARE(form->MidiEngine().CurrentOut.load(), -1);
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY(QString::fromStdString(messages[0]).contains("Soundfont"));
    QVERIFY(form->StatusText(3).startsWith("Keine Tonausgabe"));
    // The window still loads and shows songs, and still says why nothing sounds.
    const std::string song = ShortSong(dir->path());
    QCOMPARE(form->LoadFile(song), 0);
    QVERIFY(form->StatusText(1) == "0:00");
    QVERIFY2(form->StatusText(3).startsWith("Keine Tonausgabe"), qPrintable(form->StatusText(3)));
    QVERIFY(form->StatusText(3).contains(QString::fromStdString(song)));
  }

  void LoadFileNameRules() {
    Open();
    // Before any song there are no marks to clear.
    QVERIFY(!form->BtnLoopClear->isEnabled());
    QVERIFY(!form->MenuLoopClear->isEnabled());
    const QString missing = dir->filePath("fehlt.mid");
    QCOMPARE(form->LoadFile(missing.toStdString()), -1);
    QCOMPARE(messages.back(), "ERROR - File not found\r\n\r\n" + missing.toStdString());
    const std::string song = ShortSong(dir->path());
    for (const char* bad : {".mid", "song.midi2", "a.txt"}) {
      const std::string name = dir->filePath(bad).toStdString();
      QFile::copy(QString::fromStdString(song), QString::fromStdString(name));
      QCOMPARE(form->LoadFile(name), -1);
      QCOMPARE(messages.back(), "DEBUG Msg:  Load Error - File name not valid\r\n\r\n" + name);
    }
    const size_t before = messages.size();
    for (const char* good : {"a.mid", "SONG.MID", "x.Kar", "y.rmi", "z.midi", "w.SMF"}) {
      const std::string name = dir->filePath(good).toStdString();
      QFile::copy(QString::fromStdString(song), QString::fromStdString(name));
      QCOMPARE(form->LoadFile(name), 0);
      QCOMPARE(form->StatusText(3), QString::fromStdString(name) + "  (" +
                                        QString::number(QFileInfo(QString::fromStdString(name)).size()) +
                                        " Bytes)");
    }
    QCOMPARE(messages.size(), before);
    // A file the reader rejects leaves the previous song on display, with nothing current.
    const std::string junk = WriteFile(dir->path(), "junk.mid", {'j', 'u', 'n', 'k', 0, 0, 0, 0});
    const QString shown = form->StatusText(3);
    QVERIFY(form->LoadFile(junk) < 0);
    QCOMPARE(form->StatusText(3), shown);
    QVERIFY(CurrentSong.load() == nullptr);
    form->PlayBtnClick();  // nothing to play
    QVERIFY(!Playing.load());
  }

  // A failed or flawed load is one box that names the file and the reason; the reader's own
  // words join it instead of coming first in a box of their own.
  void FailedLoadsNameTheFileAndTheReasonOnce() {
    Open();
    const auto header = [](uint8_t format, uint8_t tracks) {
      return test::Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, format, 0, tracks, 0, 96};
    };
    const test::Bytes emptyTrack{'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0};
    test::Bytes format3 = header(3, 1);
    format3.insert(format3.end(), emptyTrack.begin(), emptyTrack.end());
    struct Case {
      const char* file;
      test::Bytes bytes;
      const char* reason;
      const char* reader;  // what the reader adds, or nullptr
    };
    const Case cases[] = {
        {"leer.mid", {}, "Die Datei ist leer (0 Byte).  (-1020)", nullptr},
        {"text.mid", {'h', 'a', 'l', 'l', 'o', ' ', 'w', 'e', 'l', 't'}, "kein MIDI-Kopf", nullptr},
        {"ohne.mid", header(1, 0), "Die Datei enthält keine Spur", nullptr},
        {"format3.mid", format3, "weder 0 noch 1 noch 2", "MIDI-FileFormat 3"},
    };
    for (const Case& c : cases) {
      const std::string name = WriteFile(dir->path(), c.file, c.bytes);
      const size_t before = messages.size();
      const int32_t result = form->LoadFile(name);
      QVERIFY2(result != 0, c.file);
      QCOMPARE(messages.size(), before + 1);
      const QString text = QString::fromStdString(messages.back());
      QVERIFY2(text.startsWith(result < 0
                                   ? "Datei kann nicht geladen werden.\r\n\r\n" + QString::fromStdString(name)
                                   : "Beim Laden der Datei wurden Fehler festgestellt.\r\n\r\n" +
                                         QString::fromStdString(name)),
               qPrintable(text));
      QVERIFY2(text.contains(QString::fromUtf8(c.reason)), qPrintable(text));
      if (c.reader != nullptr) QVERIFY2(text.contains(c.reader), qPrintable(text));
    }
    // Far more tracks than a byte counts load without a word.
    test::Bytes many = header(1, 0);
    many[10] = 1;  // 300 tracks
    many[11] = 44;
    for (int n = 0; n < 300; ++n) many.insert(many.end(), emptyTrack.begin(), emptyTrack.end());
    const size_t before = messages.size();
    QCOMPARE(form->LoadFile(WriteFile(dir->path(), "viele.mid", many)), 0);
    QCOMPARE(messages.size(), before);
    QCOMPARE(int{form->MidiEngine().Song.NumTracks}, 300);
  }

  void TransportStates() {
    Open();
    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    QVERIFY(Sounding());
    QVERIFY(form->Timer1->isActive());
    QVERIFY(!form->MIDIoutComboBox->isEnabled());
    QVERIFY(!form->SpinEditTranspose->isEnabled());
    QTRY_VERIFY(Elapsed.load() > 400);

    form->StopBtnClick();  // pauses
    QCOMPARE(TransportState.load(), uint8_t{1});
    QVERIFY(!Playing.load());
    QVERIFY(form->Timer1->isActive());
    QVERIFY(form->MIDIoutComboBox->isEnabled());
    QVERIFY(form->SpinEditTranspose->isEnabled());
    const int64_t pausedAt = Elapsed.load();
    QTest::qWait(300);
    form->PlayBtnClick();  // continues where it paused
    QCOMPARE(TransportState.load(), uint8_t{0});
    QTest::qWait(30);  // the song clock runs on while paused; the next ticks set it back
    QVERIFY(Elapsed.load() >= pausedAt);
    QVERIFY(Elapsed.load() < pausedAt + 250);

    form->StopBtnClick();
    form->StopBtnClick();  // the second press rewinds
    QCOMPARE(TransportState.load(), uint8_t{2});
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->ProgressBar->value(), 0);
    QCOMPARE(form->StatusText(0), QString("0:00"));
    const TSMF& song = form->MidiEngine().Song;
    QVERIFY(song.Tracks[1].PlayPos.load() == song.Tracks[1].FirstEvent);
    form->PlayBtnClick();
    QVERIFY(Sounding());
    QTest::qWait(30);
    QVERIFY(Elapsed.load() >= 0);
    QVERIFY(Elapsed.load() < 300);
  }

  void EndOfSongRewindsOrLoops() {
    Open();
    QCOMPARE(form->LoadFile(ShortSong(dir->path())), 0);
    QTRY_COMPARE_WITH_TIMEOUT(TransportState.load(), uint8_t{2}, 5000);  // the end stops and rewinds
    QVERIFY(!form->Timer1->isActive());
    QCOMPARE(form->StatusText(0), QString("0:00"));

    form->LoopBtnClick();
    QVERIFY(form->LoopMode);
    form->PlayBtnClick();
    midi->ClearRecorded(0);
    // The note of the 300 ms song sounds again and again.
    QTRY_VERIFY_WITH_TIMEOUT(CountOf(midi->RecordedShort(0), 0x644890u) >= 2, 5000);
    QVERIFY(Sounding() || !Playing.load());
    form->LoopBtnClick();
  }

  // The end of a song lets its last note ring out before the reset, in the window and between
  // playlist entries; a user action during the tail resets at once, and nothing follows it.
  void TheLastSoundRingsOutBeforeTheReset() {
    Open();
    auto lastNoteOffToReset = [&] {
      uint64_t off = 0, reset = 0;
      for (const RecordedMessage& m : midi->Recorded(0)) {
        if (m.kind == RecordedKind::Short && (m.packed & 0xFFFF) == 0x4880) off = m.micros;
        if (m.kind == RecordedKind::Reset && off != 0 && reset == 0) reset = m.micros;
      }
      return reset != 0 ? static_cast<int64_t>(reset - off) / 1000 : -1;
    };
    // The short song's note ends with the song: its whole tail is left to ring.
    QCOMPARE(form->LoadFile(ShortSong(dir->path())), 0);
    midi->ClearRecorded(0);
    QTRY_COMPARE_WITH_TIMEOUT(TransportState.load(), uint8_t{2}, 5000);
    const int64_t rang = lastNoteOffToReset();
    QVERIFY2(rang >= 1900 && rang < 3000, std::to_string(rang).c_str());
    QVERIFY(!form->RingingOut());

    form->Playlist.SetEntries({ShortSong(dir->path(), "one.mid"), ShortSong(dir->path(), "two.mid")});
    form->StartAutoPlay();
    midi->ClearRecorded(0);
    QTRY_VERIFY_WITH_TIMEOUT(form->RingingOut(), 3000);
    QCOMPARE(form->AutoPlay.NextIndex(), 1);                          // the second entry waits for the tail
    QTRY_VERIFY_WITH_TIMEOUT(form->AutoPlay.NextIndex() == 2, 4000);  // the next entry after the tail
    const int64_t between = lastNoteOffToReset();
    QVERIFY2(between >= 1900 && between < 3000, std::to_string(between).c_str());

    // Stop during the second entry's tail: the reset comes at once, and no further entry or
    // reset follows when the tail would have ended.
    QTRY_VERIFY_WITH_TIMEOUT(form->RingingOut(), 3000);
    midi->ClearRecorded(0);
    form->StopBtnClick();
    QVERIFY(!form->RingingOut());
    QCOMPARE(TransportState.load(), uint8_t{2});
    const auto resets = [&] {
      const auto recorded = midi->Recorded(0);
      return std::count_if(recorded.begin(), recorded.end(),
                           [](const RecordedMessage& m) { return m.kind == RecordedKind::Reset; });
    };
    QCOMPARE(resets(), 1);
    QTest::qWait(2300);
    QCOMPARE(resets(), 1);
    QCOMPARE(TransportState.load(), uint8_t{2});

    // A file loaded during the tail plays on; the tail does not move the playlist on after it.
    form->StartAutoPlay();
    QTRY_VERIFY_WITH_TIMEOUT(form->RingingOut(), 3000);
    const std::string chosen = ChaseSong(dir->path());
    QCOMPARE(form->LoadFile(chosen), 0);
    QVERIFY(!form->RingingOut());
    QTest::qWait(2300);
    QCOMPARE(form->MidiEngine().Song.FileName, chosen);
    QCOMPARE(form->AutoPlay.NextIndex(), 1);
    form->StopAutoPlay();
  }

  void SeekChasesControllers() {
    Open();
    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    form->ProgressBar->resize(400, 12);
    const uint32_t total = form->MidiEngine().Song.TotalTime;
    QVERIFY(total > 8900);
    QTRY_VERIFY(Elapsed.load() > 100);
    midi->ClearRecorded(0);
    const int x = static_cast<int>(6000ull * 400 / total) + 1;  // a little after 6 s
    const uint32_t t = SeekTime(x, 400, total);
    form->ProgressBarMouseDown(x);
    QVERIFY(Sounding());
    QTRY_VERIFY(Elapsed.load() >= t);
    QVERIFY(Elapsed.load() < t + 300);

    const std::vector<uint32_t> sent = midi->RecordedShort(0);
    auto index = [&](uint32_t m) {
      const auto it = std::find(sent.begin(), sent.end(), m);
      return it == sent.end() ? -1 : static_cast<int>(it - sent.begin());
    };
    const int program = index(0x14C0), firstNote = index(0x5A4390);
    QVERIFY2(program >= 0, "program 20 chased");
    QVERIFY(index(0x5A07B0) >= 0);  // volume 90
    QVERIFY(index(0x1E0AB0) >= 0);  // pan 30
    QVERIFY(index(0x5000E0) >= 0);  // pitch bend
    QVERIFY(index(0x0040B0) >= 0);  // pedal up, as at 6 s
    QVERIFY(firstNote < 0 || program < firstNote);
    QVERIFY(index(0x05C0) < 0);  // the earlier program is not sent

    // From the stopped state a click starts at the clicked time, not at the beginning.
    form->StopBtnClick();
    form->StopBtnClick();
    midi->ClearRecorded(0);
    form->ProgressBarMouseDown(x);
    QVERIFY(Sounding());
    QTRY_VERIFY(Elapsed.load() >= t);
    QCOMPARE(CountOf(midi->RecordedShort(0), 0x14C0u), size_t{1});
  }

  // What the mixer sets wins over the chase of a seek and the song's own volume, and the song
  // gets it again when it is loaded again; another song starts unmixed.
  void MixerIsSentAfterTheChaseAndRememberedPerSong() {
    Open();
    const std::string song = ChaseSong(dir->path());
    QCOMPARE(form->LoadFile(song), 0);
    form->OpenMixerClick();
    QVERIFY(form->Mixer != nullptr);
    QList<QSlider*> sliders = form->Mixer->findChildren<QSlider*>();
    QSlider* volume = *std::find_if(sliders.begin(), sliders.end(),
                                    [](QSlider* s) { return s->toolTip() == "Lautstärke"; });
    volume->setValue(34);
    volume->setValue(33);
    // Written once the slider rests.
    const auto remembered = [&] {
      const std::optional<SongSettings> saved = LoadSongSettings(dir->filePath("Zelbrin.ini"), song);
      return saved ? saved->mixer.channels[0].volume : int16_t{-1};
    };
    QCOMPARE(remembered(), int16_t{-1});
    QTRY_COMPARE(remembered(), int16_t{33});

    form->ProgressBar->resize(400, 12);
    const uint32_t total = form->MidiEngine().Song.TotalTime;
    QTRY_VERIFY(Elapsed.load() > 100);
    midi->ClearRecorded(0);
    const int x = static_cast<int>(6000ull * 400 / total) + 1;
    form->ProgressBarMouseDown(x);
    QTRY_VERIFY(CountOf(midi->RecordedShort(0), 0x5A4390u) > 0);
    const std::vector<uint32_t> sent = midi->RecordedShort(0);
    // The strip holds: the song's own volume (90) is not sent, the chase carries the strip's.
    const auto mixed = std::find(sent.begin(), sent.end(), 0x2107B0u);
    const auto note = std::find(sent.begin(), sent.end(), 0x5A4390u);
    QVERIFY(mixed < note);
    QCOMPARE(CountOf(sent, 0x5A07B0u), size_t{0});

    QCOMPARE(form->LoadFile(ShortSong(dir->path())), 0);
    QVERIFY(form->PlayTransport().Mixer().Empty());
    QCOMPARE(form->LoadFile(song), 0);
    QCOMPARE(form->PlayTransport().Mixer().channels[0].volume, int16_t{33});
    sliders = form->Mixer->findChildren<QSlider*>();
    QVERIFY(std::any_of(sliders.begin(), sliders.end(), [](QSlider* s) { return s->value() == 33; }));
  }

  // A seek, while playing or from the stop, restores the song's setup before the clicked time in
  // the order the song sent it: the reset SysEx first, then the bend range and reverb send.
  void SeekRestoresTheSetupInTheSongsOrder() {
    TrackBuilder t;
    t.Tempo(0, 500000).SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    t.Event(Ticks(10), 0xB0, 101, 0).Event(0, 0xB0, 100, 0).Event(0, 0xB0, 6, 12).Event(0, 0xB0, 91, 70);
    t.NoteOn(Ticks(90), 0, 60, 100).NoteOff(Ticks(6000), 0, 60).EndOfTrack();
    Open();
    QCOMPARE(form->LoadFile(WriteFile(dir->path(), "setup.mid", SmfBuilder(0, 480).AddTrack(t).Build())), 0);
    form->ProgressBar->resize(400, 12);
    const int x = static_cast<int>(3000ull * 400 / form->MidiEngine().Song.TotalTime);
    for (const bool fromStop : {false, true}) {
      QTRY_VERIFY(Elapsed.load() > 200);
      if (fromStop) {
        form->StopBtnClick();
        form->StopBtnClick();
      }
      midi->ClearRecorded(0);
      form->ProgressBarMouseDown(x);
      QTRY_VERIFY(Elapsed.load() > 3100);
      std::vector<uint32_t> sent;
      for (const RecordedMessage& m : midi->Recorded(0))
        sent.push_back(m.kind == RecordedKind::Long ? 0xF0 : m.packed);
      const auto at = [&](uint32_t m) { return std::find(sent.begin(), sent.end(), m) - sent.begin(); };
      QCOMPARE(CountOf(sent, 0xF0), size_t{1});
      QVERIFY(at(0xF0) < at(0x0C06B0));
      QVERIFY(at(0x0C06B0) < static_cast<ptrdiff_t>(sent.size()));
      QVERIFY(at(0xF0) < at(0x465BB0));
      QVERIFY(at(0x465BB0) < static_cast<ptrdiff_t>(sent.size()));
    }
  }

  // The tempo control changes the song's pace while it plays, the BPM shown and the seek; a new
  // song starts at its own tempo.
  void TempoControlWhilePlayingSeekAndLoad() {
    Open();
    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    QCOMPARE(form->SpinEditTempo->value(), 100);
    QTRY_VERIFY(Elapsed.load() > 100);
    QVERIFY(form->SpinEditTempo->isEnabled());
    form->SpinEditTempo->setValue(50);
    QCOMPARE(TempoPercent.load(), 50u);
    QVERIFY(Sounding());
    QCOMPARE(form->StatusText(2), QString("60 BPM"));
    QCOMPARE(form->TrackView->TempoLabel->text(), QString("60 BPM"));

    form->SpinEditTempo->setValue(75);
    form->ProgressBar->resize(400, 12);
    const uint32_t total = form->MidiEngine().Song.TotalTime;
    const int x = static_cast<int>(6000ull * 400 / total);
    const uint32_t t = SeekTime(x, 400, total);
    QElapsedTimer clock;
    clock.start();
    form->ProgressBarMouseDown(x);
    QVERIFY(Sounding());
    // The song clock stands at the clicked place now, and runs on at 75 %.
    const int64_t at = SongMsAt(timeGetTime(), StartTime.load(), 75);
    QVERIFY2(at >= static_cast<int64_t>(t) - 1 && at <= static_cast<int64_t>(t) + clock.elapsed() + 1,
             qPrintable(QString::number(at)));
    QTRY_VERIFY(Elapsed.load() >= t);
    // 300 ms of the song take 400 ms at 75 % (a busy machine can only make it longer).
    QTRY_VERIFY(Elapsed.load() >= t + 300);
    QVERIFY2(clock.elapsed() >= 395, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(form->StatusText(2), QString("90 BPM"));

    QCOMPARE(form->LoadFile(ShortSong(dir->path())), 0);
    QCOMPARE(form->SpinEditTempo->value(), 100);
    QCOMPARE(TempoPercent.load(), 100u);
    QCOMPARE(form->StatusText(2), QString("120 BPM"));
  }

  // A and B at the playing place: the marks show on the bar, playing goes from B back to A with
  // the chase, nothing after B sounds; clearing the marks or another song ends the loop.
  void ABLoopFromTheButtons() {
    Open();
    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    form->ProgressBar->resize(400, 12);
    form->ProgressBarMouseDown(static_cast<int>(5100ull * 400 / form->MidiEngine().Song.TotalTime));
    QTRY_VERIFY(Elapsed.load() >= 5300);
    form->BtnLoopA->click();
    const int64_t a = form->LoopA;
    QVERIFY(a >= 5300 && a < 7500);
    QCOMPARE(form->ProgressBar->MarkA(), a);
    QTRY_VERIFY(Elapsed.load() >= a + 600);
    form->BtnLoopB->click();
    const int64_t b = form->LoopB;
    QVERIFY(b >= a + 600);
    QCOMPARE(form->ProgressBar->MarkB(), b);
    QCOMPARE(form->MidiEngine().LoopEndMs.load(), b);
    midi->ClearRecorded(0);

    // Two passes: the clock goes back to A after B each time.
    for (int pass = 0; pass < 2; ++pass) {
      QTRY_VERIFY_WITH_TIMEOUT(Elapsed.load() < a + 100 && Sounding(), 5000);
      QTRY_VERIFY_WITH_TIMEOUT(Elapsed.load() > b - 100, 5000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(Elapsed.load() < a + 100 && Sounding(), 5000);
    // Each jump starts with the reset of its pause; a whole pass lies between two resets.
    std::vector<std::vector<uint32_t>> passes;
    for (const RecordedMessage& m : midi->Recorded(0)) {
      if (m.kind == RecordedKind::Reset)
        passes.emplace_back();
      else if (m.kind == RecordedKind::Short && !passes.empty())
        passes.back().push_back(m.packed);
    }
    QVERIFY(passes.size() >= 3);
    passes.pop_back();  // under way
    // The song's notes in [A, B): every one on every pass, none from B on.
    size_t inside = 0;
    const TSMF& song = form->MidiEngine().Song;
    for (const R_MIDI_EVENT* e = song.Tracks[1].FirstEvent; e->Message != 0; ++e)
      inside += e->Message == 0x5A4390u && e->AbsTime >= a && e->AbsTime < b ? 1 : 0;
    QVERIFY(inside >= 2);
    for (const std::vector<uint32_t>& pass : passes) {
      QCOMPARE(CountOf(pass, 0x5A4390u), inside);
      // The chase brings back program 20 and pan 30 before the first note.
      const auto first = std::find(pass.begin(), pass.end(), 0x5A4390u);
      QVERIFY(std::find(pass.begin(), first, 0x14C0u) != first);
      QVERIFY(std::find(pass.begin(), first, 0x1E0AB0u) != first);
    }

    // Clearing the marks lets the song play on past B.
    form->BtnLoopClear->click();
    QCOMPARE(form->LoopA, int64_t{-1});
    QCOMPARE(form->ProgressBar->MarkB(), int64_t{-1});
    QCOMPARE(form->MidiEngine().LoopEndMs.load(), int64_t{-1});
    QTRY_VERIFY_WITH_TIMEOUT(Elapsed.load() > b + 200, 5000);

    // B before A is refused, briefly said in the status bar; a new song clears the marks.
    const QString fileShown = form->StatusText(3);
    form->BtnLoopA->click();
    QVERIFY(form->LoopA >= 0);
    QVERIFY(form->BtnLoopClear->isEnabled());
    form->SetLoopB();
    form->SetLoopA();
    form->SetLoopB();  // at about the same place as A
    QVERIFY(form->LoopB < 0 || form->LoopB > form->LoopA);
    // Paused, B falls on A itself.
    form->PausePlayback();
    form->SetLoopA();
    form->SetLoopB();
    QCOMPARE(form->LoopB, int64_t{-1});
    QCOMPARE(form->StatusText(3), QString("B muss hinter A liegen."));
    QTRY_COMPARE_WITH_TIMEOUT(form->StatusText(3), fileShown, 5000);
    QCOMPARE(form->LoadFile(ShortSong(dir->path())), 0);
    QCOMPARE(form->LoopA, int64_t{-1});
    QCOMPARE(form->LoopB, int64_t{-1});
    QVERIFY(!form->BtnLoopClear->isEnabled());
    QCOMPARE(form->MidiEngine().LoopEndMs.load(), int64_t{-1});
  }

  // A seek moves the karaoke lines to the new place, backwards as well.
  void SeekMovesTheLyrics() {
    Open();
    QCOMPARE(form->LoadFile(RussianKaraoke(dir->path())), 0);
    QCOMPARE(form->MidiEngine().Song.MyTextList.Encoding, TextCodec::Windows1251);
    form->ProgressBar->resize(400, 12);
    const uint32_t total = form->MidiEngine().Song.TotalTime;
    auto seekTo = [&](uint32_t ms) {
      form->ProgressBarMouseDown(static_cast<int>(ms * 400ull / total) + 1);
      QVERIFY(Sounding());
    };
    seekTo(4500);  // the fourth line is sung
    QCOMPARE(form->LyricLines.Line(4), RussianLine(3));
    QCOMPARE(form->LyricLines.Line(2), RussianLine(2));
    seekTo(1500);  // back to the first line
    QCOMPARE(form->LyricLines.Line(4), RussianLine(0));
    QCOMPARE(form->LyricLines.Line(5), RussianLine(1));
    QVERIFY(form->LyricLines.Line(1).empty());
  }

  // The code page chosen from the menu is used at once and remembered for the file.
  void ChosenEncodingIsRememberedPerFile() {
    Open();
    const std::string path = RussianKaraoke(dir->path());
    QCOMPARE(form->LoadFile(path), 0);
    QAction* koi8 = nullptr;
    for (QAction* action : form->findChildren<QAction*>()) {
      if (action->text().startsWith("KOI8-R")) koi8 = action;
    }
    QVERIFY(koi8 != nullptr);
    koi8->trigger();
    QCOMPARE(form->MidiEngine().Song.MyTextList.Encoding, TextCodec::KOI8R);
    QVERIFY(koi8->isChecked());
    QCOMPARE(LoadSongEncoding(dir->filePath("Zelbrin.ini"), path), QString("KOI8-R"));
    QCOMPARE(form->LoadFile(ShortSong(dir->path())), 0);
    QCOMPARE(form->MidiEngine().Song.MyTextList.Encoding, TextCodec::UTF8);
    QCOMPARE(form->LoadFile(path), 0);
    QCOMPARE(form->MidiEngine().Song.MyTextList.Encoding, TextCodec::KOI8R);
  }

  void PortChangeResetsTheOldPort() {
    Open();
    form->StopBtnClick();
    midi->ClearRecorded(0);
    midi->ClearRecorded(1);
    form->MIDIoutComboBoxSelect(1);
    QCOMPARE(form->MidiEngine().CurrentOut.load(), 1);
    QCOMPARE(form->LabelMIDIinfo[3]->text(), QString("Name:  Out B"));
    const std::vector<uint32_t> old = midi->RecordedShort(0);
    QVERIFY(std::find(old.begin(), old.end(), 0x79B0u) != old.end());  // Reset All Controllers
    QVERIFY(std::find(old.begin(), old.end(), 0x00C0u) != old.end());  // program 0
    bool gmOn = false;
    for (const RecordedMessage& m : midi->Recorded(0))
      gmOn |=
          m.kind == RecordedKind::Long && m.bytes == std::vector<uint8_t>{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    QVERIFY(gmOn);
    QVERIFY(midi->RecordedShort(1).empty());
  }

  void ThruChannelAndLamp() {
    Open();
    form->SpinEditMidiInput->setValue(5);
    midi->ClearRecorded(0);
    QVERIFY(midi->Inject(0, 0x643C90, 0));  // note on, channel 1
    QVERIFY(midi->Inject(0, 0xF8, 0));      // clock: not passed on
    QCOMPARE(midi->RecordedShort(0), std::vector<uint32_t>{0x643C94});
    QTRY_COMPARE(form->InputLedColor(), 0x40FFFF);
    const int32_t expected[] = {0x207F7F, 0x103F3F, 0x081F1F, 0x040F0F, 0x020707, 0x010303, 0x000101, 0};
    for (int32_t colour : expected) {
      form->TimerFunction();
      QCOMPARE(form->InputLedColor(), colour);
    }
    form->TimerFunction();
    QCOMPARE(form->InputLedColor(), 0);
  }

  void TempoAndTimeSignatureOneEntryPerTick() {
    Open();
    QCOMPARE(form->LoadFile(TempoSong(dir->path())), 0);
    form->Timer1->stop();
    QTRY_VERIFY(Elapsed.load() > 100);
    const char* tempos[] = {"120 BPM", "100 BPM", "80 BPM", "80 BPM"};
    const char* signatures[] = {"4/4", "3/4", "6/8", "6/8"};
    for (int i = 0; i < 4; ++i) {
      form->TimerFunction();
      QCOMPARE(form->StatusText(2), QString(tempos[i]));
      QCOMPARE(form->TrackView->TempoLabel->text(), QString(tempos[i]));
      QCOMPARE(form->TrackView->TimeSigLabel->text(), QString(signatures[i]));
    }
  }

  void NoNoteKeepsSounding() {
    Open();
    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    QTest::qWait(30);                    // a tick has set the song clock
    QTRY_VERIFY(Elapsed.load() > 1000);  // two notes and the pedal down
    QVERIFY(!Replay(midi->Recorded(0)).Quiet());
    form->StopBtnClick();
    QTRY_VERIFY(Replay(midi->Recorded(0)).Quiet());  // pause, once what the port kept has played

    form->PlayBtnClick();
    QTest::qWait(30);  // a tick has set the song clock
    QTRY_VERIFY(Elapsed.load() > 1200);
    form->ProgressBar->resize(400, 12);
    form->ProgressBarMouseDown(static_cast<int>(3500ull * 400 / form->MidiEngine().Song.TotalTime));
    QVERIFY(Replay(midi->Recorded(0)).Quiet());  // seek into the silence

    form->StopBtnClick();
    form->StopBtnClick();
    QVERIFY(Replay(midi->Recorded(0)).Quiet());  // stop

    form->PlayBtnClick();
    QTest::qWait(30);  // a tick has set the song clock
    QTRY_VERIFY(Elapsed.load() > 700);
    form->StopBtnClick();
    form->MIDIoutComboBoxSelect(1);
    QVERIFY(Replay(midi->Recorded(0)).Quiet());  // port change
    form->PlayBtnClick();
    QTest::qWait(30);  // a tick has set the song clock
    QTRY_VERIFY(Elapsed.load() > 700);
    QVERIFY(!Replay(midi->Recorded(1)).Quiet());
    QCOMPARE(form->LoadFile(ShortSong(dir->path(), "later.mid", 2000)), 0);
    QVERIFY(Replay(midi->Recorded(1)).Quiet());  // another file

    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    QTest::qWait(30);  // a tick has set the song clock
    QTRY_VERIFY(Elapsed.load() > 700);
    QVERIFY(!Replay(midi->Recorded(1)).Quiet());
    form->close();
    QTRY_VERIFY(Replay(midi->Recorded(1)).Quiet());  // closing the window pauses
  }

  void SecondStartLoadsOneMidiFile() {
    Open();
    const std::string song = ChaseSong(dir->path());
    form->UniqueInstance1OtherInstance({"-f", song});
    QVERIFY(CurrentSong.load() == nullptr);
    form->UniqueInstance1OtherInstance({song});
    QVERIFY(CurrentSong.load() != nullptr);
    QVERIFY(Sounding());
  }

  void DroppedFiles() {
    Open();
    const std::string a = ShortSong(dir->path(), "a1.mid"), b = ChaseSong(dir->path());
    const std::string text = WriteFile(dir->path(), "notes.txt", {'x'});
    form->FormDropFiles({text});
    QVERIFY(CurrentSong.load() == nullptr);
    form->FormDropFiles({a, text, b});
    QCOMPARE(CurrentSong.load()->FileName, b);
    QVERIFY(Sounding());
    QVERIFY(messages.empty());
  }

  void RejectedDropOrHandOverIsShownAndNothingLooksPlaying_data() {
    QTest::addColumn<bool>("drop");
    QTest::newRow("drop") << true;
    QTest::newRow("hand-over") << false;
  }
  void RejectedDropOrHandOverIsShownAndNothingLooksPlaying() {
    QFETCH(bool, drop);
    Open();
    QCOMPARE(form->LoadFile(ChaseSong(dir->path())), 0);
    QVERIFY(Sounding());
    const std::string junk = WriteFile(dir->path(), "junk.mid", {'j', 'u', 'n', 'k', 0, 0, 0, 0});
    if (drop)
      form->FormDropFiles({junk});
    else
      form->UniqueInstance1OtherInstance({junk});
    QVERIFY(CurrentSong.load() == nullptr);
    // Once, with the file and the reason, never the name of the code path that loaded it.
    QCOMPARE(messages.size(), size_t{1});
    QVERIFY2(QString::fromStdString(messages.back())
                 .startsWith("Datei kann nicht geladen werden.\r\n\r\n" + QString::fromStdString(junk) +
                             "\r\n\r\nDie Datei ist keine MIDI-Datei"),
             messages.back().c_str());
    QVERIFY(!form->PlayButtonDown);
    QVERIFY(form->MIDIoutComboBox->isEnabled());
    QVERIFY(form->MenuInfo->isEnabled());
    QVERIFY(!Playing.load());
  }

  void FailedLoadClosesTheInspectionWindows() {
    const QString kar = QString(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar";
    QVERIFY2(QFileInfo::exists(kar), "the project's karaoke example");
    Open({kar.toStdString()});
    form->OpenLyricListClick();
    form->OpenEventListClick();
    QPointer<QWidget> texts = form->TextListsForm.data();
    QPointer<QWidget> events = form->EventForm.data();
    QVERIFY(texts && events);
    // The song object now holds the failed file's partial lists: no window may show them under
    // the old song's name, nor save them over its export.
    const std::string junk = WriteFile(dir->path(), "junk.mid", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1});
    QVERIFY(form->LoadFile(junk) < 0);
    QVERIFY(!form->TextListsForm);
    QVERIFY(!form->EventForm);
    QVERIFY(!texts->isVisible());
    QTRY_VERIFY(!texts && !events);
  }

  void Screenshot() {
    const QString kar = QString(ZELBRIN_SOURCE_DIR) + "/examples/alle-meine-entchen.kar";
    if (!QFileInfo::exists(kar)) QSKIP("no karaoke example");
    Open({kar.toStdString()});
    QTRY_VERIFY_WITH_TIMEOUT(Elapsed.load() > 4500, 10000);
    QTest::qWait(150);
    QVERIFY(form->grab().save(QString(ZELBRIN_BINARY_DIR) + "/screenshot.png"));
  }
};

QTEST_MAIN(TestMainForm)
#include "tst_MainForm.moc"
