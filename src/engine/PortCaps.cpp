// The nine capability lines of an output port.
#include "engine/PortCaps.h"

#include <string>
#include <vector>

#include "engine/MidiEngine.h"
#include "song/DeviceNames.h"

namespace zelbrin {

namespace {

// Eight binary digits with a blank after the first four, e.g. "1111 0000".
std::string BinaryByte(uint32_t value) {
  // The result is always nine characters long, eight digits and one blank, because leading zeros
  // are kept: 5 becomes "0000 0101".
  std::string text;
  // The loop goes from the highest bit down because each digit is appended on the right, which
  // puts bit 7 first as in written binary. The counter has to be signed: the loop ends when it
  // reaches -1, a value that an unsigned counter could not take, so the test would hold forever.
  for (int bit = 7; bit >= 0; --bit) {
    // The bit is shifted down to position 0 and masked there, so the other bits do not disturb the
    // test. For 0xA5 the digits come out as 1, 0, 1, 0 and then 0, 1, 0, 1. Bits 8 and up are
    // never looked at, so a larger value prints the same as its low byte.
    text += ((value >> bit) & 1) ? '1' : '0';
    // This comes after the digit of bit 4 has been added, so the blank follows the four digits of
    // bits 7 to 4. Moved above the append, it would stand after three digits.
    if (bit == 4) text += ' ';
  }
  // For 0xA5 the finished text is "1010 0101".
  return text;
}

// The name of a table entry; 0 is no entry at all, a number beyond the table is shown as it is.
std::string TableLine(uint32_t index, const char* name) {
  if (index == 0) return "";
  if (name != nullptr) return name;
  return std::to_string(index);
}

// Describes the support flags in one line. Words are used only when no flag or exactly one of the
// four known flags is set; every other value is shown as binary digits.
std::string SupportLine(uint32_t support) {
  // The switch compares the whole value, not single bits. A value with two flags set therefore
  // matches none of the single cases: 3, which is 1 and 2 together, goes to the default branch and
  // not to the text for 1 or for 2.
  switch (support) {
    // This is the value with no bit set at all. It needs its own case, as it would otherwise be
    // printed as eight zeros by the default branch.
    case 0:
      return "no optional functionality";
    case 1:
      return "Supports volume control";
    // This text appears only for the value 2 alone. With the volume bit set as well the value is
    // 3, which is printed in binary.
    case 2:
      return "Supports separate left and right volume control";
    case 4:
      return "Supports patch caching";
    case 8:
      return "Provides direct support for the midiStreamOut function";
    // Combinations of flags and values without a text of their own end here, so the function
    // returns a line for whatever number it is given.
    default:
      // The digits let the reader pick out the single flags: 3 gives "0000 0011", 5 gives "0000
      // 0101" and 12 gives "0000 1100". The rightmost digit is the flag with the value 1, the
      // fourth from the right the one with the value 8.
      return BinaryByte(support & 0xFF);
  }
}

}  // namespace

void AppendCapsLines(std::vector<std::string>& list, const MidiOutCaps& caps) {
  list.push_back(TableLine(caps.wMid, MMManufacturerName(caps.wMid)));
  list.push_back(TableLine(caps.wPid, MMProductName(caps.wPid)));
  list.push_back(std::to_string((caps.vDriverVersion >> 8) & 0xFF) + "." +
                 std::to_string(caps.vDriverVersion & 0xFF));
  list.push_back(caps.szPname);
  list.push_back(TableLine(caps.wTechnology, DeviceTypeName(caps.wTechnology)));
  list.push_back(std::to_string(caps.wVoices));
  list.push_back(std::to_string(caps.wNotes));
  list.push_back(BinaryByte(caps.wChannelMask & 0xFF));
  list.push_back(SupportLine(caps.dwSupport));
}

// Queries one output port and turns the answer into text through AppendCapsLines. The list grows
// by nine lines whether or not the query succeeds, so a caller that shows them by position needs
// no special case for a failure; the return value is what tells the two apart. The port number is
// not checked here but handed to the platform layer, whose result code is passed on.
uint32_t TMidiEngine::MIDIoutGetCaps(std::vector<std::string>& list, uint32_t port) {
  MidiOutCaps caps;
  // The code is kept in a variable because it is needed twice: to decide whether caps can be used,
  // and as the return value once the lines have been added.
  const uint32_t result = System().OutCaps(port, caps);
  // A failed query shows the lines of empty capabilities, never stale or random data.
  if (result != MMSYSERR_NOERROR) caps = MidiOutCaps{};
  // This has to follow the reset above, since the lines are built from caps at this moment and are
  // not updated afterwards.
  AppendCapsLines(list, caps);
  // The caller gets the code of the query itself, unchanged. Anything but MMSYSERR_NOERROR means
  // that the nine lines just added do not describe the device.
  return result;
}

namespace {
// Tells whether a port should be passed over when a default is chosen among several. The whole
// name is compared, with upper and lower case distinct, so a name that only begins with one of
// these, or has a number added to it, does not count. A name listed here is not barred:
// PreselectOutputPort still returns such a port when it is the only one that opened.
bool IsPoorDefault(const std::string& name) {
  return name == "Microsoft GS Wavetable Synth" || name == "Microsoft GS Wavetable SW Synth" ||
         name == "M-16DX";
}
}  // namespace

// Chooses the output port to start with and returns its index in names, or -1 for no choice. First
// the ports that opened are gathered; a lone one is taken at once, and among several the first
// that is not a poor default wins. For example, with a poor default at 0 and ordinary names at 1
// and 2, of which port 1 did not open, the candidates are 0 and 2 and the result is 2.
int32_t PreselectOutputPort(const std::vector<std::string>& names, const std::vector<bool>& opened) {
  // An empty list gives 0, not -1. The test has to come first, because without it the empty list
  // would leave usable empty too and end in the -1 below. A caller can therefore not take 0 as
  // proof that a port exists.
  if (names.empty()) return 0;
  // Holds indices into names, not positions among the opened ports. The result can thus be used
  // directly as a device number in the order of names, even when ports in between did not open.
  std::vector<size_t> usable;
  // Going upwards keeps usable in ascending order, which is what makes the final search prefer the
  // lowest device number.
  for (size_t i = 0; i < names.size(); ++i) {
    // The bounds test comes first so that opened may be shorter than names; a port without a flag
    // counts as not opened. With three names and the single flag true, only port 0 is usable.
    // Flags beyond the last name are never read.
    if (i < opened.size() && opened[i]) usable.push_back(i);
  }
  // There are ports, but none of them opened. The engine takes -1 in CurrentOut as no port
  // selected and then sends nothing. This return also means that the code below has at least one
  // candidate.
  if (usable.empty()) return -1;
  // One working port is taken whatever its name, as a lone port is.
  if (usable.size() == 1) return static_cast<int32_t>(usable[0]);
  // Two or more ports are left at this point. The first one with an acceptable name is returned,
  // so the order of the devices decides between equally good ones.
  for (size_t i : usable) {
    // The index is sure to lie within names, because usable was filled from a loop over names.
    if (!IsPoorDefault(names[i])) return static_cast<int32_t>(i);
  }
  // Several ports opened and all of them are poor defaults, so none is preferred over the others
  // and the choice stays open. If just one of the same ports had opened, it would have been
  // returned further up. The value is the same as for no opened port, so a caller that must tell
  // the two cases apart has to look at opened itself.
  return -1;
}

}  // namespace zelbrin
