// English names of General MIDI programs, drum kits, drum notes and SysEx manufacturers.
#include "song/MidiNames.h"

#include <array>

namespace zelbrin {

namespace {

// Indexed by the program number as it stands in the MIDI message, counted from 0: program 0 is
// "Acoustic Grand Piano", 56 is "Trumpet" and 127 is "Gunshot". The position is the only link
// between number and name, so an entry added or removed in the middle shifts every name behind it.
// The compiler rejects too many entries but accepts too few: the missing ones would be null
// pointers, from which no std::string may be built.
constexpr std::array<const char*, 128> kProgramNames = {
    "Acoustic Grand Piano",
    "Bright Acoustic Piano",
    "Electric Grand Piano",
    "Honky-Tonk Piano",
    "Electric Piano 1",
    "Electric Piano 2",
    "Harpsichord",
    "Clavinet",
    "Celesta",
    "Glockenspiel",
    "Music Box",
    "Vibraphone",
    "Marimba",
    "Xylophone",
    "Tubular Bells",
    "Dulcimer",
    "Drawbar Organ",
    "Percussive Organ",
    "Rock Organ",
    "Church Organ",
    "Reed Organ",
    "Accordion",
    "Harmonica",
    "Tango Accordion",
    "Acoustic Nylon Guitar",
    "Acoustic Steel Guitar",
    "Electric Jazz Guitar",
    "Electric Clean Guitar",
    "Electric Muted Guitar",
    "Overdriven Guitar",
    "Distortion Guitar",
    "Guitar Harmonics",
    "Acoustic Bass",
    "Electric Bass fingered",
    "Electric Bass picked",
    "Fretless Bass",
    "Slap Bass 1",
    "Slap Bass 2",
    "Synth Bass 1",
    "Synth Bass 2",
    "Violin",
    "Viola",
    "Cello",
    "Contrabass",
    "Tremolo Strings",
    "Pizzicato Strings",
    "Orchestral Harp",
    "Timpani",
    "String Ensemble",
    "String Ensemble slow",
    "Synth Strings 1",
    "Synth Strings 2",
    "Choir Aahs",
    "Voice Oohs",
    "Synth Voice",
    "Orchestral Hit",
    "Trumpet",
    "Trombone",
    "Tuba",
    "Muted Trumpet",
    "French Horn",
    "Brass Section",
    "Synth Brass 1",
    "Synth Brass 2",
    "Soprano Sax",
    "Alto Sax",
    "Tenor Sax",
    "Baritone Sax",
    "Oboe",
    "English Horn",
    "Bassoon",
    "Clarinet",
    "Piccolo",
    "Flute",
    "Recorder",
    "Pan Flute",
    "Blown Bottle",
    "Shakuhachi",
    "Whistle",
    "Ocarina",
    "Square Lead",
    "Sawtooth Lead",
    "Calliope Lead",
    "Chiff Lead",
    "Charang Lead",
    "Solo Voice",
    "Fifth Lead",
    "Bass & Lead",
    "New Age",
    "Warm Pad",
    "Polysynth",
    "Choir Pad",
    "Bowed Pad",
    "Metal Pad",
    "Halo Pad",
    "Sweep Pad",
    "Rain",
    "Soundtrack",
    "Crystal",
    "Atmosphere",
    "Brightness",
    "Goblins",
    "Echoes",
    "Science Fiction",
    "Sitar",
    "Banjo",
    "Shamisen",
    "Koto",
    "Kalimba",
    "Bag Pipes",
    "Fiddle",
    "Shanai",
    "Tinkle Bell",
    "Agogo",
    "Steel Drums",
    "Woodblock",
    "Taiko Drum",
    "Melodic Tom",
    "Synth Drum",
    "Reverse Cymbal",
    "Guitar Fret Noise",
    "Breath Noise",
    "Seashore",
    "Bird Tweet",
    "Telephone Ring",
    "Helicopter",
    "Applause",
    "Gunshot",
};

// Index program div 8; the kits beyond "Sound FX Set" have no name.
constexpr std::array<const char*, 12> kDrumKitNames = {
    "Standard Drums",
    "Room Drums",
    "Power Drums",
    "Electronic Drums",
    "Analog Drums",
    "Jazz Drums",
    "Brush Drums",
    "Orchestra Set",
    "Sound FX Set",
    "",
    "",
    "",
};

// The note of the first entry in kDrumNoteNames. It must change together with the table: a name
// put in front of "High Q" needs a value one lower, or all the notes move by one name.
constexpr uint8_t kFirstDrumNote = 27;
// Entry i names note 27 + i, so the 61 entries reach from note 27 to 27 + 60 = 87. As in the
// program table, a size larger than the list of names would leave null pointers at the end.
constexpr std::array<const char*, 61> kDrumNoteNames = {
    "High Q",
    "Slap",
    "Scratch Push",
    "Scratch Pull",
    "Sticks",
    "Click Noise",
    "Metronome Click",
    "Metronome Bell",
    "Acoustic Bass Drum",
    "Bass Drum 1",
    "Side Stick",
    "Acoustic Snare",
    "Hand Clap",
    "Electric Snare",
    "Low Floor Tom",
    "Closed HiHat",
    "High Floor Tom",
    "Pedal Hihat",
    "Low Tom",
    "Open HiHat",
    "Low Mid Tom",
    "High Mid Tom",
    "Crash Cymbal 1",
    "High Tom",
    "Ride Cymbal 1",
    "Chinese Cymbal",
    "Ride Bell",
    "Tambourine",
    "Splash Cymbal",
    "Cowbell",
    "Crash Cymbal 2",
    "Vibraslap",
    "Ride Cymbal 2",
    "High Bongo",
    "Low Bongo",
    "Mute High Conga",
    "Open High Conga",
    "Low Conga",
    "High Timbale",
    "Low Timbale",
    "High Agogo",
    "Low Agogo",
    "Cabasa",
    "Maracas",
    "Short Whistle",
    "Long Whistle",
    "Short Guiro",
    "Long Guiro",
    "Claves",
    "High Wood Block",
    "Low Wood Block",
    "Mute Cuica",
    "Open Cuica",
    "Mute Triangle",
    "Open Triangle",
    "Shaker",
    "Jingle Bells",
    "Belltree",
    "Castanets",
    "Taiko Drum High",
    "Taiko Drum Low",
};

// One-byte manufacturer IDs 0x01..0x5F; index ID - 1.
constexpr std::array<const char*, 0x5F> kManufacturerNames = {
    "Sequential",                                     // 0x01
    "IDP",                                            // 0x02
    "Voyetra",                                        // 0x03
    "Moog",                                           // 0x04
    "Passport",                                       // 0x05
    "Lexicon",                                        // 0x06
    "Kurzweil",                                       // 0x07
    "Fender",                                         // 0x08
    "Gulbransen",                                     // 0x09
    "AKG",                                            // 0x0A
    "Voyce",                                          // 0x0B
    "Waveframe",                                      // 0x0C
    "ADA",                                            // 0x0D
    "Garfield",                                       // 0x0E
    "Ensoniq",                                        // 0x0F
    "Oberheim",                                       // 0x10
    "Apple",                                          // 0x11
    "GMR",                                            // 0x12
    "Digidesign",                                     // 0x13
    "Palmtree",                                       // 0x14
    "JL Cooper",                                      // 0x15
    "Lowrey",                                         // 0x16
    "Adams-Smith",                                    // 0x17
    "EMU",                                            // 0x18
    "Harmony",                                        // 0x19
    "ART",                                            // 0x1A
    "Baldwin",                                        // 0x1B
    "Eventide",                                       // 0x1C
    "Inventronics",                                   // 0x1D
    "Key Concepts",                                   // 0x1E
    "Clarity",                                        // 0x1F
    "Passac",                                         // 0x20
    "Proel Labs (SIEL)",                              // 0x21
    "Synthaxe",                                       // 0x22
    "Stepp",                                          // 0x23
    "Hohner",                                         // 0x24
    "Twister",                                        // 0x25
    "Solton",                                         // 0x26
    "Jellinghaus",                                    // 0x27
    "Southworth",                                     // 0x28
    "PPG",                                            // 0x29
    "JEN",                                            // 0x2A
    "SSL",                                            // 0x2B
    "Audiostruven",                                   // 0x2C
    "Neve",                                           // 0x2D
    "Soundtracs Ltd.",                                // 0x2E
    "Elka",                                           // 0x2F
    "Dynacord",                                       // 0x30
    "Viscount International Spa",                     // 0x31
    "Drawmer",                                        // 0x32
    "Clavia Digital",                                 // 0x33
    "Audioarchitect",                                 // 0x34
    "Generalmusic",                                   // 0x35
    "Cheetah Marketing",                              // 0x36
    "C.T.M.",                                         // 0x37
    "Simmons UK",                                     // 0x38
    "Soundcraft",                                     // 0x39
    "Steinberg Media Technologies AG",                // 0x3A
    "Wersi Gmbh",                                     // 0x3B
    "AVAB Niethammer AB",                             // 0x3C
    "Digigram",                                       // 0x3D
    "Waldorf Electronics GmbH",                       // 0x3E
    "Quasimidi",                                      // 0x3F
    "Kawai Musical Instruments MFG. CO. Ltd",         // 0x40
    "Roland Corporation",                             // 0x41
    "Korg Inc.",                                      // 0x42
    "Yamaha Corporation",                             // 0x43
    "Casio Computer Co. Ltd",                         // 0x44
    "",                                               // 0x45
    "Kamiya Studio Co. Ltd",                          // 0x46
    "Akai Electric Co. Ltd.",                         // 0x47
    "Victor Company of Japan, Ltd.",                  // 0x48
    "Mesosha",                                        // 0x49
    "Hoshino",                                        // 0x4A
    "Fujitsu Limited",                                // 0x4B
    "Sony Corporation",                               // 0x4C
    "Nisshin",                                        // 0x4D
    "Teac Corporation",                               // 0x4E
    "",                                               // 0x4F
    "Matsushita Electric Industrial Co. , Ltd",       // 0x50
    "Fostex Corporation",                             // 0x51
    "Zoom Corporation",                               // 0x52
    "Midori",                                         // 0x53
    "Matsushita Communication Industrial Co., Ltd.",  // 0x54
    "Suzuki Musical Instruments MFG. Co., Ltd.",      // 0x55
    "Fuji Sound Corporation Ltd.",                    // 0x56
    "Acoustic Technical Laboratory, Inc.",            // 0x57
    "",                                               // 0x58
    "Faith, Inc.",                                    // 0x59
    "Internet Corporation",                           // 0x5A
    "",                                               // 0x5B
    "Seekers Co. Ltd.",                               // 0x5C
    "",                                               // 0x5D
    "",                                               // 0x5E
    "SD Card Association",                            // 0x5F
};

}  // namespace

// Takes the number counted from 0; a caller that holds the 1-based number of a printed program
// list has to subtract 1 first.
std::string GMProgramName(uint8_t program) {
  // A MIDI data byte ends at 127, but the uint8_t parameter can hold up to 255. The size test
  // turns 128..255 into an empty text instead of a read behind the table.
  return program < kProgramNames.size() ? kProgramNames[program] : std::string();
}

// Eight neighbouring programs share one kit name, so a program between two multiples of eight
// still gets a name: 8 to 15 all give "Room Drums".
std::string DrumKitName(uint8_t program) {
  // Integer division drops the remainder: program 7 gives kit 0, program 8 gives kit 1 and program
  // 23 gives kit 2, "Power Drums".
  const size_t kit = program / 8;
  // Two ways lead to an empty text: the last three table entries, reached by programs 72..95, are
  // empty themselves, and from program 96 on the index is 12 or more and fails the size test. A
  // caller cannot tell the two apart.
  return kit < kDrumKitNames.size() ? kDrumKitNames[kit] : std::string();
}

// Turns the note into a table index by taking off the first note, then checks both ends of the
// range before the table is read. Note 38 gives index 11, "Acoustic Snare".
std::string DrumNoteName(uint8_t note) {
  // The subtraction is done in int and its result converted to size_t, so a note below 27 does not
  // stay negative: note 26 gives -1, which becomes the largest size_t value. The index must not be
  // used before the range test in the next statement.
  const size_t index = note - kFirstDrumNote;
  // The first test rejects notes below 27 and the second those above 87: note 87 has index 60 and
  // is the last with a name, while note 88 has index 61, equal to the table size, and gives an
  // empty text.
  return note >= kFirstDrumNote && index < kDrumNoteNames.size() ? kDrumNoteNames[index] : std::string();
}

// The tests run from the special ID 0 through the table to the single ID above it. The result is a
// display text in each case, and it may be empty, so it does not serve as a sign of whether the
// manufacturer is known.
std::string SysExManufacturerName(uint32_t firstFourBytes) {
  // With the bytes packed little-endian, the first message byte is in bits 0..7 and the ID behind
  // it in bits 8..15. A message starting F0 43 10 4C arrives as 0x4C1043F0; shifted right by 8 and
  // masked, it leaves 0x43.
  const uint8_t id = (firstFourBytes >> 8) & 0xFF;
  // In MIDI, a 0 here announces an ID of three bytes, which the one-byte table cannot name. This
  // test must stay ahead of the table lookup, where ID 0 would give the index -1.
  if (id == 0x00) return "3-Byte-Manufacturer - not jet implemented";
  // The table starts at ID 1, hence the - 1: ID 0x43 reads index 0x42, "Yamaha Corporation". The
  // bound is inclusive for the same reason, as the last ID, 0x5F, equals the table size of 95. IDs
  // with an empty entry, such as 0x45, return an empty text here and do not reach the "unknown
  // event" below.
  if (id <= kManufacturerNames.size()) return kManufacturerNames[id - 1];
  // 0x7E lies above the table's last ID, so the lookup before has not caught it. Only the ID byte
  // is compared; the bytes behind it have no influence on the text.
  if (id == 0x7E) return "Turn General Midi System On";
  // Left for the IDs 0x60..0x7D and for everything from 0x7F up.
  return "unknown event";
}

}  // namespace zelbrin
