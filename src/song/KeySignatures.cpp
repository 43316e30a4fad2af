/*
 * Checks the raw bytes of key signature events, orders the resulting entries, and turns them into
 * key names and transposed keys. Everything works on the signed count of sharps; the minor flag
 * only selects the name table and takes part in comparing entries.
 */
#include "song/KeySignatures.h"

#include <algorithm>

#include "song/TextMark.h"

namespace zelbrin {

namespace {

// By sharps, -7 (seven flats) to 7. German names: H is the English B, B the English B flat.
constexpr const char* kMajor[15] = {
    ZELBRIN_TRANSLATE_NOOP("KeyName", "Ces-Dur"), ZELBRIN_TRANSLATE_NOOP("KeyName", "Ges-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "Des-Dur"), ZELBRIN_TRANSLATE_NOOP("KeyName", "As-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "Es-Dur"),  ZELBRIN_TRANSLATE_NOOP("KeyName", "B-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "F-Dur"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "C-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "G-Dur"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "D-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "A-Dur"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "E-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "H-Dur"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "Fis-Dur"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "Cis-Dur")};
// Each entry is the relative minor of the major key at the same index: 7 gives C-Dur and a-Moll.
constexpr const char* kMinor[15] = {
    ZELBRIN_TRANSLATE_NOOP("KeyName", "as-Moll"),  ZELBRIN_TRANSLATE_NOOP("KeyName", "es-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "b-Moll"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "f-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "c-Moll"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "g-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "d-Moll"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "a-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "e-Moll"),   ZELBRIN_TRANSLATE_NOOP("KeyName", "h-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "fis-Moll"), ZELBRIN_TRANSLATE_NOOP("KeyName", "cis-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "gis-Moll"), ZELBRIN_TRANSLATE_NOOP("KeyName", "dis-Moll"),
    ZELBRIN_TRANSLATE_NOOP("KeyName", "ais-Moll")};

}  // namespace

std::optional<KeySignature> KeySignatureFromBytes(uint32_t tick, uint8_t sharps, uint8_t mode) {
  // Flats arrive as a two's complement byte: 0xFD becomes -3, three flats.
  const int count = static_cast<int8_t>(sharps);
  if (count < -7 || count > 7 || mode > 1) return std::nullopt;
  return KeySignature{tick, static_cast<int8_t>(count), mode == 1};
}

// Sorting must come first, because std::unique only compares neighbours.
void OrderKeySignatures(std::vector<KeySignature>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const KeySignature& a, const KeySignature& b) { return a.AbsTicks < b.AbsTicks; });
  // The tick is left out, unlike in operator==, so a repeated key at a later tick goes and the
  // earliest entry stays.
  const auto sameKey = [](const KeySignature& a, const KeySignature& b) {
    return a.Sharps == b.Sharps && a.Minor == b.Minor;
  };
  keys.erase(std::unique(keys.begin(), keys.end(), sameKey), keys.end());
}

std::string GermanKeyName(const KeySignature& key) {
  // Entries built elsewhere may be out of range; the clamp keeps the index within 0..14.
  const int at = std::clamp<int>(key.Sharps, -7, 7) + 7;
  return key.Minor ? kMinor[at] : kMajor[at];
}

KeySignature TransposedKey(const KeySignature& key, int semitones) {
  // A fifth up adds a sharp and 7 * 7 = 49 = 1 (mod 12), so a semitone up adds seven sharps.
  int sharps = ((key.Sharps + 7 * semitones) % 12 + 12) % 12;  // 0..11
  // F-Dur (-1) up 1 gives 6 and becomes -6, Ges-Dur; C-Dur up 6 stays at 6, Fis-Dur.
  if (sharps > 6 || (sharps == 6 && key.Sharps < 0)) sharps -= 12;
  KeySignature out = key;
  out.Sharps = static_cast<int8_t>(sharps);
  return out;
}

std::string KeyChangeText(const KeySignature& key, int semitones, KeyNamer name) {
  // TransposedKey would respell some keys even for whole octaves: Ces-Dur (-7) up 12 comes out as
  // 5, H-Dur.
  if (semitones % 12 == 0) return name(key);
  return name(key) + " \u2192 " + name(TransposedKey(key, semitones));
}

}  // namespace zelbrin
