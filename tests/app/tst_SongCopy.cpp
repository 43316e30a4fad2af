// The window's MIDI copies: as the song is, and as it plays now, without touching the song that
// plays.
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

#include "app/SongCopy.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;

namespace {

// Keeps the low 16 bits of each message, the status byte and the note number above it, so 0x3C90
// is note 60 switched on for the first channel. The velocity is cut off and never compared.
std::vector<uint32_t> Messages(const R_ONE_TRACK& track) {
  std::vector<uint32_t> messages;
  for (uint32_t i = 0; i < track.NumMIDImessages; ++i)
    messages.push_back(track.FirstEvent[i].Message & 0xFFFF);
  return messages;
}

}  // namespace

class TestSongCopy : public QObject {
  Q_OBJECT
 private slots:
  // Runs after a failed test too, where QCOMPARE has returned early. These globals outlive the
  // test, and CurrentSong would keep the address of its local song.
  void cleanup() {
    CurrentSong.store(nullptr);
    TempoPercent.store(100);
    AnySolo.store(false);
  }

  void WithChangesTheCopyPlaysAsTheSongPlaysNowAndTheSongStaysAsItWas() {
    QTemporaryDir dir;
    test::TrackBuilder melody;
    melody.Tempo(0, 500000).NoteOn(0, 0, 60, 90).NoteOff(96, 0, 60).EndOfTrack();
    test::TrackBuilder bass;
    bass.NoteOn(0, 1, 40, 90).NoteOff(96, 1, 40).EndOfTrack();
    const test::Bytes image = test::SmfBuilder(1, 96).AddTrack(melody).AddTrack(bass).Build();
    const std::string path = dir.filePath(QStringLiteral("lied.mid")).toStdString();
    // The temporary stream closes at the end of the statement, so the file is complete before
    // LoadSong reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    TSMF song;
    QCOMPARE(song.LoadSong(path), 0);
    song.Transpose.store(3);
    song.Tracks[2].Mute.store(true);
    TempoPercent.store(200);

    const std::string changed = dir.filePath(QStringLiteral("geändert.mid")).toStdString();
    QCOMPARE(SaveSongCopy(song, changed, true), std::string());
    TSMF copy;
    QCOMPARE(copy.SMF_ReadFile(changed), 0);
    // Note 60 raised by 3 is 63, or 0x3F, in the note-on and the note-off alike.
    QCOMPARE(Messages(copy.Tracks[1]), (std::vector<uint32_t>{0x3F90, 0x3F80}));
    QCOMPARE(copy.Tracks[2].NumMIDImessages, 0u);
    // At 200 percent a quarter lasts half as long: 500000 becomes 250000 microseconds.
    QCOMPARE(copy.TempoList.TempoFirst()[0].Tempo, 250000u);
    // The song that plays is as it was, choices and all.
    QCOMPARE(CurrentSong.load(), &song);
    QCOMPARE(Messages(song.Tracks[1]), (std::vector<uint32_t>{0x3C90, 0x3C80}));
    QCOMPARE(song.Tracks[2].NumMIDImessages, 2u);
    QCOMPARE(int(song.Transpose.load()), 3);
    QVERIFY(song.Tracks[2].Mute.load());
    QCOMPARE(TempoPercent.load(), 200u);

    const std::string plain = dir.filePath(QStringLiteral("kopie.mid")).toStdString();
    // Transposition, mute and tempo are still set here, so the unchanged notes show that false
    // leaves them out.
    QCOMPARE(SaveSongCopy(song, plain, false), std::string());
    TSMF same;
    QCOMPARE(same.SMF_ReadFile(plain), 0);
    QCOMPARE(Messages(same.Tracks[1]), (std::vector<uint32_t>{0x3C90, 0x3C80}));
    QCOMPARE(same.Tracks[2].NumMIDImessages, 2u);

    // An empty string means success; saving over the file the song was loaded from returns a
    // message instead.
    QVERIFY(SaveSongCopy(song, path, true).find("own file") != std::string::npos);
  }
};

QTEST_MAIN(TestSongCopy)
#include "tst_SongCopy.moc"
