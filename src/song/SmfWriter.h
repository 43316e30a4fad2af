#pragma once
// Building blocks of the Standard MIDI File writer. Each appends to a growing byte buffer, so
// no song can make the writer run past its output block.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin {

class TSMF;

using SmfBytes = std::vector<uint8_t>;

/// Largest value a variable-length quantity of four bytes can hold.
constexpr uint32_t kMaxVarLength = 0x0FFFFFFF;

/// Appends value as a variable-length quantity (1 to 4 bytes); a value above 0x0FFFFFFF is
/// reported and written as 0x0FFFFFFF. Returns the number of bytes written.
int writeVarLength(SmfBytes& out, uint32_t value);

/// Appends delta and the channel message, leaving out the status byte when it equals
/// runningStatus (which it updates); writes nothing for a message without a valid status byte.
/// Returns the number of bytes written.
int writeMIDIevent(SmfBytes& out, uint32_t message, uint8_t& runningStatus, uint32_t delta);

/// Appends delta, FF, type, length and text; writes nothing for an empty text or "-".
/// Returns the number of bytes written.
int writeMetaText(SmfBytes& out, const std::string& text, uint32_t delta, uint8_t type);

/// The song as the writer writes it: header and one track chunk per track (one for a song the
/// reader split from a format-0 file), the first carrying the tempo map, texts, karaoke tags and
/// SysEx messages; the reader reads it back as the same song.
SmfBytes BuildSmfImage(const TSMF& song);

/// Writes BuildSmfImage(song) to path through a temporary file beside it that is renamed over
/// path at the end, so that path holds either its old content or the whole song. Returns 0, or
/// the errno value of the step that failed.
int WriteSmfImageFile(const TSMF& song, const std::string& path);

/// Appends the low n bytes of value (n at most 4), most significant first; returns n.
int writeBigEndian(SmfBytes& out, uint32_t value, int n);

}  // namespace zelbrin
