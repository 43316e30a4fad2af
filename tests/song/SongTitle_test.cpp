// Title and artist for the playlist, read without loading the song: karaoke @T lines first, the
// first track's name otherwise, whatever lies around them in the file.
#include "song/SongTitle.h"

#include <gtest/gtest.h>

#include <string>

#include "ReaderFixture.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

std::string Image(const Bytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes KaraokeSong() {
  TrackBuilder first, words;
  first.TrackName(0, "Soft Karaoke").Tempo(0, 500000).EndOfTrack();
  words.TrackName(0, "Words")
      .Text(0, "@KMIDI KARAOKE FILE")
      .Text(0, "@TYesterday\r")
      .Text(0, "@TThe Beatles")
      .Text(0, "@TSequenced by X")
      .Text(10, "\\Yes")
      .Text(10, "ter")
      .EndOfTrack();
  return SmfBuilder(1, 96).AddTrack(first).AddTrack(words).Build();
}

TEST(SongTitle, KaraokeTagsThenTheFirstTracksName) {
  TrackBuilder named, noise, second;
  // Running status, a SysEx and a program change before the name: the walk must step over them.
  named.NoteOn(0, 0, 60, 90)
      .Running(5, 62, 90)
      .SysEx(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
      .Program(0, 1, 5)
      .TrackName(0, "  My Song\t")
      .EndOfTrack();
  second.TrackName(0, "Piano").EndOfTrack();
  TrackBuilder unnamed;
  unnamed.NoteOn(0, 0, 60, 90).EndOfTrack();
  Bytes cut = SmfBuilder(1, 96)
                  .AddTrack(TrackBuilder().TrackName(0, "Cut Short").NoteOn(0, 0, 60, 90).EndOfTrack())
                  .Build();
  cut.resize(cut.size() - 6);
  Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a', 0, 0, 0, 0};
  const Bytes inner = SmfBuilder(0, 96).AddTrack(TrackBuilder().TrackName(0, "Wrapped").EndOfTrack()).Build();
  riff.insert(riff.end(), inner.begin(), inner.end());

  struct Case {
    const char* what;
    Bytes bytes;
    std::string title, artist;
  } const cases[] = {
      {"karaoke: first @T the title, second the artist", KaraokeSong(), "Yesterday", "The Beatles"},
      {"the first track's name, after events of every kind",
       SmfBuilder(1, 96).AddTrack(named).AddTrack(second).Build(), "My Song", ""},
      {"only a later track is named: no title", SmfBuilder(1, 96).AddTrack(unnamed).AddTrack(second).Build(),
       "", ""},
      {"a file cut short keeps what it has", cut, "Cut Short", ""},
      {"RIFF-wrapped", riff, "Wrapped", ""},
      {"not a MIDI file", Bytes{'h', 'e', 'l', 'l', 'o'}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SongTitle t = SongTitleOf(Image(c.bytes));
    EXPECT_EQ(t.title, c.title);
    EXPECT_EQ(t.artist, c.artist);
  }
  // A chunk length beyond the file, and every cut of a file, end the walk without a fault and
  // never with half a text: the title is the first track's name until both tags are whole.
  const std::string whole = Image(KaraokeSong());
  for (size_t n = 0; n < whole.size(); ++n) {
    const SongTitle t = SongTitleOf(std::string_view(whole).substr(0, n));
    const bool tagged = t.title == "Yesterday";
    EXPECT_TRUE(tagged || t.title == "Soft Karaoke" || t.title.empty()) << n << ": " << t.title;
    EXPECT_TRUE(t.artist.empty() || (tagged && t.artist == "The Beatles")) << n << ": " << t.artist;
  }
}

using SongTitleAgainstReader = ReaderTest;

TEST_F(SongTitleAgainstReader, TheTitleIsTheReadersFirstTitleLine) {
  const Bytes bytes = KaraokeSong();
  ASSERT_GE(Read(bytes, "song.kar"), 0);
  const std::vector<std::string> lines = song->MyTextList.KaraokeTags.TitleLines();
  ASSERT_GE(lines.size(), 2u);
  const SongTitle t = SongTitleOf(Image(bytes));
  EXPECT_EQ("@T" + t.title, lines[0].substr(0, lines[0].find_last_not_of("\r ") + 1));
  EXPECT_EQ("@T" + t.artist, lines[1]);
}

}  // namespace
}  // namespace zelbrin::test
