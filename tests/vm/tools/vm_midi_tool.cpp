// Helper of the tests in the virtual machine:
//   vm_midi_tool record DEVICE OUT SECONDS   raw MIDI bytes as they arrive, with their time
//   vm_midi_tool timing SONG RECORDING        each channel message against its time in the song
//   vm_midi_tool level WAV FROM_S TO_S        loudness of a 16-bit WAV between two times
// record stops after SECONDS, or 1.5 s after the last byte once something has arrived.
#include <fcntl.h>
#include <poll.h>
#include <sound/asound.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/ExactSongTime.h"
#include "platform/MsClock.h"
#include "song/ReadWriteSMF.h"

namespace {

using zelbrin::MonotonicNanos;

// Each chunk carries the time the kernel put it into the port's buffer (timestamp framing), so
// when this process gets to run does not count: a player that keeps the processor busy would
// otherwise look late for the recorder's own wake-up delay. The frames are read here as the
// kernel writes them, one time each.
int Record(const char* device, const char* out, double seconds) {
  const int fd = open(device, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    std::perror(device);
    return 1;
  }
  // The kernel frames only for a reader that says it knows the framed format.
  const int version = SNDRV_RAWMIDI_VERSION;
  snd_rawmidi_params params{};
  params.stream = SNDRV_RAWMIDI_STREAM_INPUT;
  params.buffer_size = 1024 * sizeof(snd_rawmidi_framing_tstamp);
  params.avail_min = sizeof(snd_rawmidi_framing_tstamp);
  params.mode = SNDRV_RAWMIDI_MODE_FRAMING_TSTAMP | SNDRV_RAWMIDI_MODE_CLOCK_MONOTONIC;
  if (ioctl(fd, SNDRV_RAWMIDI_IOCTL_USER_PVERSION, &version) < 0 ||
      ioctl(fd, SNDRV_RAWMIDI_IOCTL_PARAMS, &params) < 0) {
    std::perror("the kernel gives no arrival times");
    close(fd);
    return 1;
  }
  FILE* file = std::fopen(out, "w");
  if (file == nullptr) {
    close(fd);
    return 1;
  }
  const int64_t start = MonotonicNanos();
  const int64_t end = start + static_cast<int64_t>(seconds * 1e9);
  int64_t last = 0;
  std::fprintf(stderr, "recording %s\n", device);
  while (true) {
    const int64_t now = MonotonicNanos();
    if (now > end || (last != 0 && now - last > 1'500'000'000)) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    snd_rawmidi_framing_tstamp frames[256];
    const ssize_t n = read(fd, frames, sizeof frames);
    if (n <= 0) continue;
    last = MonotonicNanos();
    for (size_t f = 0; f < static_cast<size_t>(n) / sizeof frames[0]; ++f) {
      const snd_rawmidi_framing_tstamp& frame = frames[f];
      if (frame.frame_type != 0 || frame.length > SNDRV_RAWMIDI_FRAMING_DATA_LENGTH) continue;
      const auto at = static_cast<long long>(frame.tv_sec) * 1'000'000'000 + frame.tv_nsec;
      for (unsigned i = 0; i < frame.length; ++i) std::fprintf(file, "%lld %02X\n", at, frame.data[i]);
    }
  }
  std::fclose(file);
  close(fd);
  return 0;
}

struct Message {
  int64_t ns;
  uint32_t packed;
};

// Channel messages of a raw byte stream, running status understood; SysEx and real-time skipped.
std::vector<Message> ParseRecording(const char* path) {
  std::ifstream in(path);
  std::vector<Message> messages;
  long long at = 0;
  std::string hex;
  unsigned status = 0;
  std::vector<unsigned> data;
  bool sysex = false;
  while (in >> at >> hex) {
    const unsigned byte = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    if (byte >= 0xF8) continue;
    if (byte == 0xF0) sysex = true;
    if (sysex) {
      if (byte == 0xF7 || (byte >= 0x80 && byte != 0xF0)) sysex = false;
      if (byte < 0x80 || byte == 0xF7 || byte == 0xF0) continue;
    }
    if (byte >= 0x80) {
      status = byte < 0xF0 ? byte : 0;
      data.clear();
      continue;
    }
    if (status == 0) continue;
    data.push_back(byte);
    const size_t need = (status & 0xE0) == 0xC0 ? 1 : 2;
    if (data.size() == need) {
      const uint32_t packed = status | data[0] << 8 | (need == 2 ? data[1] << 16 : 0);
      messages.push_back({at, packed});
      data.clear();
    }
  }
  return messages;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// Pairs every received channel message with the song's event of the same bytes, in order (a note
// on of velocity 0 counts as the note off it is); prints how late each came relative to the
// earliest, in ms.
int Timing(const char* songPath, const char* recording) {
  zelbrin::TSMF song;
  if (song.LoadSong(songPath) < 0) {
    std::fprintf(stderr, "cannot read %s\n", songPath);
    return 1;
  }
  auto normal = [](uint32_t packed) {
    if ((packed & 0xF0) == 0x90 && (packed >> 16) == 0) return (packed & 0xFF0F) | 0x80;
    if ((packed & 0xF0) == 0x80) return packed & 0xFFFF;
    return packed;
  };
  std::map<uint32_t, std::vector<int64_t>> expected;
  zelbrin::SongClockNs clock;
  for (int t = 1; t <= song.NumTracks; ++t) {
    for (const zelbrin::R_MIDI_EVENT* e = song.Tracks[t].FirstEvent; e != nullptr && e->Message != 0; ++e) {
      clock.Reset();
      expected[normal(e->Message)].push_back(clock.At(song, e->AbsTicks));
    }
  }
  size_t total = 0;
  for (auto& [packed, times] : expected) {
    std::sort(times.begin(), times.end());
    total += times.size();
  }
  std::map<uint32_t, size_t> used;
  std::vector<double> offsets;
  size_t unmatched = 0;
  for (const Message& m : ParseRecording(recording)) {
    auto it = expected.find(normal(m.packed));
    size_t& n = used[normal(m.packed)];
    if (it == expected.end() || n >= it->second.size()) {
      ++unmatched;
      continue;
    }
    offsets.push_back(static_cast<double>(m.ns - it->second[n]) / 1e6);
    ++n;
  }
  if (offsets.empty()) {
    std::printf("no event of the song arrived\n");
    return 1;
  }
  const double earliest = *std::min_element(offsets.begin(), offsets.end());
  for (double& o : offsets) o -= earliest;
  if (std::getenv("VM_TIMING_SERIES") != nullptr) {
    for (size_t i = 0; i < offsets.size(); ++i) std::fprintf(stderr, "%zu %.2f\n", i, offsets[i]);
  }
  std::printf("events %zu of %zu, other %zu, late ms: median %.2f p95 %.2f p99 %.2f max %.2f\n",
              offsets.size(), total, unmatched, Percentile(offsets, 0.5), Percentile(offsets, 0.95),
              Percentile(offsets, 0.99), Percentile(offsets, 1.0));
  return offsets.size() == total ? 0 : 1;
}

int Level(const char* path, double from, double to) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return 1;
  // The capture is what arecord writes: 44-byte header, 16-bit stereo at 44100 Hz.
  const size_t frames = (bytes.size() - 44) / 4;
  const auto first = std::min(frames, static_cast<size_t>(from * 44100));
  const auto last = std::min(frames, static_cast<size_t>(to * 44100));
  double sum = 0;
  for (size_t f = first; f < last; ++f) {
    int16_t left = 0;
    std::copy_n(bytes.data() + 44 + 4 * f, 2, reinterpret_cast<char*>(&left));
    sum += static_cast<double>(left) * left;
  }
  const double rms = last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
  std::printf("%.1f\n", rms);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "record" && argc == 5) return Record(argv[2], argv[3], std::atof(argv[4]));
  if (command == "timing" && argc == 4) return Timing(argv[2], argv[3]);
  if (command == "level" && argc == 5) return Level(argv[2], std::atof(argv[3]), std::atof(argv[4]));
  std::fprintf(stderr,
               "usage: vm_midi_tool record DEVICE OUT SECONDS | timing SONG REC | level WAV FROM TO\n");
  return 2;
}
