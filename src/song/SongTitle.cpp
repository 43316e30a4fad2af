/*
 * Finds a title and an artist in the raw bytes of a MIDI file without building a TSMF.
 * ReadSongTitle loads the file into memory and hands it to SongTitleOf, which locates the header,
 * walks the chunks and passes the body of each MTrk chunk to ScanTrack. That steps over the events
 * with a Cursor and collects names and @T lines, tidied by Clean. Damaged track data ends the scan
 * of that track only, and what was found before it still counts.
 */
#include "song/SongTitle.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace zelbrin {

namespace {
// Larger files are no song a playlist would hold; reading them would only stall the list.
constexpr long kMaxFileBytes = 64L << 20;
// How far "MThd" may stand behind the start of a RIFF-wrapped file.
constexpr size_t kMaxHeaderSearch = 256;

// Views handed out by Take point into the bytes given to the constructor, so those must outlive
// them.
class Cursor {
 public:
  Cursor(std::string_view bytes) : s(bytes) {}
  bool AtEnd() const { return at >= s.size(); }
  bool Byte(uint8_t& b) {
    if (at >= s.size()) return false;
    b = static_cast<uint8_t>(s[at++]);
    return true;
  }
  // Seven bits per byte, high bit set while more follow: 0x81 0x48 gives (1 << 7) | 0x48 = 200.
  // Reads four bytes at most.
  bool VarLength(uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!Byte(b)) return false;
      v = (v << 7) | (b & 0x7Fu);
      if ((b & 0x80u) == 0) return true;
    }
    return true;
  }
  // The subtraction cannot wrap, as at never passes s.size(); at + n > s.size() could overflow
  // where size_t has 32 bits.
  bool Take(uint32_t n, std::string_view& out) {
    if (n > s.size() - at) return false;
    out = s.substr(at, n);
    at += n;
    return true;
  }

 private:
  std::string_view s;
  size_t at = 0;
};

// The caller ensures that four bytes exist from at. The casts keep a char above 0x7F from being
// sign-extended.
uint32_t BigEndian(std::string_view s, size_t at) {
  return uint32_t{static_cast<uint8_t>(s[at])} << 24 | uint32_t{static_cast<uint8_t>(s[at + 1])} << 16 |
         uint32_t{static_cast<uint8_t>(s[at + 2])} << 8 | static_cast<uint8_t>(s[at + 3]);
}

std::string Clean(std::string_view text) {
  // Lines of a tag block end with their breaks; a list shows one line.
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n' || c == '\t' || c == '\0') ? ' ' : c;
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// The track's name and its @T lines, in the order they come.
void ScanTrack(std::string_view track, std::string& name, std::vector<std::string>& titleLines) {
  Cursor c(track);
  uint8_t running = 0;
  while (!c.AtEnd()) {
    uint32_t delta = 0;
    uint8_t status = 0;
    if (!c.VarLength(delta) || !c.Byte(status)) return;
    std::string_view data;
    if (status == 0xFF) {
      uint8_t type = 0;
      uint32_t length = 0;
      if (!c.Byte(type) || !c.VarLength(length) || !c.Take(length, data)) return;
      if (type == 0x2F) return;
      // A name that Clean reduces to nothing leaves the place open for a later one.
      if (type == 0x03 && name.empty()) name = Clean(data);
      if (type == 0x01 && data.size() > 2 && data[0] == '@' && data[1] == 'T')
        titleLines.push_back(Clean(data.substr(2)));
      running = 0;
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!c.VarLength(length) || !c.Take(length, data)) return;
      running = 0;
    } else {
      uint32_t dataBytes = 0;
      if (status < 0x80) {
        // Running status: this byte was the first data byte.
        if (running == 0) return;
        // One fewer than below, as status already holds a data byte: after 90 3C 40, an event 3C
        // 00 has only 00 left to take.
        dataBytes = ((running & 0xF0) == 0xC0 || (running & 0xF0) == 0xD0) ? 0 : 1;
      } else {
        running = status;
        dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
        if (status >= 0xF1) dataBytes = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      }
      if (!c.Take(dataBytes, data)) return;
    }
  }
}
}  // namespace

SongTitle SongTitleOf(std::string_view image) {
  SongTitle found;
  const size_t header = image.substr(0, kMaxHeaderSearch).find("MThd");
  if (header == std::string_view::npos || image.size() < header + 14) return found;
  // Steps by the header's declared length, so a header longer than the usual 6 bytes is skipped
  // whole.
  size_t at = header + 8 + BigEndian(image, header + 4);
  std::string firstName;
  std::vector<std::string> titleLines;
  for (bool firstTrack = true; at + 8 <= image.size();) {
    const std::string_view id = image.substr(at, 4);
    const uint32_t length = BigEndian(image, at + 4);
    at += 8;
    // A chunk that claims more than the file holds is read as far as it goes.
    const std::string_view body = image.substr(at, std::min<size_t>(length, image.size() - at));
    at += body.size();
    if (id != "MTrk") continue;
    std::string name;
    ScanTrack(body, name, titleLines);
    // Only the first MTrk chunk can supply the fallback name, while @T lines are gathered from
    // every track.
    if (firstName.empty() && firstTrack) firstName = name;
    firstTrack = false;
  }
  // Blank lines go first, so that they can't take the place of title or artist.
  std::erase_if(titleLines, [](const std::string& line) { return line.empty(); });
  if (!titleLines.empty()) {
    found.title = titleLines[0];
    if (titleLines.size() > 1) found.artist = titleLines[1];
  } else {
    found.title = firstName;
  }
  return found;
}

// On false, title is left untouched; true means the file was read, even if no title was found in
// it.
bool ReadSongTitle(const std::string& path, SongTitle& title) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file.get());
  if (size < 0 || size > kMaxFileBytes || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
  title = SongTitleOf(bytes);
  return true;
}

}  // namespace zelbrin
