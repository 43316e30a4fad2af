#pragma once
// The strips a song gets in the channel mixer: one per channel that plays a note.
#include <cstdint>
#include <string>
#include <vector>

namespace zelbrin {

class TSMF;

/// One channel the song plays on, named for the listener.
struct MixerPart {
  uint8_t channel = 0;  // 0..15
  /// The name of the first track that plays on the channel; without one, its first instrument
  /// (the drum kit on channel 10).
  std::string name;
};

/// The channels song plays notes on, in channel order.
std::vector<MixerPart> MixerParts(const TSMF& song);

}  // namespace zelbrin
