// Splits the single track of a format-0 file into one track per MIDI channel.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "song/MidiNames.h"
#include "song/ReadWriteSMF.h"
#include "song/StoreAppender_p.h"

namespace zelbrin {

namespace {

constexpr int kChannels = 16;
constexpr int kDrumTrack = 10;
// Programs from here on name no drum kit.
constexpr uint8_t kFirstUndefinedDrumset = 72;

}  // namespace

void TSMF::iSplitFormat0() {
  // Format0Copy takes over track 1's storage: the same entries as a byte copy, without copying.
  // Track 1 gets Format0Copy's kept block in exchange.
  R_ONE_TRACK& source = Tracks[1];
  iFreeTrack(Format0Copy);
  std::swap(Format0Copy.Block, source.Block);
  std::swap(Format0Copy.BlockBytes, source.BlockBytes);
  Format0Copy.MemSize = source.MemSize;
  Format0Copy.NumBytes = source.NumBytes;
  Format0Copy.NumMIDImessages = source.NumMIDImessages;
  Format0Copy.FirstEvent = source.FirstEvent;
  Format0Copy.WritePos = source.WritePos;
  Format0Copy.PlayPos.store(source.FirstEvent, std::memory_order_release);
  iFreeTrack(source);

  const int previousTracks = NumTracks;
  NumTracks = kChannels;
  iFreeTracksAbove(kChannels, previousTracks);
  for (int c = 1; c <= kChannels; ++c) {
    R_ONE_TRACK& track = Tracks[c];
    iInitTrack(track, kTrackStoreBytes);
    // Only track 1 had a chunk of its own.
    if (c > 1) track.NumBytes = 0;
    if (Format0TrackNames.size() >= static_cast<size_t>(c)) track.TrackName = Format0TrackNames[c - 1];
  }

  {
    std::array<std::optional<StoreAppender>, kChannels> channels;
    for (int c = 0; c < kChannels; ++c) channels[c].emplace(Tracks[c + 1]);
    const R_MIDI_EVENT* event = Format0Copy.FirstEvent;
    for (uint32_t n = 0; n < Format0Copy.NumMIDImessages; ++n, ++event)
      channels[event->Message & 0x0F]->Append(event->AbsTicks, event->Message);
    for (auto& channel : channels) channel->EndMarker(true);
  }

  Tracks[1].TrackName = "MIDI File Format 0";
  for (int c = 1; c <= kChannels; ++c) {
    R_ONE_TRACK& track = Tracks[c];
    const uint8_t program = iFindProgChange(track);
    track.ProgChangeValue = program;
    if (program >= 128) continue;
    if (c == kDrumTrack) {
      track.InstrName = program >= kFirstUndefinedDrumset ? std::to_string(program) + " = undefined Drumset"
                                                          : DrumKitName(program);
      if (track.TrackName.empty()) track.TrackName = "Drums";
    } else {
      track.InstrName = GMProgramName(program);
    }
  }
}

}  // namespace zelbrin
