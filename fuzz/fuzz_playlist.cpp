// The playlist's readers on arbitrary bytes: a song's title from any file, and M3U lists, which
// must also read back unchanged once written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "song/M3uList.h"
#include "song/SongTitle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zelbrin::SongTitleOf(bytes);
  const zelbrin::M3uRead read = zelbrin::ParseM3u(bytes, "/party/lists/");
  for (const bool relative : {true, false}) {
    const zelbrin::M3uRead back =
        zelbrin::ParseM3u(zelbrin::WriteM3u(read.entries, "/party/lists/", relative), "/party/lists/");
    if (back.entries.size() != read.entries.size() || !back.skipped.empty()) std::abort();
    for (size_t i = 0; i < read.entries.size(); ++i)
      if (back.entries[i].path != read.entries[i].path || back.entries[i].title != read.entries[i].title)
        std::abort();
  }
  return 0;
}
