// Read, write, read again: whatever the reader kept of arbitrary bytes must come back the same
// from the writer's file (every track's channel events and names, the SysEx messages by tick,
// the tempo map, time signatures, every text chain and the karaoke tags).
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

using TimedTexts = std::vector<std::pair<uint32_t, std::string>>;

struct Content {
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> events;  // per track: ticks, message
  std::vector<std::string> names;                                  // per track
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sysEx;    // by tick, stable
  std::vector<std::pair<uint32_t, uint32_t>> tempos;               // ticks, microseconds per quarter
  std::vector<std::pair<uint32_t, uint32_t>> timeSignatures;
  std::vector<TimedTexts> chains;  // texts, lyrics, markers, cue points
  std::vector<std::string> tags;
  std::string copyright;
  bool operator==(const Content&) const = default;
};

TimedTexts Chain(zelbrin::R_TEXT_NODE* node) {
  TimedTexts texts;
  zelbrin::TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) texts.emplace_back(node->AbsTicks, node->Text);
  return texts;
}

Content Collect(const TSMF& song) {
  Content c;
  for (int n = 1; n <= song.NumTracks; ++n) {
    const zelbrin::R_ONE_TRACK& track = song.Tracks[n];
    auto& events = c.events.emplace_back();
    for (uint32_t i = 0; i < track.NumMIDImessages; ++i)
      events.emplace_back(track.FirstEvent[i].AbsTicks, track.FirstEvent[i].Message);
    // Not the instrument name: the reader derives it from the program where the file names
    // none, and not for a track that a damaged file cuts short.
    c.names.push_back(track.TrackName);
  }
  const zelbrin::R_TEMPO* tempo = song.TempoList.TempoFirst();
  // The map ends at its first zero tempo, as the timing pass reads it.
  const uint32_t capacity = song.TempoList.MemSize / sizeof(zelbrin::R_TEMPO);
  for (uint32_t i = 0; tempo != nullptr && i < capacity && tempo[i].Tempo != 0; ++i)
    c.tempos.emplace_back(tempo[i].AbsTicks, tempo[i].Tempo);
  for (uint32_t i = 0; song.TimeSigList.FirstEvent != nullptr && i < song.TimeSigList.NumMIDImessages; ++i)
    c.timeSignatures.emplace_back(song.TimeSigList.FirstEvent[i].AbsTicks,
                                  song.TimeSigList.FirstEvent[i].TimeSig);
  // A format-0 file with more than one chunk lists its time signatures chunk by chunk; written
  // into its one track they come in tick order, where equal neighbours are one.
  if (song.MIDIfileFormat == 0) {
    std::stable_sort(c.timeSignatures.begin(), c.timeSignatures.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    c.timeSignatures.erase(std::unique(c.timeSignatures.begin(), c.timeSignatures.end(),
                                       [](const auto& a, const auto& b) { return a.second == b.second; }),
                           c.timeSignatures.end());
  }
  const zelbrin::TTextList& texts = song.MyTextList;
  const zelbrin::TKaraokeFileTags& tags = texts.KaraokeTags;
  // Karaoke lyrics are rebuilt by the reader (tags moved out, a title in front, breaks for line
  // marks); what it makes of arbitrary bytes there need not be what any file can say. Real
  // karaoke files are compared whole by the command tests.
  const bool karaoke = !tags.KTag.empty() || !tags.VTag.empty() || !tags.LTag.empty() || !tags.TTag.empty() ||
                       !tags.ITags.empty() || !tags.WTags.empty();
  for (zelbrin::R_TEXT_NODE* chain : {texts.TextChain, texts.LyricChain, texts.MarkerChain, texts.CueChain})
    c.chains.push_back(karaoke && chain == texts.LyricChain ? TimedTexts{} : Chain(chain));
  c.tags = {tags.KTag, tags.VTag, tags.LTag, tags.TTag};
  c.tags.insert(c.tags.end(), tags.ITags.begin(), tags.ITags.end());
  c.tags.push_back("W");
  c.tags.insert(c.tags.end(), tags.WTags.begin(), tags.WTags.end());
  c.copyright = song.Copyright;
  zelbrin::R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  zelbrin::TSysExList::FindFirst(node);
  for (; node != nullptr; node = node->Next)
    c.sysEx.emplace_back(node->AbsTicks, std::vector<uint8_t>(node->Data, node->Data + node->Size));
  std::stable_sort(c.sysEx.begin(), c.sysEx.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return c;
}

// What differs first, for the report of a failing input.
const char* FirstDifference(const Content& a, const Content& b) {
  if (a.events != b.events) return "channel events";
  if (a.names != b.names) return "track names";
  if (a.sysEx != b.sysEx) return "SysEx messages";
  if (a.tempos != b.tempos) return "tempo map";
  if (a.timeSignatures != b.timeSignatures) return "time signatures";
  const char* chains[] = {"texts", "lyrics", "markers", "cue points"};
  for (size_t i = 0; i < a.chains.size() && i < b.chains.size(); ++i)
    if (a.chains[i] != b.chains[i]) return chains[i];
  if (a.tags != b.tags) return "karaoke tags";
  if (a.copyright != b.copyright) return "copyright";
  return "nothing";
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
  Content before = Collect(*original);
  Content after = Collect(*copy);
  // Without a tempo map the reader gave up before its timing pass (a damaged file), and left
  // names and texts unfinished too; its channel events and SysEx messages are still compared.
  if (before.tempos.empty()) {
    for (Content* c : {&before, &after}) {
      Content kept;
      kept.events = std::move(c->events);
      kept.sysEx = std::move(c->sysEx);
      *c = std::move(kept);
    }
  }
  if (result != expected || !(after == before)) {
    std::fprintf(stderr, "round trip differs: result %d, %s\n", result, FirstDifference(before, after));
    std::abort();
  }
  zelbrin::LoadLog.clear();
  return 0;
}
