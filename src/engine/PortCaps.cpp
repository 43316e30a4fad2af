// The nine capability lines of an output port.
#include "engine/PortCaps.h"

#include <string>
#include <vector>

#include "engine/MidiEngine.h"

namespace zelbrin {

namespace {

// Registered multimedia manufacturer identifiers 1..266 (entries 122..124 are unassigned).
const char* const kMMManufacturerNames[266] = {"Microsoft Corporation",
                                               "Creative Labs, Inc.",
                                               "Media Vision, Inc.",
                                               "Fujitsu Corp.",
                                               "PRAGMATRAX Software",
                                               "Cyrix Corporation",
                                               "Philips Speech Processing",
                                               "NetXL, Inc.",
                                               "ZyXEL Communications, Inc.",
                                               "BeCubed Software Inc.",
                                               "Aardvark Computer Systems, Inc.",
                                               "Bin Tec Communications GmbH",
                                               "Hewlett-Packard Company",
                                               "Aculab plc",
                                               "Faith,Inc.",
                                               "Mitel Corporation",
                                               "Quantum3D, Inc.",
                                               "Siemens-Nixdorf",
                                               "E-mu Systems, Inc.",
                                               "Artisoft, Inc.",
                                               "Turtle Beach, Inc.",
                                               "IBM Corporation",
                                               "Vocaltec Ltd.",
                                               "Roland MM_ROLAND",
                                               "DSP Solutions, Inc.",
                                               "NEC MM_NEC",
                                               "ATI Technologies Inc.",
                                               "Wang Laboratories, Inc.",
                                               "Tandy Corporation",
                                               "Voyetra",
                                               "Antex Electronics Corporation",
                                               "ICL Personal Systems",
                                               "Intel Corporation",
                                               "Advanced Gravis",
                                               "Video Associates Labs, Inc.",
                                               "InterActive Inc.",
                                               "Yamaha Corporation of America",
                                               "Everex Systems, Inc.",
                                               "Echo Speech Corporation",
                                               "Sierra Semiconductor Corp",
                                               "Computer Aided Technologies",
                                               "APPS Software International",
                                               "DSP Group, Inc.",
                                               "microEngineering Labs",
                                               "Computer Friends, Inc.",
                                               "ESS Technology",
                                               "Audio, Inc.",
                                               "Motorola, Inc.",
                                               "Canopus, co., Ltd.",
                                               "Seiko Epson Corporation",
                                               "Truevision",
                                               "Aztech Labs, Inc.",
                                               "Videologic",
                                               "SCALACS",
                                               "Korg Inc.",
                                               "Audio Processing Technology",
                                               "Integrated Circuit Systems, Inc.",
                                               "Iterated Systems, Inc.",
                                               "Metheus",
                                               "Logitech, Inc.",
                                               "Winnov, Inc.",
                                               "NCR Corporation",
                                               "EXAN",
                                               "AST Research Inc.",
                                               "Willow Pond Corporation",
                                               "Sonic Foundry",
                                               "Vitec Multimedia",
                                               "MOSCOM Corporation",
                                               "Silicon Soft, Inc.",
                                               "TerraTec Electronic GmbH",
                                               "MediaSonic Ltd.",
                                               "SANYO Electric Co., Ltd.",
                                               "Supermac",
                                               "Audio Processing Technology",
                                               "NOGATECH Ltd.",
                                               "Speech Compression",
                                               "Ahead, Inc.",
                                               "Dolby Laboratories",
                                               "OKI",
                                               "AuraVision Corporation",
                                               "Ing C. Olivetti & C., S.p.A.",
                                               "I/O Magic Corporation",
                                               "Matsushita Electric Industrial Co., Ltd.",
                                               "Control Resources Limited",
                                               "Xebec Multimedia Solutions Limited",
                                               "New Media Corporation",
                                               "Natural MicroSystems",
                                               "Lyrrus Inc.",
                                               "Compusic",
                                               "OPTi Computers Inc.",
                                               "Adlib Accessories Inc.",
                                               "Compaq Computer Corp.",
                                               "Dialogic Corporation",
                                               "InSoft, Inc.",
                                               "M.P. Technologies, Inc.",
                                               "Weitek",
                                               "Lernout & Hauspie",
                                               "Quanta Computer Inc.",
                                               "Apple Computer, Inc.",
                                               "Digital Equipment Corporation",
                                               "Mark of the Unicorn",
                                               "Workbit Corporation",
                                               "Ositech Communications Inc.",
                                               "miro Computer Products AG",
                                               "Cirrus Logic",
                                               "ISOLUTION  B.V.",
                                               "Horizons Technology, Inc.",
                                               "Computer Concepts Ltd.",
                                               "Voice Technologies Group, Inc.",
                                               "Radius",
                                               "Rockwell International",
                                               "Co. XYZ for testing",
                                               "Opcode Systems",
                                               "Voxware Inc.",
                                               "Northern Telecom Limited",
                                               "APICOM",
                                               "Grande Software",
                                               "ADDX",
                                               "Wildcat Canyon Software",
                                               "Rhetorex Inc.",
                                               "Brooktree Corporation",
                                               "",
                                               "",
                                               "",
                                               "ENSONIQ Corporation",
                                               "FAST Multimedia AG",
                                               "NVidia Corporation",
                                               "OKSORI Co., Ltd.",
                                               "DiAcoustics, Inc.",
                                               "Gulbransen, Inc.",
                                               "Kay Elemetrics, Inc.",
                                               "Crystal Semiconductor Corporation",
                                               "Splash Studios",
                                               "Quarterdeck Corporation",
                                               "TDK Corporation",
                                               "Digital Audio Labs, Inc.",
                                               "Seer Systems, Inc.",
                                               "PictureTel Corporation",
                                               "AT&T Microelectronics",
                                               "Osprey Technologies, Inc.",
                                               "Mediatrix Peripherals",
                                               "SounDesignS M.C.S. Ltd.",
                                               "A.L. Digital Ltd.",
                                               "Spectrum Signal Processing, Inc.",
                                               "Electronic Courseware Systems, Inc.",
                                               "AMD",
                                               "Core Dynamics",
                                               "CANAM Computers",
                                               "Softsound, Ltd.",
                                               "Norris Communications, Inc.",
                                               "Danka Data Devices",
                                               "EuPhonics",
                                               "Precept Software, Inc.",
                                               "Crystal Net Corporation",
                                               "Chromatic Research, Inc.",
                                               "Voice Information Systems, Inc.",
                                               "Vienna Systems",
                                               "Connectix Corporation",
                                               "Gadget Labs LLC",
                                               "Frontier Design Group LLC",
                                               "Viona Development GmbH",
                                               "Casio Computer Co., LTD",
                                               "Diamond Multimedia",
                                               "S3",
                                               "D-Vision Systems, Inc.",
                                               "Netscape Communications",
                                               "Soundspace Audio",
                                               "VanKoevering Company",
                                               "Q-Team",
                                               "Zefiro Acoustics",
                                               "Studer Professional Audio AG",
                                               "Fraunhofer IIS",
                                               "Quicknet Technologies",
                                               "Alaris, Inc.",
                                               "SIC Resource Inc.",
                                               "NeoMagic Corporation",
                                               "Merging Technologies S.A.",
                                               "Xirlink, Inc.",
                                               "Colorgraph (UK) Ltd",
                                               "Oak Technology, Inc.",
                                               "Aureal Semiconductor",
                                               "Vivo Software",
                                               "Sharp",
                                               "Lucent Technologies",
                                               "AT&T Labs, Inc.",
                                               "Sun Communications, Inc.",
                                               "Sorenson Vision",
                                               "InVision Interactive",
                                               "Deutsche Telekom Berkom GmbH",
                                               "Marian GbR Leipzig",
                                               "Digital Processing Systems, Inc.",
                                               "BCB Holdings Inc.",
                                               "Motion Pixels",
                                               "QDesign Corporation",
                                               "Nokia Mobile Phones",
                                               "DataFusion Systems (Pty) (Ltd)",
                                               "The Duck Corporation",
                                               "Future Technology Resources Pty Ltd",
                                               "BERCOS GmbH",
                                               "OnLive! Technologies, Inc.",
                                               "Siemens Business Communications Systems",
                                               "TeraLogic, Inc.",
                                               "PhoNet Communications Ltd.",
                                               "Winbond Electronics Corp",
                                               "Virtual Music, Inc.",
                                               "e-Net, Inc.",
                                               "Guillemot International",
                                               "Emagic Soft- und Hardware GmbH",
                                               "MWM Acoustics LLC",
                                               "Pacific Research and Engineering Corporation",
                                               "Sipro Lab Telecom Inc.",
                                               "Lynx Studio Technology, Inc.",
                                               "Spectrum Productions",
                                               "Dictaphone Corporation",
                                               "QUALCOMM, Inc.",
                                               "Ring Zero Systems, Inc",
                                               "AudioScience Inc.",
                                               "Pinnacle Systems, Inc.",
                                               "EES Technik für Musik GmbH",
                                               "haftmann#software",
                                               "Lucid Technology, Symetrix Inc.",
                                               "Headspace, Inc",
                                               "UNISYS CORPORATION",
                                               "Luminositi, Inc.",
                                               "ACTIVE VOICE CORPORATION",
                                               "Digital Theater Systems, Inc.",
                                               "DIGIGRAM",
                                               "Softlab-Nsk",
                                               "ForteMedia, Inc",
                                               "Sonorus, Inc.",
                                               "Array Microsystems, Inc.",
                                               "Data Translation, Inc.",
                                               "I-link Worldwide",
                                               "Selsius Systems Inc.",
                                               "AdMOS Technology, Inc.",
                                               "Lexicon Inc.",
                                               "Silicon Graphics Inc.",
                                               "Interactive Product Inc.",
                                               "IC Ensemble, Inc.",
                                               "ViewQuest Technologies Inc.",
                                               "eTEK Labs Inc.",
                                               "Consistent Software",
                                               "Alesis Studio Electronics",
                                               "INTERNET Corporation",
                                               "Sony Corporation",
                                               "Hyperactive Audio Systems, Inc.",
                                               "UHER informatic GmbH",
                                               "Sydec NV",
                                               "Flexion Systems Ltd.",
                                               "Via Technologies, Inc.",
                                               "Micronas Semiconductors, Inc.",
                                               "Analog Devices, Inc.",
                                               "Hewlett Packard Company",
                                               "Matrox",
                                               "Quick Audio, GbR",
                                               "You/Com Audiocommunicatie BV",
                                               "Richmond Sound Design Ltd.",
                                               "I-O Data Device, Inc.",
                                               "ICCC A/S",
                                               "3COM Corporation",
                                               "Malden Electronics Ltd.",
                                               "3Dfx Interactive, Inc.",
                                               "Mindmaker, Inc.",
                                               "Telekol Corp.",
                                               "ST Microelectronics",
                                               "Algo Vision Systems GmbH"};

// Registered product identifiers 1..105 of manufacturer 1, consulted by wPid alone.
const char* const kMMProductNames[105] = {"Midi Mapper",
                                          "Wave Mapper ",
                                          "Sound Blaster MIDI output port",
                                          "Sound Blaster MIDI input port",
                                          "Sound Blaster internal synth",
                                          "Sound Blaster waveform output",
                                          "Sound Blaster waveform input",
                                          "",
                                          "Ad Lib compatible synthesizer",
                                          "MPU 401 compatible MIDI output port",
                                          "MPU 401 compatible MIDI input port",
                                          "Joystick adapter",
                                          "PC speaker waveform output",
                                          "MS Audio Board waveform input",
                                          "MS Audio Board waveform output",
                                          "MS Audio Board  Stereo FM synth",
                                          "MS Audio Board Mixer Driver",
                                          "MS OEM Audio Board waveform input",
                                          "MS OEM Audio Board waveform output",
                                          "MS OEM Audio Board Stereo FM Synth",
                                          "MS Audio Board Aux. Port",
                                          "MS OEM Audio Aux Port",
                                          "MS Vanilla driver waveform input",
                                          "MS Vanilla driver wavefrom output",
                                          "MS Vanilla driver MIDI in",
                                          "MS Vanilla driver MIDI  external out",
                                          "MS Vanilla driver MIDI synthesizer",
                                          "MS Vanilla driver aux (line in)",
                                          "MS Vanilla driver aux (mic)",
                                          "MS Vanilla driver aux (CD)",
                                          "MS OEM Audio Board Mixer Driver",
                                          "MS Audio Compression Manager",
                                          "MS ADPCM Codec",
                                          "IMA ADPCM Codec",
                                          "MS Filter",
                                          "GSM 610 codec",
                                          "G.711 codec",
                                          "PCM converter",
                                          "Sound Blaster 16 waveform input",
                                          "Sound Blaster 16  waveform output",
                                          "Sound Blaster 16 midi-in",
                                          "Sound Blaster 16 midi out",
                                          "Sound Blaster 16 FM Synthesis",
                                          "Sound Blaster 16 aux (line in)",
                                          "Sound Blaster 16 aux (CD)",
                                          "Sound Blaster 16 mixer device",
                                          "Sound Blaster Pro waveform input",
                                          "Sound Blaster Pro waveform output",
                                          "Sound Blaster Pro midi in",
                                          "Sound Blaster Pro midi out",
                                          "Sound Blaster Pro FM synthesis",
                                          "Sound Blaster Pro aux (line in )",
                                          "Sound Blaster Pro aux (CD)",
                                          "Sound Blaster Pro mixer",
                                          "WSS NT wave in",
                                          "WSS NT wave out",
                                          "WSS NT FM synth",
                                          "WSS NT mixer",
                                          "WSS NT aux",
                                          "Sound Blaster 16 waveform input",
                                          "Sound Blaster 16  waveform output",
                                          "Sound Blaster 16 midi-in",
                                          "Sound Blaster 16 midi out",
                                          "Sound Blaster 16 FM Synthesis",
                                          "Sound Blaster 16 aux (line in)",
                                          "Sound Blaster 16 aux (CD)",
                                          "Sound Blaster 16 mixer device",
                                          "Sound Blaster Pro waveform input",
                                          "Sound Blaster Pro waveform output",
                                          "Sound Blaster Pro midi in",
                                          "Sound Blaster Pro midi out",
                                          "Sound Blaster Pro FM synthesis",
                                          "Sound Blaster Pro aux (line in )",
                                          "Sound Blaster Pro aux (CD)",
                                          "Sound Blaster Pro mixer",
                                          "Yamaha OPL2/OPL3 compatible FM synthesis",
                                          "",
                                          "",
                                          "",
                                          "Voice Modem Serial Line Wave Input",
                                          "Voice Modem Serial Line Wave Output",
                                          "Voice Modem Serial Handset Wave Input",
                                          "Voice Modem Serial Handset Wave Output",
                                          "Voice Modem Wrapper Line Wave Input",
                                          "Voice Modem Wrapper Line Wave Output",
                                          "Voice Modem Wrapper Handset Wave Input",
                                          "Voice Modem Wrapper Handset Wave Output",
                                          "Voice Modem Wrapper Mixer",
                                          "Voice Modem Game Compatible Wave Device",
                                          "Voice Modem Game Compatible Wave Device",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "",
                                          "Generic id for WDM Audio drivers",
                                          "Generic id for WDM Audio drivers",
                                          "Generic id for WDM Audio drivers",
                                          "Generic id for WDM Audio drivers",
                                          "Generic id for WDM Audio drivers",
                                          "Generic id for WDM Audio drivers"};

// TableLine reads this table counting from 1, so wTechnology 1 gives the first text, 4 gives "FM
// synthesizer" and 7 the last one. The order is therefore part of the meaning: a new text goes at
// the end, because one put in between would shift the text of every number after it. The length 7
// is passed by hand in AppendCapsLines and must be changed together with this one.
const char* const kDeviceTypeNames[7] = {"MIDI hardware port",      "Synthesizer",
                                         "Square wave synthesizer", "FM synthesizer",
                                         "Microsoft MIDI mapper",   "Hardware wavetable synthesizer",
                                         "Software synthesizer"};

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

// Turns an identifier that counts from 1 into the line shown for it. There are three cases in a
// fixed order: 0 has a return of its own, 1 to size are looked up, and anything larger is shown as
// a number. The function cannot see how long the table is, so size must be the true number of
// entries; a larger one would let the lookup read past the end.
std::string TableLine(uint32_t index, const char* const* table, uint32_t size) {
  // 0 must be dealt with before the range test below, because it would pass that test: 0 <= size
  // holds, and index - 1 on an unsigned 0 wraps round to 4294967295, far outside the table.
  if (index == 0) return "";
  // The first entry belongs to identifier 1, hence the - 1. With a size of 7, index 7 reads
  // table[6], the last entry, and index 8 no longer gets here. The C string is copied into the
  // returned std::string, so the caller holds no pointer into the table.
  if (index <= size) return table[index - 1];
  // An identifier past the end of the table is still shown, as its decimal number, so the reader
  // can look it up elsewhere. With a size of 7, index 8 gives "8"; with a size of 266, index 300
  // gives "300".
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

// Adds exactly nine strings, one for each push_back, whatever caps holds. The lines carry no
// labels, so a reader of the list can tell them apart only by position; adding, dropping or
// swapping one changes the meaning of those after it. The list is not cleared first: with two
// entries already in it, the manufacturer line lands at index 2 and the support line at index 10.
void AppendCapsLines(std::vector<std::string>& list, const MidiOutCaps& caps) {
  // The 266 is the declared length of the table and has to follow it when names are added.
  // Identifiers from 267 on appear as numbers, such as "300".
  list.push_back(TableLine(caps.wMid, kMMManufacturerNames, 266));
  // The size 105 is tied to the product table in the same way as 266 is to the manufacturer table.
  // A wPid of 106 or more is printed as its number.
  list.push_back(TableLine(caps.wPid, kMMProductNames, 105));
  // The version is packed into two bytes, the major number in the high one and the minor number in
  // the low one: 0x0501 becomes "5.1". Both are printed in decimal and without padding, so 0x010A
  // becomes "1.10" and not "1.0A" or "1.010". Each part is masked to eight bits, so neither can
  // exceed 255.
  list.push_back(std::to_string((caps.vDriverVersion >> 8) & 0xFF) + "." +
                 std::to_string(caps.vDriverVersion & 0xFF));
  // The name goes in as caps holds it, with no table and no formatting between.
  list.push_back(caps.szPname);
  // Device types run from 1 to 7 here, so a type added by a newer system would be shown as its
  // number, for example "8", until the table gets a text for it.
  list.push_back(TableLine(caps.wTechnology, kDeviceTypeNames, 7));
  // The voice and note counts are plain decimal numbers. A count of 0 is shown as "0" and not left
  // out, because the number of lines has to stay at nine.
  list.push_back(std::to_string(caps.wVoices));
  list.push_back(std::to_string(caps.wNotes));
  list.push_back(BinaryByte(caps.wChannelMask & 0xFF));
  // The value is passed on unmasked because SupportLine compares all of it. If it were cut to a
  // byte here, 0x101 would turn into 1 and be described as volume control alone.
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

// This form is for callers that do not know which ports opened. It treats every port as working,
// so it returns -1 only if there are two or more names and all of them are poor defaults.
int32_t PreselectOutputPort(const std::vector<std::string>& names) {
  // The flags are made as long as the name list, so that no name is dropped by the bounds test in
  // the other overload. A single name thus gives 0 whatever it is, and an empty list gives 0 as
  // well.
  return PreselectOutputPort(names, std::vector<bool>(names.size(), true));
}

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
