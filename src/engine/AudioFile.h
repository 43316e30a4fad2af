#pragma once
// A rendered song's sound file (WAV, FLAC, Ogg Vorbis, Opus or MP3) written in pieces under a
// temporary name beside the wanted one and renamed when complete, so that a failed or
// interrupted render never leaves a file under that name.
#include <cstdint>
#include <optional>
#include <string>

struct sf_private_tag;

namespace zelbrin {

enum class AudioFormat { kWav, kFlac, kOgg, kOpus, kMp3 };

/// The format a file name's extension (.wav .flac .ogg .opus .mp3, any case) stands for.
std::optional<AudioFormat> AudioFormatOfPath(const std::string& path);
/// The format of a name as --format takes it: wav, flac, ogg, opus or mp3.
std::optional<AudioFormat> AudioFormatNamed(const std::string& name);
/// The name of a format as AudioFormatNamed takes it, which is also its file extension.
const char* AudioFormatName(AudioFormat format);
/// Sample rates the format can hold: Opus takes 48000 Hz only.
bool AudioFormatTakesRate(AudioFormat format, int rate);
/// Frames of stereo sound the format can hold at most; WAV's sizes are 32-bit.
uint64_t AudioFormatMaxFrames(AudioFormat format);

class AudioFileWriter {
 public:
  AudioFileWriter() = default;
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  /// Starts writing beside path; false (with Error()) when the folder cannot be written or the
  /// format refuses the rate.
  bool Open(const std::string& path, AudioFormat format, uint32_t sampleRate);
  /// Appends frames of left/right samples in -1..1 (clipped beyond).
  bool Append(const float* left, const float* right, int frames);
  /// Completes the file and puts it under its name; false (with Error()) on failure.
  bool Finish();
  /// Removes the unfinished file.
  void Abandon();

  uint64_t Frames() const { return frames; }
  const std::string& Error() const { return error; }

 private:
  bool Fail(const std::string& what);

  std::string path;
  std::string temporary;
  sf_private_tag* file = nullptr;
  int fd = -1;  // the temporary's; libsndfile writes through it and leaves closing it to us
  AudioFormat format = AudioFormat::kWav;
  uint64_t frames = 0;
  std::string error;
};

}  // namespace zelbrin
