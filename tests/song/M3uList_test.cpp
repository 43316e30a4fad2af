// M3U and M3U8 lists: what a list's lines give, and lists written and read back.
#include "song/M3uList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelbrin {
namespace {

std::vector<std::string> Paths(const M3uRead& read) {
  std::vector<std::string> paths;
  for (const M3uEntry& e : read.entries) paths.push_back(e.path);
  return paths;
}

TEST(M3uList, ReadsTheLinesOfListsFromEverywhere) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> paths;
    std::vector<std::string> titles;
    size_t skipped;
  } const cases[] = {
      {"plain, LF", "/a/x.mid\n/b/y.kar\n", {"/a/x.mid", "/b/y.kar"}, {"", ""}, 0},
      {"relative, CR LF, no end at the last line",
       "x.mid\r\nsub/y.KAR\r\n../z.rmi",
       {"/list/x.mid", "/list/sub/y.KAR", "/z.rmi"},
       {"", "", ""},
       0},
      {"byte order mark, titles, blanks and empty lines",
       "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:183,Artist - Song\r\n  a.mid  \r\n\r\n#EXTINF:-1, Zw\xC3\xB6lf "
       "\r\nb.midi\r\n",
       {"/list/a.mid", "/list/b.midi"},
       {"Artist - Song", "Zw\xC3\xB6lf"},
       0},
      {"CR alone ends a line (old Mac lists)", "a.mid\rb.mid\r", {"/list/a.mid", "/list/b.mid"}, {"", ""}, 0},
      {"Latin-1 bytes stay bytes",
       "#EXTINF:1,Gr\xFC\xDF"
       "e\nLied_\xE4.kar\n",
       {"/list/Lied_\xE4.kar"},
       {"Gr\xFC\xDF"
        "e"},
       0},
      {"Windows folders", "Karaoke\\Hits\\a.kar\r\n", {"/list/Karaoke/Hits/a.kar"}, {""}, 0},
      {"a path with \"://\" in it is a file", "/m/a://b.mid\n", {"/m/a:/b.mid"}, {""}, 0},
      {"file addresses, escapes decoded",
       "file:///m/My%20Song%E4.mid\nfile://localhost/m/b.mid\n",
       {"/m/My Song\xE4.mid", "/m/b.mid"},
       {"", ""},
       0},
      {"bad lines are passed with a note and take no title along",
       "#EXTINF:12 no comma\nhttp://radio.example/x.mid\nfile://other/m/c.mid\n#EXTINF:3,Song\n"
       "song.mp3\nok.mid\n# a comment\n",
       {"/list/ok.mid"},
       {""},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const M3uRead read = ParseM3u(c.text, "/list");
    EXPECT_EQ(Paths(read), c.paths);
    std::vector<std::string> titles;
    for (const M3uEntry& e : read.entries) titles.push_back(e.title);
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(read.skipped.size(), c.skipped);
  }
  // Notes say where and why.
  using Why = M3uSkipped::Why;
  EXPECT_EQ(
      ParseM3u("#EXTINF:12 no comma\nhttp://radio.example/x.mid\nfile://other/m/c.mid\n\nsong.wav\n", "/l/")
          .skipped,
      (std::vector<M3uSkipped>{{Why::BadInfo, 1, ""},
                               {Why::NotLocal, 2, ""},
                               {Why::OtherHost, 3, ""},
                               {Why::NotMidi, 5, "/l/song.wav"}}));
}

TEST(M3uList, WrittenListsReadBackAsTheyWere) {
  const std::vector<M3uEntry> entries = {
      {"/party/a.mid", "Artist - Song"},
      {"/party/sub/Lied_\xE4.kar",
       "Gr\xFC\xDF"
       "e"},                                 // not UTF-8
      {"/elsewhere/b.rmi", ""},              // shares only the root: written in full
      {"/party2/up/c.mid", ""},              // not below /party/ though its name begins alike
      {"/x/party/lists/../d.mid", ""},       // read back without its ".." step
      {"/party/#hash.mid", ""},              // would read back as a comment if written relative
      {"/party/gone.mid", "Not on disk"},    // a missing file is still a line of the list
      {"/party/x://y.mid", ""},              // written relative it would read as an address
      {"/party/a\\b.mid", ""},               // written relative it would read as Windows folders
      {"/party/bad\nname.mid", "left out"},  // a line end cannot be written
  };
  for (const bool relative : {true, false}) {
    SCOPED_TRACE(relative ? "relative" : "absolute");
    size_t leftOut = 0;
    const std::string text = WriteM3u(entries, "/party/", relative, &leftOut);
    EXPECT_EQ(leftOut, 1u);
    EXPECT_EQ(text.substr(0, 9), "#EXTM3U\r\n");
    EXPECT_EQ(text.find("\n/party/a.mid") == std::string::npos, relative);
    const M3uRead back = ParseM3u(text, "/party");
    ASSERT_EQ(back.entries.size(), 9u);
    EXPECT_TRUE(back.skipped.empty());
    for (size_t i = 0; i < 9; ++i) {
      // Read back without ".." steps and doubled '/', the same files.
      const std::string same = i == 4 ? "/x/party/d.mid" : i == 7 ? "/party/x:/y.mid" : entries[i].path;
      EXPECT_EQ(back.entries[i].path, same);
      EXPECT_EQ(back.entries[i].title, entries[i].title);
    }
  }
  // Read from another folder, a relative list names files beside it there.
  EXPECT_EQ(ParseM3u(WriteM3u({{"/party/a.mid", ""}}, "/party", true), "/copy").entries.at(0).path,
            "/copy/a.mid");
}

}  // namespace
}  // namespace zelbrin
