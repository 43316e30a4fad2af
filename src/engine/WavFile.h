#pragma once
// A 16-bit stereo PCM WAV file written in pieces, under a temporary name until it is complete,
// so that a failed or interrupted render never leaves a broken file under the wanted name.
#include <cstdint>
#include <cstdio>
#include <string>

namespace zelbrin {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  /// Starts writing beside path; false (with Error()) when the folder cannot be written.
  bool Open(const std::string& path, uint32_t sampleRate);
  /// Appends frames of left/right samples in -1..1 (clipped beyond).
  bool Append(const float* left, const float* right, int frames);
  /// Completes the header and puts the file under its name; false (with Error()) on failure.
  bool Finish();
  /// Removes the unfinished file.
  void Abandon();

  uint64_t Frames() const { return frames; }
  const std::string& Error() const { return error; }

 private:
  bool Fail(const std::string& what);

  std::string path;
  std::string temporary;
  std::FILE* file = nullptr;
  uint32_t sampleRate = 0;
  uint64_t frames = 0;
  std::string error;
};

}  // namespace zelbrin
