/*
 * Turns packed MIDI messages into short texts. EventDescription splits the word into status and
 * data bytes, decides channel messages by the upper half of the status and the remaining ones by
 * the whole status byte, and passes controllers on to ControllerDescription. That function looks
 * in a table built at compile time and falls back to a general text with the number in hex.
 * Nothing here keeps state between calls.
 */
#include "windows/EventDescription.h"

#include <QCoreApplication>
#include <array>
#include <cstdio>

#include "song/MidiNames.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

constexpr int kDrumTrack = 10;

// Controllers whose text is followed by the value; nullptr where another rule applies.
constexpr std::array<const char*, 128> MakeControllerTexts() {
  // The empty braces set every entry to nullptr, so numbers not assigned below, such as 3 or 9,
  // get the general text. The spaces at the end of the texts separate them from the value, which
  // is appended directly.
  std::array<const char*, 128> t{};
  t[0] = "Bank MSB ";
  t[1] = "Modulation MSB ";
  t[2] = "Breath MSB ";
  t[4] = "Foot MSB ";
  t[5] = "Porta Time MSB ";
  t[6] = "Data Entry MSB ";
  t[7] = "Volume MSB ";
  t[8] = "Balance MSB ";
  t[10] = "Panorama MSB ";
  t[11] = "Expression MSB ";
  t[32] = "Bank LSB ";
  t[33] = "Modulation LSB ";
  t[34] = "Breath LSB ";
  t[36] = "Foot LSB ";
  t[37] = "Porta Time LSB ";
  t[38] = "Data Entry LSB ";
  t[39] = "Volume LSB ";
  t[40] = "Balance LSB ";
  // 42 and 43 are the fine halves of 10 and 11 and read like the other LSB controllers.
  t[42] = "Panorama LSB ";
  t[43] = "Expression LSB ";
  t[64] = "Sustain #1  ";
  t[65] = "Portamento  ";
  t[66] = "Sostenuto  ";
  t[67] = "Soft Pedal  ";
  t[68] = "Legato Foot Switch  ";
  t[69] = "Sustain #2  ";
  t[70] = "Sound Ctrl #1  ";
  t[71] = "Sound Ctrl #2  ";
  t[72] = "Sound Ctrl #3  ";
  t[73] = "Sound Ctrl #4  ";
  t[74] = "Sound Ctrl #5  ";
  t[75] = "Sound Ctrl #6  ";
  t[76] = "Sound Ctrl #7  ";
  t[77] = "Sound Ctrl #8  ";
  t[78] = "Sound Ctrl #9  ";
  t[79] = "Sound Ctrl #10  ";
  t[91] = "Effect Depth #1  ";
  t[92] = "Effect Depth #2  ";
  t[93] = "Effect Depth #3  ";
  t[94] = "Effect Depth #4  ";
  t[95] = "Effect Depth #5  ";
  return t;
}

constexpr auto kControllerTexts = MakeControllerTexts();

}  // namespace

std::string Hex(uint32_t value, int digits) {
  char text[16];
  // digits is a minimum width: Hex(7, 2) gives "07", but Hex(0x1234, 2) gives all of "1234". The
  // buffer holds widths up to 15; snprintf cuts off anything longer.
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string ControllerDescription(uint8_t number, uint8_t value) {
  // These three are commands whose value is not shown, so they are answered before the table is
  // consulted.
  switch (number) {
    case 120:
      return "All Sound Off";
    case 121:
      return "Reset All Controllers";
    case 123:
      return "All Notes Off";
    default:
      break;
  }
  // number can reach 255 while the table ends at 127, so the size test must come first. Controller
  // 7 with value 100 gives "Volume MSB 100"; 122 with value 0 gives "Control Change  $7A  0".
  if (number < kControllerTexts.size() && kControllerTexts[number] != nullptr)
    return kControllerTexts[number] + std::to_string(value);
  return "Control Change  $" + Hex(number, 2) + "  " + std::to_string(value);
}

std::string EventDescription(uint32_t message, int track) {
  const uint8_t s = message & 0xFF;
  const uint8_t n = (message >> 8) & 0xFF;
  const uint8_t v = (message >> 16) & 0xFF;
  // Everything above the status byte, for messages shown as one number. The word 0x00403C90 splits
  // into s = 0x90, n = 60 and v = 64, which on track 1 reads "Note-On 60   Velo 64".
  const uint32_t rest = message >> 8;
  const std::string nText = std::to_string(n);
  const std::string vText = std::to_string(v);

  if (s < 0x80) return "# ERROR - no Status-Byte found #";
  switch (s & 0xF0) {
    case 0x80:
      return "Note-Off " + nText;
    case 0x90:
      // MIDI treats a Note-On with velocity 0 as a Note-Off. The test stands before the drum
      // branch so that it holds for the drum track too.
      if (v == 0) return "implicit Note-Off";
      if (track == kDrumTrack) {
        if (n >= 27 && n <= 87) return DrumNoteName(n) + " (" + nText + ")  Velo " + vText;
        return "(Drum Note out of Range for GM)";
      }
      return "Note-On " + nText + "   Velo " + vText;
    case 0xA0:
      return "Poly Aftertouch" + nText + "   " +
             QCoreApplication::translate("EventDescription", "Druck").toStdString() + " " + vText;
    case 0xB0:
      return ControllerDescription(n, v);
    case 0xC0:
      // Programs are stored from 0 and shown from 1: the word 0x000004C0 reads "Program Change 5".
      return "Program Change " + std::to_string(rest + 1);
    case 0xD0:
      return "Channel-Aftertouch " + std::to_string(rest);
    case 0xE0:
      return "Pitch-wheel  LSB " + nText + "   MSB " + vText;
    default:
      break;
  }
  // Only 0xF0 to 0xFF get here, because every other status has already returned. 0xF8 and above
  // end in the default branch.
  switch (s) {
    case 0xF0:
      // In these stored events 0xF0 marks a tempo, not the start of a SysEx message, and the upper
      // 24 bits carry its value.
      return "Tempo-Event: " + std::to_string(TempoToBPM(rest)) + " BPM";
    case 0xF1:
      return "MIDI time code";
    case 0xF2:
      return "MIDI Song Position  " + std::to_string(rest);
    case 0xF3:
      return "MIDI Song Number" + std::to_string(rest);
    case 0xF4:
    case 0xF5:
      return "# ERROR - Event not specified #";
    case 0xF6:
      return "Tune request";
    case 0xF7:
      return "# ERROR - unexpected EOX #";
    default:
      return "** Real Time Message **";
  }
}

}  // namespace zelbrin
