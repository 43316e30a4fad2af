// How long a key played on a MIDI input takes to be heard: raw note-ons written to a raw MIDI
// port, passed through by the player to its synth, and found again as onsets on the capture side
// of a loopback sound card. Runs inside the virtual machine (bench/vm_thru_latency.sh).
//   thru_latency song OUT.mid SECONDS        a song without notes, to keep the player playing
//   thru_latency measure CAPTURE RAWMIDI NOTES [INTERVAL_MS]
// measure prints each note's latency in ms and then p50, p99, min, max and the spread p99 - p1.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/MsClock.h"
#include "support/SmfBuilder.h"

namespace {

using zelbrin::MonotonicNanos;

constexpr unsigned kRate = 44100;
// Well above the loopback card's silence (exact zeros) and the synth's noise floor, well below a
// piano note at full velocity: the onset is found within its first few samples.
constexpr int kThreshold = 400;
// The note must have died away this long before the next one, or its tail would hide the onset.
constexpr double kQuietBeforeMs = 30;

int WriteSong(const char* out, int seconds) {
  using namespace zelbrin::test;
  TrackBuilder track;
  // 500 000 us per quarter at 2000 ticks: four ticks a ms. The song lasts until its last channel
  // event, a note-off of nothing, on a channel the thru does not play on.
  track.Tempo(0, 500000).NoteOff(static_cast<uint32_t>(seconds) * 4000, 15, 60).EndOfTrack();
  SmfBuilder smf(0, 2000);
  smf.AddTrack(track);
  const Bytes bytes = smf.Build();
  std::ofstream file(out, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return file ? 0 : 1;
}

// Where captured frames fall on the monotonic clock. Each status of the card says "frame hw had
// arrived by t". The loopback card moves sound on the kernel's timer ticks (4 ms at 250 Hz), so
// two readings are given: a card that plays frames at its steady rate (the earliest line of
// constant rate under every reading), and the tick at which a frame reached the capture side.
struct FrameClock {
  struct Reading {
    double hw;
    double ns;
  };
  std::vector<Reading> readings;
  double offset = 0;  // steady: frame f at offset + f / rate

  void Fit() {
    offset = INFINITY;
    for (const Reading& r : readings) offset = std::min(offset, r.ns - r.hw * 1e9 / kRate);
  }
  double SteadyNs(double frame) const { return offset + frame * 1e9 / kRate; }
  double ArrivedNs(double frame) const {
    auto it = std::lower_bound(readings.begin(), readings.end(), frame + 1,
                               [](const Reading& r, double f) { return r.hw < f; });
    return it == readings.end() ? NAN : it->ns;
  }
};

struct Capture {
  snd_pcm_t* pcm = nullptr;
  std::vector<int16_t> left;  // the louder of both channels, sample by sample
  FrameClock clock;
  std::atomic<bool> stop{false};
  uint64_t frames = 0;

  bool Open(const char* name) {
    if (int e = snd_pcm_open(&pcm, name, SND_PCM_STREAM_CAPTURE, 0); e < 0) {
      std::fprintf(stderr, "thru_latency: %s: %s\n", name, snd_strerror(e));
      return false;
    }
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_hw_params_any(pcm, hw);
    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
    snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
    snd_pcm_hw_params_set_channels(pcm, hw, 2);
    unsigned rate = kRate;
    snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr);
    snd_pcm_uframes_t period = 256;
    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr);
    snd_pcm_uframes_t buffer = 8192;
    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer);
    if (int e = snd_pcm_hw_params(pcm, hw); e < 0) {
      std::fprintf(stderr, "thru_latency: %s: %s\n", name, snd_strerror(e));
      return false;
    }
    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm, sw);
    snd_pcm_sw_params_set_tstamp_mode(pcm, sw, SND_PCM_TSTAMP_ENABLE);
    snd_pcm_sw_params_set_tstamp_type(pcm, sw, SND_PCM_TSTAMP_TYPE_MONOTONIC);
    snd_pcm_sw_params(pcm, sw);
    return snd_pcm_start(pcm) == 0;
  }

  void Run() {
    std::vector<int16_t> block(2 * 256);
    snd_pcm_status_t* status;
    snd_pcm_status_alloca(&status);
    while (!stop.load()) {
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm, block.data(), 256);
      if (got < 0) {
        snd_pcm_recover(pcm, static_cast<int>(got), 1);
        continue;
      }
      for (snd_pcm_sframes_t i = 0; i < got; ++i) {
        const int a = std::abs(block[2 * i]), b = std::abs(block[2 * i + 1]);
        left.push_back(static_cast<int16_t>(std::min(32767, std::max(a, b))));
      }
      frames += static_cast<uint64_t>(got);
      if (snd_pcm_status(pcm, status) == 0) {
        snd_htimestamp_t t;
        snd_pcm_status_get_htstamp(status, &t);
        const double ns = static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
        const double hw = static_cast<double>(frames + snd_pcm_status_get_avail(status));
        if (ns > 0 && (clock.readings.empty() || hw > clock.readings.back().hw))
          clock.readings.push_back({hw, ns});
      }
    }
  }
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(std::lround(p * static_cast<double>(v.size() - 1)));
  return v[i];
}

