#pragma once
// Songs built from bytes and a recorder of the messages and beeps the windows give.
#include <memory>
#include <string>
#include <vector>

#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {

/// Reads bytes as a song named name; fails the calling test when the reader refuses them.
std::unique_ptr<TSMF> SongFromBytes(const Bytes& bytes, const std::string& name = "/lieder/song.mid");

/// Reads a file of the corpus (path below the corpus folder).
std::unique_ptr<TSMF> CorpusSong(const std::string& path);

/// Reads one of the project's own examples (a name in examples/); a plain clone has them.
std::unique_ptr<TSMF> ExampleSong(const std::string& name);

/// Records ShowMessage texts and MessageBeep calls while it exists.
class MessageRecorder {
 public:
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder&) = delete;
  MessageRecorder& operator=(const MessageRecorder&) = delete;

  std::vector<std::string> Messages;
  int Beeps = 0;
};

}  // namespace zelbrin::test
