// Writes the example songs in examples/: "Alle meine Entchen" (a German folk song in the public
// domain) as a format-1 karaoke file and as a format-0 file with bass and drums.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/SmfBuilder.h"

namespace {

using zelbrin::test::Bytes;
using zelbrin::test::SmfBuilder;
using zelbrin::test::TrackBuilder;
using zelbrin::test::Vlq;

constexpr uint16_t kDivision = 480;
constexpr uint32_t kQuarter = kDivision;
constexpr uint32_t kBar = 4 * kQuarter;
// One bar of hi-hat count-in: the karaoke tags at tick 0 stay ahead of the first syllable.
constexpr uint32_t kLeadIn = kBar;
constexpr uint32_t kTempo = 600000;  // 100 beats per minute: a children's song
constexpr uint8_t kMelodyChannel = 0;
constexpr uint8_t kBassChannel = 1;
constexpr uint8_t kDrumChannel = 9;

struct Note {
  uint8_t pitch;
  uint32_t length;
  const char* syllable;  // karaoke form: "\" opens a paragraph, "/" a line; Windows-1252 bytes
};

// C D E F G G, A A A A G, A A A A G, F F F F E E, D D D D C in 4/4.
const std::vector<Note>& Melody() {
  static const std::vector<Note> notes = {
      {60, kQuarter, "\\Al"},      {62, kQuarter, "le "},         {64, kQuarter, "mei"},
      {65, kQuarter, "ne "},       {67, 2 * kQuarter, "Ent"},     {67, 2 * kQuarter, "chen "},
      {69, kQuarter, "/schwim"},   {69, kQuarter, "men "},        {69, kQuarter, "auf "},
      {69, kQuarter, "dem "},      {67, kBar, "See, "},           {69, kQuarter, "/schwim"},
      {69, kQuarter, "men "},      {69, kQuarter, "auf "},        {69, kQuarter, "dem "},
      {67, kBar, "See, "},         {65, kQuarter, "\\K\xF6pf"},   {65, kQuarter, "chen "},
      {65, kQuarter, "in "},       {65, kQuarter, "das "},        {64, 2 * kQuarter, "Was"},
      {64, 2 * kQuarter, "ser, "}, {62, kQuarter, "/Schw\xE4nz"}, {62, kQuarter, "chen "},
      {62, kQuarter, "in "},       {62, kQuarter, "die "},        {60, kBar, "H\xF6h."},
  };
  return notes;
}

// Root of the chord under each of the ten bars: C C F C F C G C G C.
constexpr uint8_t kBassRoots[] = {36, 36, 41, 36, 41, 36, 43, 36, 43, 36};
constexpr int kBars = sizeof kBassRoots;

// One event of a track before the deltas are known: its tick, a rank that orders events on the
// same tick (note-offs first, so that a repeated note is released before it sounds again), and
// its bytes after the delta.
struct Timed {
  uint32_t tick;
  int rank;
  Bytes bytes;
};

enum Rank { kOff = 0, kSetup = 1, kText = 2, kOn = 3 };

Bytes MetaBytes(uint8_t type, const Bytes& payload) {
  Bytes out{0xFF, type};
  const Bytes length = Vlq(static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

Bytes MetaText(uint8_t type, const std::string& text) {
  return MetaBytes(type, Bytes(text.begin(), text.end()));
}

void AddNote(std::vector<Timed>& events, uint32_t tick, uint32_t length, uint8_t channel, uint8_t pitch,
             uint8_t velocity) {
  events.push_back({tick, kOn, {static_cast<uint8_t>(0x90 | channel), pitch, velocity}});
  // A note-on with velocity 0 ends the note, so the whole track runs on one status byte.
  events.push_back({tick + length - 10, kOff, {static_cast<uint8_t>(0x90 | channel), pitch, 0}});
}

void AddMelody(std::vector<Timed>& events) {
  events.push_back({0, kSetup, {static_cast<uint8_t>(0xC0 | kMelodyChannel), 73}});  // flute
  uint32_t tick = kLeadIn;
  for (const Note& note : Melody()) {
    AddNote(events, tick, note.length, kMelodyChannel, note.pitch, 96);
    tick += note.length;
  }
}

void AddBass(std::vector<Timed>& events) {
  events.push_back({0, kSetup, {static_cast<uint8_t>(0xC0 | kBassChannel), 32}});  // acoustic bass
  for (int bar = 0; bar < kBars; ++bar) {
    const uint32_t start = kLeadIn + static_cast<uint32_t>(bar) * kBar;
    const uint8_t root = kBassRoots[bar];
    if (bar == kBars - 1) {
      AddNote(events, start, kBar, kBassChannel, root, 80);
    } else {
      AddNote(events, start, 2 * kQuarter, kBassChannel, root, 80);
      AddNote(events, start + 2 * kQuarter, 2 * kQuarter, kBassChannel, static_cast<uint8_t>(root + 7), 72);
    }
  }
}

void AddDrums(std::vector<Timed>& events) {
  constexpr uint8_t kKick = 36, kSnare = 38, kHiHat = 42, kCrash = 49;
  for (uint32_t beat = 0; beat < 4; ++beat)
    AddNote(events, beat * kQuarter, kQuarter / 2, kDrumChannel, kHiHat, 70);
  for (int bar = 0; bar < kBars; ++bar) {
    const uint32_t start = kLeadIn + static_cast<uint32_t>(bar) * kBar;
    if (bar == kBars - 1) {
      AddNote(events, start, kQuarter, kDrumChannel, kKick, 100);
      AddNote(events, start, kQuarter, kDrumChannel, kCrash, 90);
      continue;
    }
    for (uint32_t beat = 0; beat < 4; ++beat) {
      const uint32_t tick = start + beat * kQuarter;
      AddNote(events, tick, kQuarter / 2, kDrumChannel, beat % 2 == 0 ? kKick : kSnare, beat == 0 ? 100 : 80);
      AddNote(events, tick, kQuarter / 2, kDrumChannel, kHiHat, 60);
    }
  }
}

// Plain lyric events for the format-0 file: a line starts with a carriage return, and the
// karaoke marks are dropped.
void AddLyrics(std::vector<Timed>& events) {
  uint32_t tick = kLeadIn;
  for (const Note& note : Melody()) {
    std::string text = note.syllable;
    if (text[0] == '\\' || text[0] == '/') text = (tick == kLeadIn ? "" : "\r") + text.substr(1);
    events.push_back({tick, kText, MetaText(0x05, text)});
    tick += note.length;
  }
}

TrackBuilder Assemble(std::vector<Timed> events, const std::string& name) {
  std::stable_sort(events.begin(), events.end(), [](const Timed& a, const Timed& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.rank < b.rank;
  });
  TrackBuilder track;
  track.TrackName(0, name);
  uint32_t last = 0;
  for (const Timed& event : events) {
    track.Raw(Vlq(event.tick - last)).Raw(event.bytes);
    last = event.tick;
  }
  track.EndOfTrack(kQuarter);
  return track;
}

std::vector<Timed> Conductor() {
  return {
      {0, kSetup, MetaText(0x02, "Volkslied, gemeinfrei")},
      {0, kSetup, MetaBytes(0x58, {4, 2, 24, 8})},
      {0, kSetup,
       MetaBytes(0x51, {static_cast<uint8_t>(kTempo >> 16), static_cast<uint8_t>(kTempo >> 8),
                        static_cast<uint8_t>(kTempo)})},
  };
}

Bytes KaraokeFile() {
  std::vector<Timed> words;
  for (const char* tag : {"@KMIDI KARAOKE FILE", "@V0100", "@LGER", "@TAlle meine Entchen", "@TVolkslied"})
    words.push_back({0, kSetup, MetaText(0x01, tag)});
  uint32_t tick = kLeadIn;
  for (const Note& note : Melody()) {
    words.push_back({tick, kText, MetaText(0x01, note.syllable)});
    tick += note.length;
  }
  std::vector<Timed> melody, bass, drums;
  AddMelody(melody);
  AddBass(bass);
  drums.push_back({0, kSetup, MetaText(0x04, "Standard Drums")});
  AddDrums(drums);
  return SmfBuilder(1, kDivision)
      .AddTrack(Assemble(Conductor(), "Alle meine Entchen"))
      .AddTrack(Assemble(words, "Words"))
      .AddTrack(Assemble(melody, "Melodie"))
      .AddTrack(Assemble(bass, "Bass"))
      .AddTrack(Assemble(drums, "Schlagzeug"))
      .Build();
}

Bytes FormatZeroFile() {
  std::vector<Timed> events = Conductor();
  AddLyrics(events);
  AddMelody(events);
  AddBass(events);
  AddDrums(events);
  return SmfBuilder(0, kDivision).AddTrack(Assemble(events, "Alle meine Entchen")).Build();
}

bool Write(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s (%zu bytes)\n", path.c_str(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "examples";
  const bool ok = Write(folder + "/alle-meine-entchen.kar", KaraokeFile()) &&
                  Write(folder + "/entchen-format0.mid", FormatZeroFile());
  return ok ? 0 : 1;
}
