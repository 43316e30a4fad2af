/*
 * Checks FindFiles against a real folder tree that is built anew for each test. The tree mixes
 * upper and lower case, hidden names, near-miss extensions, a folder named like a song and links
 * that form loops. The tests compare both the returned count and the filled list with the exact
 * result.
 */
#include "song/FindFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

void Touch(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fclose(file);
}

class FindFilesTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = test::MakeTempDir();
    for (const char* dir : {"/sub", "/Sub2", "/.hidden", "/folder.mid", "/sub/deep"})
      mkdir((root + dir).c_str(), 0700);
    // Ten of the thirteen files match .mid, .kar or .rmi. The others are /e.txt, /x.midi, whose
    // extension is only similar, and /.hidden/f.mid: a hidden folder is not entered, while the
    // hidden files /.mid and /sub/.h.rmi count.
    for (const char* file :
         {"/b.mid", "/A.MID", "/c.Kar", "/d.rmi", "/e.txt", "/x.midi", "/.mid", "/.hidden/f.mid",
          "/sub/g.mid", "/sub/.h.rmi", "/Sub2/h.KAR", "/folder.mid/i.mid", "/sub/deep/j.kar"})
      Touch(root + file);
    // Links back up the tree: each folder must still be walked once only.
    EXPECT_EQ(symlink(root.c_str(), (root + "/sub/deep/loop").c_str()), 0);
    EXPECT_EQ(symlink("..", (root + "/sub/up").c_str()), 0);
  }
  std::string root;
};

TEST_F(FindFilesTree, FindsEveryExtensionInAnyCaseSortedIgnoringCase) {
  std::vector<std::string> list{"stale entry"};
  ASSERT_EQ(FindFiles(list, root, ".mid.kar.rmi"), 10);
  const std::vector<std::string> expected = {
      root + "/.mid",       root + "/A.MID",          root + "/b.mid",
      root + "/c.Kar",      root + "/d.rmi",          root + "/folder.mid/i.mid",
      root + "/sub/.h.rmi", root + "/sub/deep/j.kar", root + "/sub/g.mid",
      root + "/Sub2/h.KAR",
  };
  EXPECT_EQ(list, expected);

  std::vector<std::string> withSlash;
  EXPECT_EQ(FindFiles(withSlash, root + "/", "mid.kar.rmi"), 10);
  EXPECT_EQ(withSlash, expected);
}

TEST_F(FindFilesTree, SingleExtensionAndEmptyPath) {
  std::vector<std::string> list;
  EXPECT_EQ(FindFiles(list, root, ".kar"), 3);
  EXPECT_EQ(list,
            (std::vector<std::string>{root + "/c.Kar", root + "/sub/deep/j.kar", root + "/Sub2/h.KAR"}));
  // An empty path is an error and leaves the list as it was; a missing folder just gives 0.
  list = {"kept"};
  EXPECT_EQ(FindFiles(list, "", ".mid"), -1);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
  EXPECT_EQ(FindFiles(list, root + "/missing", ".mid"), 0);
}

}  // namespace
}  // namespace zelbrin
