#pragma once
// A song to read byte fixtures into, with the message boxes, beeps and diagnostics recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {

struct Event {
  uint32_t ticks;
  uint32_t message;
  bool operator==(const Event&) const = default;
};

inline void PrintTo(const Event& e, std::ostream* os) {
  *os << "{" << e.ticks << ", 0x" << std::hex << e.message << std::dec << "}";
}

class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    song = std::make_unique<TSMF>();
    LoadLog.clear();
    StressTestRunning = true;
    SetMessageHook([this](const std::string& text) { messages.push_back(text); });
    SetBeepHook([this] { ++beeps; });
  }

  void TearDown() override {
    SetMessageHook(nullptr);
    SetBeepHook(nullptr);
    StressTestRunning = false;
    LoadLog.clear();
  }

  /// Clears the song and reads bytes as the file `name`.
  int Read(const Bytes& bytes, const std::string& name = "fixture.mid") {
    song->Clear();
    return song->ReadImage(bytes.data(), static_cast<uint32_t>(bytes.size()), name);
  }

  /// A format-1 file made of the given tracks, division 480.
  int ReadTracks(std::initializer_list<TrackBuilder> tracks, uint16_t format = 1) {
    SmfBuilder smf(format, 480);
    for (const TrackBuilder& t : tracks) smf.AddTrack(t);
    return Read(smf.Build());
  }

  /// The stored events of track n, end marker excluded.
  std::vector<Event> Events(int n) const {
    std::vector<Event> out;
    const R_ONE_TRACK& track = song->Tracks[n];
    for (uint32_t i = 0; i < track.NumMIDImessages; ++i)
      out.push_back({track.FirstEvent[i].AbsTicks, track.FirstEvent[i].Message});
    return out;
  }

  /// Whether track n is closed by an end marker right behind its events.
  bool HasEndMarker(int n) const {
    const R_ONE_TRACK& track = song->Tracks[n];
    const R_MIDI_EVENT& marker = track.FirstEvent[track.NumMIDImessages];
    return marker.AbsTicks == kEndMarkerTicks && marker.Message == 0;
  }

  static std::vector<std::string> Texts(R_TEXT_NODE* chain) {
    std::vector<std::string> out;
    TTextList::FindFirst(chain);
    for (; chain != nullptr; chain = chain->Next) out.push_back(chain->Text);
    return out;
  }

  std::unique_ptr<TSMF> song;
  std::vector<std::string> messages;
  int beeps = 0;
};

}  // namespace zelbrin::test
