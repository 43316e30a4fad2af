// Read, write, read again: whatever the reader kept of arbitrary bytes must come back the same
// from the writer's file (every track's channel events, and the SysEx messages by tick).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfWriter.h"

namespace {

using zelbrin::TSMF;

struct Content {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> events;  // per track: ticks, message
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sysEx;    // by tick, stable
  bool operator==(const Content&) const = default;
};

Content Collect(const TSMF& song) {
  Content c;
  for (int n = 1; n <= song.NumTracks; ++n) {
    const zelbrin::R_ONE_TRACK& track = song.Tracks[n];
    auto& events = c.events.emplace_back();
    for (uint32_t i = 0; i < track.NumMIDImessages; ++i)
      events.emplace_back(track.FirstEvent[i].AbsTicks, track.FirstEvent[i].Message);
  }
  zelbrin::R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  zelbrin::TSysExList::FindFirst(node);
  for (; node != nullptr; node = node->Next)
    c.sysEx.emplace_back(node->AbsTicks, std::vector<uint8_t>(node->Data, node->Data + node->Size));
  std::stable_sort(c.sysEx.begin(), c.sysEx.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zelbrin::SetMessageHook([](const std::string&) {});
  zelbrin::SetBeepHook([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > UINT32_MAX) return 0;
  // The two songs serve every run, as the player reads every file into the same song.
  static const auto original = std::make_unique<TSMF>();
  static const auto copy = std::make_unique<TSMF>();
  zelbrin::StressTestRunning = true;
  zelbrin::LoadLog.clear();
  const std::string name = (data[size - 1] & 1) != 0 ? "fuzz.rmi" : "fuzz.mid";
  original->Clear();
  original->ReadImage(data, static_cast<uint32_t>(size), name);
  if (original->NumTracks == 0) return 0;

  const zelbrin::SmfBytes image = zelbrin::BuildSmfImage(*original);
  copy->Clear();
  const int result = copy->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "copy.mid");
  // The writer's file is a clean standard file: it reads without a fault, but for a division of
  // 0, which the writer keeps as it was read.
  const int expected = original->Division == 0 ? zelbrin::kSmfZeroDivision : zelbrin::kSmfOk;
  if (result != expected || !(Collect(*copy) == Collect(*original))) {
    std::fprintf(stderr, "round trip differs: result %d\n", result);
    std::abort();
  }
  zelbrin::LoadLog.clear();
  return 0;
}
