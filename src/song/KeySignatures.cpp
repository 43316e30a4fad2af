#include "song/KeySignatures.h"

#include <algorithm>

namespace zelbrin {

namespace {

// By sharps, -7 (seven flats) to 7. German names: H is the English B, B the English B flat.
constexpr const char* kMajor[15] = {"Ces", "Ges", "Des", "As", "Es", "B",   "F",  "C",
                                    "G",   "D",   "A",   "E",  "H",  "Fis", "Cis"};
constexpr const char* kMinor[15] = {"as", "es", "b",   "f",   "c",   "g",   "d",  "a",
                                    "e",  "h",  "fis", "cis", "gis", "dis", "ais"};

}  // namespace

std::optional<KeySignature> KeySignatureFromBytes(uint32_t tick, uint8_t sharps, uint8_t mode) {
  const int count = static_cast<int8_t>(sharps);
  if (count < -7 || count > 7 || mode > 1) return std::nullopt;
  return KeySignature{tick, static_cast<int8_t>(count), mode == 1};
}

void OrderKeySignatures(std::vector<KeySignature>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const KeySignature& a, const KeySignature& b) { return a.AbsTicks < b.AbsTicks; });
  const auto sameKey = [](const KeySignature& a, const KeySignature& b) {
    return a.Sharps == b.Sharps && a.Minor == b.Minor;
  };
  keys.erase(std::unique(keys.begin(), keys.end(), sameKey), keys.end());
}

std::string GermanKeyName(const KeySignature& key) {
  const int at = std::clamp<int>(key.Sharps, -7, 7) + 7;
  return key.Minor ? std::string(kMinor[at]) + "-Moll" : std::string(kMajor[at]) + "-Dur";
}

KeySignature TransposedKey(const KeySignature& key, int semitones) {
  // A fifth up adds a sharp and 7 * 7 = 49 = 1 (mod 12), so a semitone up adds seven sharps.
  int sharps = ((key.Sharps + 7 * semitones) % 12 + 12) % 12;  // 0..11
  if (sharps > 6 || (sharps == 6 && key.Sharps < 0)) sharps -= 12;
  KeySignature out = key;
  out.Sharps = static_cast<int8_t>(sharps);
  return out;
}

std::string KeyChangeText(const KeySignature& key, int semitones) {
  if (semitones % 12 == 0) return GermanKeyName(key);
  return GermanKeyName(key) + " \u2192 " + GermanKeyName(TransposedKey(key, semitones));
}

}  // namespace zelbrin
