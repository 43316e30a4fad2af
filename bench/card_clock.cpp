// The built-in synth played by the timed hand-over on a simulated sound card whose crystal is
// off by some ppm, for minutes of song time (in much less real time): how far every hit lies
// from its place on the card's own clock, and how far the song clock shown lies from the sound.
//   card_clock [--ppm N] [--minutes M] [--underrun-every S]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/BuiltInSynth.h"
#include "support/SimulatedCard.h"
#include "support/SmfBuilder.h"

using namespace zelbrin;
using namespace zelbrin::test;

namespace {

constexpr uint32_t kHit = 0x642599;

// Hits every 125 ms on the drum channel, and a chord on eight tracks between them; one ms per tick.
Bytes BuildSong(int minutes) {
  const int endMs = minutes * 60'000;
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  SmfBuilder smf(1, 480);
  smf.AddTrack(conductor);
  TrackBuilder hits;
  for (int ms = 125; ms < endMs; ms += 125)
    hits.NoteOn(ms == 125 ? 125 : 65, 9, 0x25, 0x64).NoteOn(60, 9, 0x25, 0);
  smf.AddTrack(hits.EndOfTrack());
  for (int t = 0; t < 8; ++t) {
    TrackBuilder chord;
    for (int ms = 60; ms < endMs; ms += 125)
      chord.NoteOn(ms == 60 ? 60 : 65, static_cast<uint8_t>(t), static_cast<uint8_t>(48 + 3 * t), 0x40)
          .NoteOn(60, static_cast<uint8_t>(t), static_cast<uint8_t>(48 + 3 * t), 0);
    smf.AddTrack(chord.EndOfTrack());
  }
  return smf.Build();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  double ppm = 50;
  int minutes = 10;
  int underrunEvery = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--ppm") == 0 && i + 1 < argc) {
      ppm = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--minutes") == 0 && i + 1 < argc) {
      minutes = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--underrun-every") == 0 && i + 1 < argc) {
      underrunEvery = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: card_clock [--ppm N] [--minutes M] [--underrun-every SECONDS]\n");
      return 2;
    }
  }
  auto synth = CreateOfflineSynthSystem();
  MidiHandle port = 0;
  if (synth->OutOpen(port, 0) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "card_clock: no General MIDI sound font\n");
    return 1;
  }
  TSMF song;
  const Bytes image = BuildSong(minutes);
  if (song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "card.mid") != 0) return 1;
  CurrentSong.store(&song);
  TSMF::Rewind();

  SimulatedCard card(*synth, port, song, ppm);
  // A slow card takes longer over the song.
  const auto totalNs = static_cast<int64_t>(static_cast<double>((int64_t{minutes} * 60 + 1) * 1'000'000'000) /
                                            std::min(1.0, 1 + ppm * 1e-6));
  // One underrun at a time: the harness keeps one pending.
  for (int64_t at = 0; at < totalNs;) {
    const int64_t next =
        underrunEvery > 0 ? std::min<int64_t>(totalNs, at + int64_t{underrunEvery} * 1'000'000'000) : totalNs;
    if (underrunEvery > 0 && next < totalNs) card.UnderrunAt(next - 1'000'000, 60'000'000);
    card.RunFor(next - at);
    at = next;
  }

  const double rate = synth->SampleRate();
  std::vector<int64_t> frames;
  for (const auto& a : card.applied)
    if (a.message == kHit) frames.push_back(a.frame);
  std::vector<double> residuals;
  for (size_t i = 0; i < frames.size(); ++i)
    residuals.push_back(static_cast<double>(frames[i]) - static_cast<double>(i) * 0.125 * rate);
  const double median = Percentile(residuals, 0.5);
  std::vector<double> deviation, shown;
  for (size_t i = 0; i < frames.size(); ++i) {
    deviation.push_back(std::fabs(residuals[i] - median) * 1000.0 / rate);
    // Where the hit is heard, against what the display shows then (after the loop has settled).
    const double songMs = 125.0 * static_cast<double>(i + 1);
    if (songMs > 5000 && underrunEvery == 0)
      shown.push_back(std::fabs(card.ShownMsAt(card.HeardAtNs(frames[i])) - songMs));
  }
  const size_t expected = static_cast<size_t>(minutes) * 60 * 8 - 1;
  std::printf("ppm=%.1f minutes=%d hits=%zu expected=%zu underruns=%u\n", ppm, minutes, frames.size(),
              expected, synth->Underruns());
  std::printf("deviation_ms against the card's clock: p50=%.3f p99=%.3f max=%.3f\n",
              Percentile(deviation, 0.5), Percentile(deviation, 0.99), Percentile(deviation, 1.0));
  if (!shown.empty())
    std::printf("display_ms against the sound: p50=%.3f p99=%.3f max=%.3f\n", Percentile(shown, 0.5),
                Percentile(shown, 0.99), Percentile(shown, 1.0));
  synth->SetApplyProbe(nullptr, nullptr);
  CurrentSong.store(nullptr);
  return 0;
}
