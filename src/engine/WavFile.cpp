/*
 * Streams float stereo sound to disk as 16-bit PCM. Open reserves room for the header in a ".part"
 * file, Append converts and adds frames, and Finish seeks back to fill in the sizes and renames
 * the file to its target. A failure in Append or Finish goes through Fail, which closes and
 * deletes the partial file, so later calls return false until Open succeeds again.
 */
#include "engine/WavFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zelbrin {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kBytesPerFrame = 4;  // two 16-bit channels
// The RIFF sizes are 32-bit: keep the data chunk below 4 GiB.
constexpr uint64_t kMaxFrames = (UINT32_MAX - kHeaderBytes) / kBytesPerFrame;

// Writes the low byte first, as WAV requires whatever the host's byte order, and moves out past
// what it wrote.
void Put16(uint8_t*& out, uint32_t value) {
  *out++ = static_cast<uint8_t>(value);
  *out++ = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t*& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// Scaling by 32767 keeps both ends symmetric: 1.0 gives 32767, -1.0 gives -32767, and 0.5 gives
// 16383.5, rounded to 16384.
int16_t Sample(float value) {
  if (!(value == value)) return 0;  // NaN
  const float scaled = std::clamp(value, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(std::lround(scaled));
}

}  // namespace

WavWriter::~WavWriter() {
  Abandon();
}

bool WavWriter::Fail(const std::string& what) {
  // The text is built before Abandon, whose fclose and remove may overwrite errno.
  error = what + ": " + std::strerror(errno);
  Abandon();
  return false;
}

bool WavWriter::Open(const std::string& target, uint32_t rate) {
  Abandon();
  path = target;
  sampleRate = rate;
  frames = 0;
  error.clear();
  temporary = target + ".part";
  file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    temporary.clear();
    error = "cannot write " + target + ".part: " + std::strerror(errno);
    return false;
  }
  // The header is written again with the sizes by Finish.
  const uint8_t header[kHeaderBytes] = {};
  if (std::fwrite(header, 1, sizeof header, file) != sizeof header) return Fail("cannot write " + temporary);
  return true;
}

bool WavWriter::Append(const float* left, const float* right, int count) {
  if (file == nullptr) return false;
  // At the limit of 1073741812 frames the data takes 4294967248 bytes, so the RIFF size, 36 more,
  // still fits in 32 bits.
  if (frames + static_cast<uint64_t>(count) > kMaxFrames) {
    errno = EFBIG;
    return Fail("the sound is too long for a WAV file");
  }
  uint8_t buffer[4096];
  int done = 0;
  while (done < count) {
    // The buffer holds 1024 frames, so 2500 frames go out as 1024, 1024 and 452.
    const int chunk = std::min(count - done, static_cast<int>(sizeof buffer / kBytesPerFrame));
    uint8_t* out = buffer;
    for (int i = done; i < done + chunk; ++i) {
      Put16(out, static_cast<uint16_t>(Sample(left[i])));
      Put16(out, static_cast<uint16_t>(Sample(right[i])));
    }
    const size_t bytes = static_cast<size_t>(out - buffer);
    if (std::fwrite(buffer, 1, bytes, file) != bytes) return Fail("cannot write " + temporary);
    done += chunk;
  }
  frames += static_cast<uint64_t>(count);
  return true;
}

bool WavWriter::Finish() {
  if (file == nullptr) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(frames * kBytesPerFrame);
  uint8_t header[kHeaderBytes];
  uint8_t* out = header;
  std::memcpy(out, "RIFF", 4);
  out += 4;
  Put32(out, dataBytes + kHeaderBytes - 8);
  std::memcpy(out, "WAVEfmt ", 8);
  out += 8;
  Put32(out, 16);  // format chunk size
  Put16(out, 1);   // PCM
  Put16(out, 2);   // channels
  Put32(out, sampleRate);
  Put32(out, sampleRate * kBytesPerFrame);
  Put16(out, kBytesPerFrame);
  Put16(out, 16);  // bits per sample
  std::memcpy(out, "data", 4);
  out += 4;
  Put32(out, dataBytes);
  // fflush must come before fsync, which sees only what has left the stdio buffer; both precede
  // the rename, so the final name appears only after the data is written out.
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header, 1, sizeof header, file) != sizeof header ||
      std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
    return Fail("cannot write " + temporary);
  }
  const int closed = std::fclose(file);
  // Cleared even when fclose failed, since the stream is gone either way and Abandon would close
  // it twice.
  file = nullptr;
  if (closed != 0) return Fail("cannot write " + temporary);
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    return Fail("cannot rename " + temporary + " to " + path);
  temporary.clear();
  return true;
}

void WavWriter::Abandon() {
  if (file != nullptr) std::fclose(file);
  file = nullptr;
  if (!temporary.empty()) std::remove(temporary.c_str());
  temporary.clear();
}

}  // namespace zelbrin
