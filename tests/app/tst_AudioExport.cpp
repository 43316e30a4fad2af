// The window's audio export: a file in the chosen format, the checks before the start, and a
// cancel that leaves no file.
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/AudioExportDialog.h"
#include "song/PlaybackState.h"
#include "support/PinnedFont.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;

namespace {

// Drives the export dialog without showing it: each test sets its widgets, calls Start and reads
// the outcome from the status text, the signals and the target folder. The render runs on after
// Start returns, so the tests wait in the event loop for RenderEnded. CurrentSong is shared
// program state that points at a song the test owns, and cleanup clears it after each test.
constexpr const char* kFont = zelbrin::test::kPinnedFont;

BuiltInSynthOptions PinnedFont() {
  BuiltInSynthOptions options;
  options.soundFonts = {kFont};
  return options;
}

// Ten minutes of quarter notes: long enough to be cancelled half way.
std::unique_ptr<TSMF> LongSong() {
  test::TrackBuilder track;
  // No tempo is set, so the MIDI default of 500 ms per quarter holds: 1200 notes of 480 ticks make
  // 600 s.
  for (int i = 0; i < 1200; ++i) track.NoteOn(0, 0, 60 + i % 12, 90).NoteOff(480, 0, 60 + i % 12);
  const test::Bytes image = test::SmfBuilder(1, 480).AddTrack(track.EndOfTrack()).Build();
  auto song = std::make_unique<TSMF>();
  song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "/tmp/lang.mid");
  return song;
}

// Relies on each entry carrying its AudioFormat as an int in its item data; findData gives -1 if
// none does.
int FormatIndex(QComboBox* box, AudioFormat format) {
  return box->findData(static_cast<int>(format));
}

}  // namespace

class TestAudioExport : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    if (access(kFont, R_OK) != 0)
      QSKIP(qPrintable(QStringLiteral("no %1 (Debian's timgm6mb-soundfont)").arg(QString::fromLatin1(kFont))));
  }
  // The song has already gone with the test's locals, also when a check returned early, so the
  // pointer must not reach the next test.
  void cleanup() { CurrentSong.store(nullptr); }

  void WritesTheChosenFormatBesideTheSongsName() {
    auto song = std::make_unique<TSMF>();
    QVERIFY(song->LoadSong(ZELBRIN_SOURCE_DIR "/examples/alle-meine-entchen.kar") >= 0);
    CurrentSong.store(song.get());
    QTemporaryDir dir;
    TAudioExportDialog dialog(*song, nullptr, PinnedFont());
    QVERIFY(dialog.Target->text().endsWith(QStringLiteral("alle-meine-entchen.flac")));
    dialog.Format->setCurrentIndex(FormatIndex(dialog.Format, AudioFormat::kOgg));
    QVERIFY(dialog.Target->text().endsWith(QStringLiteral("alle-meine-entchen.ogg")));
    dialog.Target->setText(dir.filePath(QStringLiteral("entchen.ogg")));
    // The spy has to exist before Start, or an early signal would be missed.
    QSignalSpy ended(&dialog, &TAudioExportDialog::RenderEnded);
    QVERIFY(dialog.Start());
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.takeFirst().at(0).toBool(), true);
    QVERIFY(dialog.Status->text().contains(QStringLiteral("Geschrieben")));
    QCOMPARE(dialog.Progress->value(), 1000);
    // Hidden files are listed too, so a leftover temporary file would fail the comparison.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("entchen.ogg")});
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("entchen.ogg"))).size() > 10000);
  }

  void RefusesBeforeTheStartWhatCannotBeWritten() {
    auto song = LongSong();
    CurrentSong.store(song.get());
    QTemporaryDir dir;
    TAudioExportDialog dialog(*song, nullptr, PinnedFont());
    // The target is the folder itself, which exists but cannot be a file.
    dialog.Target->setText(dir.path());
    QVERIFY(!dialog.Start());
    QVERIFY(dialog.Status->text().contains(QStringLiteral("Ordner")));
    dialog.Target->setText(QStringLiteral("/nonexistent-folder/x.flac"));
    QVERIFY(!dialog.Start());
    QVERIFY(dialog.Status->text().contains(QStringLiteral("nicht geschrieben")));
    QVERIFY(!dialog.Running());
  }

  void CancelStopsTheRenderAndLeavesNoFile() {
    auto song = LongSong();
    CurrentSong.store(song.get());
    QTemporaryDir dir;
    TAudioExportDialog dialog(*song, nullptr, PinnedFont());
    dialog.Format->setCurrentIndex(FormatIndex(dialog.Format, AudioFormat::kWav));
    dialog.Target->setText(dir.filePath(QStringLiteral("lang.wav")));
    QSignalSpy ended(&dialog, &TAudioExportDialog::RenderEnded);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QVERIFY(dialog.Start());
    // Cancelling only after progress has shown makes sure that a running render is stopped, not
    // one that has yet to begin.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Progress->value() > 0, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.TimeLeft->text().isEmpty(), 30000);
    // Escape or the Cancel button: the render stops, then the dialog closes.
    dialog.reject();
    // wait() counts only signals from now on, so RenderEnded must come through the event loop and
    // not from within reject().
    QVERIFY(ended.wait(30000));
    QCOMPARE(ended.takeFirst().at(0).toBool(), false);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
  }
};

QTEST_MAIN(TestAudioExport)
#include "tst_AudioExport.moc"
