#include "engine/AudioFile.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelbrin {
namespace {

struct FormatInfo {
  AudioFormat format;
  const char* name;
  int sndfileFormat;
};

// 16-bit for the lossless formats, as the live synth's card gets it.
constexpr FormatInfo kFormats[] = {
    {AudioFormat::kWav, "wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    {AudioFormat::kFlac, "flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
    {AudioFormat::kOgg, "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {AudioFormat::kOpus, "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
    {AudioFormat::kMp3, "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

const FormatInfo& Info(AudioFormat format) {
  for (const FormatInfo& info : kFormats)
    if (info.format == format) return info;
  return kFormats[0];
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<AudioFormat> AudioFormatNamed(const std::string& name) {
  const std::string lower = Lower(name);
  for (const FormatInfo& info : kFormats)
    if (lower == info.name) return info.format;
  return std::nullopt;
}

std::optional<AudioFormat> AudioFormatOfPath(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  return AudioFormatNamed(path.substr(dot + 1));
}

const char* AudioFormatName(AudioFormat format) {
  return Info(format).name;
}

bool AudioFormatTakesRate(AudioFormat format, int rate) {
  return format != AudioFormat::kOpus || rate == 48000;
}

uint64_t AudioFormatMaxFrames(AudioFormat format) {
  // The RIFF chunk sizes are 32-bit: the data chunk, 4 bytes a frame, stays below 4 GiB with
  // the header's 44 bytes.
  if (format == AudioFormat::kWav) return (UINT32_MAX - 44) / 4;
  return UINT64_MAX;
}

AudioFileWriter::~AudioFileWriter() {
  Abandon();
}

bool AudioFileWriter::Fail(const std::string& what) {
  error = what;
  Abandon();
  return false;
}

bool AudioFileWriter::Open(const std::string& target, AudioFormat wanted, uint32_t rate) {
  Abandon();
  path = target;
  format = wanted;
  frames = 0;
  error.clear();
  if (!AudioFormatTakesRate(format, static_cast<int>(rate))) {
    error = std::string(AudioFormatName(format)) + " takes 48000 Hz only, not " + std::to_string(rate);
    return false;
  }
  // A name of its own, hidden and beside the target, so that the rename stays on one file
  // system and two renders into one folder never share it.
  const size_t slash = target.rfind('/');
  temporary = FolderOf(target) + "/." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot write in " + FolderOf(target) + ": " + std::strerror(errno);
    temporary.clear();
    return false;
  }
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = Info(format).sndfileFormat;
  file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr)
    return Fail(std::string("cannot write ") + AudioFormatName(format) + ": " + sf_strerror(nullptr));
  // Loud passages are clipped instead of wrapping round to the other extreme.
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

bool AudioFileWriter::Append(const float* left, const float* right, int count) {
  if (file == nullptr) return false;
  if (frames + static_cast<uint64_t>(count) > AudioFormatMaxFrames(format))
    return Fail(std::string("the sound is too long for a ") + AudioFormatName(format) + " file");
  float buffer[2 * 1024];
  int done = 0;
  while (done < count) {
    const int chunk = std::min(count - done, 1024);
    for (int i = 0; i < chunk; ++i) {
      // NaN would reach the encoder as noise; silence is better.
      const float l = left[done + i], r = right[done + i];
      buffer[2 * i] = l == l ? std::clamp(l, -1.0f, 1.0f) : 0.0f;
      buffer[2 * i + 1] = r == r ? std::clamp(r, -1.0f, 1.0f) : 0.0f;
    }
    if (sf_writef_float(file, buffer, chunk) != chunk)
      return Fail("cannot write " + temporary + ": " + sf_strerror(file));
    done += chunk;
  }
  frames += static_cast<uint64_t>(count);
  return true;
}

bool AudioFileWriter::Finish() {
  if (file == nullptr) return false;
  const int closed = sf_close(file);
  file = nullptr;
  if (closed != 0) return Fail("cannot write " + temporary + ": " + sf_error_number(closed));
  // On disk before the rename, so that a crash cannot leave an empty file under the name.
  int failure = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  fd = -1;
  if (failure != 0) return Fail("cannot write " + temporary + ": " + std::strerror(failure));
  // mkstemp makes the file for its owner alone; the sound gets the usual rights.
  const mode_t mask = umask(0);
  umask(mask);
  if (chmod(temporary.c_str(), 0666 & ~mask) != 0)
    return Fail("cannot set the rights of " + temporary + ": " + std::strerror(errno));
  if (std::rename(temporary.c_str(), path.c_str()) != 0)
    return Fail("cannot rename " + temporary + " to " + path + ": " + std::strerror(errno));
  temporary.clear();
  return true;
}

void AudioFileWriter::Abandon() {
  if (file != nullptr) sf_close(file);
  file = nullptr;
  if (fd >= 0) close(fd);
  fd = -1;
  if (!temporary.empty()) std::remove(temporary.c_str());
  temporary.clear();
}

}  // namespace zelbrin