int Measure(const char* captureName, const char* rawmidi, int notes, int intervalMs) {
  Capture capture;
  if (!capture.Open(captureName)) return 1;
  const int midi = open(rawmidi, O_WRONLY);
  if (midi < 0) {
    std::perror(rawmidi);
    return 1;
  }
  std::thread reader([&] { capture.Run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<int64_t> sent;
  // Notes at a spacing that is no multiple of a period, so that they fall on every phase of the
  // card's and the synth's blocks.
  unsigned seed = 12345;
  for (int i = 0; i < notes; ++i) {
    const uint8_t on[3] = {0x90, 72, 127};
    const int64_t t = MonotonicNanos();
    if (write(midi, on, 3) != 3) std::perror("note-on");
    sent.push_back(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    const uint8_t off[3] = {0x80, 72, 0};
    if (write(midi, off, 3) != 3) std::perror("note-off");
    seed = seed * 1103515245u + 12345u;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(intervalMs - 120 + static_cast<int>(seed >> 16) % 37));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  capture.stop = true;
  reader.join();
  close(midi);
  snd_pcm_close(capture.pcm);

  FrameClock& clock = capture.clock;
  clock.Fit();
  const auto& s = capture.left;
  const size_t quiet = static_cast<size_t>(kQuietBeforeMs * kRate / 1000);
  std::vector<double> latencies, arrived;
  for (size_t i = 0; i < sent.size(); ++i) {
    // The frame the note was sent at; its onset is the first loud sample after it that follows
    // a quiet stretch.
    const double sentFrame = (static_cast<double>(sent[i]) - clock.offset) * kRate / 1e9;
    const double limit = i + 1 < sent.size() ? (static_cast<double>(sent[i + 1]) - clock.offset) * kRate / 1e9
                                             : static_cast<double>(s.size());
    size_t run = 0;
    bool found = false;
    for (size_t f = static_cast<size_t>(std::max(0.0, sentFrame - 2000)); f < s.size() && f < limit; ++f) {
      if (s[f] < kThreshold) {
        ++run;
        continue;
      }
      if (run >= quiet && static_cast<double>(f) >= sentFrame - 200) {
        const double ms = (clock.SteadyNs(static_cast<double>(f)) - static_cast<double>(sent[i])) / 1e6;
        const double tick = (clock.ArrivedNs(static_cast<double>(f)) - static_cast<double>(sent[i])) / 1e6;
        latencies.push_back(ms);
        if (!std::isnan(tick)) arrived.push_back(tick);
        std::printf("note %2zu: %7.2f ms (at the capture side's tick %7.2f ms)\n", i + 1, ms, tick);
        found = true;
        break;
      }
      run = 0;
    }
    if (!found) std::printf("note %2zu: not heard\n", i + 1);
  }
  if (latencies.empty()) {
    const int16_t loudest = s.empty() ? 0 : *std::max_element(s.begin(), s.end());
    std::printf("no note heard (%zu frames captured, the loudest %d)\n", s.size(), loudest);
    return 1;
  }
  auto summary = [](const char* what, const std::vector<double>& v) {
    if (v.empty()) return;
    std::printf("%s: p50 %.2f ms, p99 %.2f ms, min %.2f, max %.2f, spread p99-p1 %.2f ms\n", what,
                Percentile(v, 0.5), Percentile(v, 0.99), Percentile(v, 0), Percentile(v, 1),
                Percentile(v, 0.99) - Percentile(v, 0.01));
  };
  std::printf("%zu of %d notes heard\n", latencies.size(), notes);
  summary("thru latency, card at a steady rate", latencies);
  summary("thru latency, at the capture side's ticks", arrived);
  return latencies.size() == sent.size() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "song") == 0) return WriteSong(argv[2], std::atoi(argv[3]));
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "measure") == 0)
    return Measure(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? std::atoi(argv[5]) : 500);
  std::fprintf(stderr,
               "usage: thru_latency song OUT.mid SECONDS\n"
               "       thru_latency measure CAPTURE RAWMIDI NOTES [INTERVAL_MS]\n");
  return 2;
}
