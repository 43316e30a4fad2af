#pragma once
// The key signatures of a song (meta event FF 59) and the names the player gives keys.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelbrin {

/// One key signature: sharps above 0, flats below, -7..7.
struct KeySignature {
  uint32_t AbsTicks = 0;
  int8_t Sharps = 0;
  bool Minor = false;

  bool operator==(const KeySignature&) const = default;
};

/// The entry to keep for the data bytes of an FF 59 event at tick; none for a count of sharps
/// outside -7..7 or a mode other than 0 (major) and 1 (minor).
std::optional<KeySignature> KeySignatureFromBytes(uint32_t tick, uint8_t sharps, uint8_t mode);
/// Puts the key signatures read track after track in tick order (equal ticks keep their order)
/// and drops an entry that only repeats the one before it.
void OrderKeySignatures(std::vector<KeySignature>& keys);

/// The key's German name: "F-Dur", "d-Moll", "Fis-Dur", "Es-Dur", "B-Dur", "h-Moll".
std::string GermanKeyName(const KeySignature& key);
/// The key after transposing by semitones, written with the fewest accidentals; where sharps and
/// flats need six each, the side of the original key.
KeySignature TransposedKey(const KeySignature& key, int semitones);
using KeyNamer = std::string (*)(const KeySignature& key);
/// "F-Dur → G-Dur" for a transposition, the key's name alone when semitones is a multiple of 12;
/// name gives the names (a translation of the German ones).
std::string KeyChangeText(const KeySignature& key, int semitones, KeyNamer name = GermanKeyName);

}  // namespace zelbrin
