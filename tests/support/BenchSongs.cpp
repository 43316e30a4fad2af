/*
 * Builds Standard MIDI File images and playlist paths from fixed formulas, so equal arguments give
 * equal output. The large song is assembled track by track: each event stream is encoded by hand
 * as delta, optional status and data bytes, then handed to the builders raw. The small stress file
 * is built once in memory and written out many times under a temporary folder.
 */
#include "support/BenchSongs.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace zelbrin::test {

namespace {

constexpr uint32_t kTempoChangesAt1x = 2000;
constexpr uint32_t kNotesPerText = 1000;

void PutVlq(Bytes& out, uint32_t value) {
  const Bytes vlq = Vlq(value);
  out.insert(out.end(), vlq.begin(), vlq.end());
}

void PutMeta(Bytes& out, uint32_t delta, uint8_t type, const Bytes& payload) {
  PutVlq(out, delta);
  out.push_back(0xFF);
  out.push_back(type);
  PutVlq(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

// One track; the tempo changes are spread evenly over its notes.
Bytes TrackBody(int track, uint32_t notes, uint32_t tempoChanges) {
  Bytes body;
  body.reserve(notes * 4);
  const auto channel = static_cast<uint8_t>((track - 1) & 0x0F);
  const std::string name = "Spur " + std::to_string(track);
  PutMeta(body, 0, 0x03, Bytes(name.begin(), name.end()));
  // Zero turns tempo events off, both when none are wanted and when there are more changes than
  // notes, and guards the modulo below. With 25000 notes and 2000 changes the step is 12, so the
  // last change falls at note 23988 and the count check stops any more.
  const uint32_t notesPerTempo = tempoChanges ? notes / tempoChanges : 0;
  uint32_t pending = 0;  // delta not yet written
  bool statusDue = true;
  for (uint32_t i = 0; i < notes; ++i) {
    if (notesPerTempo != 0 && i % notesPerTempo == 0 && i / notesPerTempo < tempoChanges) {
      const uint32_t tempo = 400000 + (i / notesPerTempo % 50) * 4000;
      PutMeta(
          body, pending, 0x51,
          {static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
      pending = 0;
      statusDue = true;  // a strict reader drops running status after a meta event
    }
    if (i % kNotesPerText == 0) {
      const std::string text = "Abschnitt " + std::to_string(i / kNotesPerText);
      PutMeta(body, pending, 0x01, Bytes(text.begin(), text.end()));
      pending = 0;
      statusDue = true;
    }
    const bool on = i % 2 == 0;
    PutVlq(body, pending + (on ? 120 : 240));
    pending = 0;
    if (statusDue) body.push_back(static_cast<uint8_t>(0x90 | channel));
    statusDue = false;
    // Halving i gives a note-on and the note-off after it the same key, within 36 to 95.
    body.push_back(static_cast<uint8_t>(36 + (i / 2 + track * 7) % 60));
    // Velocity 0 makes a note-on act as a note-off, so running status holds across the pair.
    body.push_back(on ? static_cast<uint8_t>(64 + i % 40) : 0);
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return body;
}

// A small file whose reading logs three lines: two unknown meta events and a stray data byte.
Bytes StressBenchFile() {
  TrackBuilder track;
  track.TrackName(0, "Klein")
      .Meta(0, 0x4B, Bytes{1, 2})
      .Meta(0, 0x4C, Bytes{3})
      .Raw({0x00, 0x40})
      .NoteOn(0, 0, 60, 100)
      .NoteOff(96, 0, 60)
      .EndOfTrack();
  return SmfBuilder(1, 96).AddTrack(track).Build();
}

}  // namespace

// The static initializer runs once; later calls return the same path. File 12345 lands in
// 12/song12345.mid, and a file that can't be opened is skipped.
const std::string& StressBenchFolder() {
  static const std::string folder = [] {
    const std::string dir = MakeTempDir();
    const Bytes bytes = StressBenchFile();
    for (int i = 0; i < kStressBenchFiles; ++i) {
      const std::string sub = dir + "/" + std::to_string(i / 1000);
      std::filesystem::create_directories(sub);
      FILE* f = std::fopen((sub + "/song" + std::to_string(i) + ".mid").c_str(), "wb");
      if (f == nullptr) continue;
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return dir;
  }();
  return folder;
}

Bytes BenchSongImage(uint32_t scale) {
  SmfBuilder file(1, 480);
  for (int track = 1; track <= kBenchTracks; ++track) {
    TrackBuilder builder;
    // TrackBody writes its own end-of-track event, so none is added here. The product is 32-bit:
    // scale must stay below 10738 or the note count wraps.
    builder.Raw(
        TrackBody(track, kBenchNotesAt1x * scale / kBenchTracks, track == 1 ? kTempoChangesAt1x * scale : 0));
    file.AddTrack(builder);
  }
  return file.Build();
}

// entries must not be negative, as it is cast to an unsigned size.
std::vector<std::string> BenchPlaylist(int64_t entries) {
  std::vector<std::string> list;
  list.reserve(static_cast<size_t>(entries));
  for (int64_t k = 0; k < entries; ++k)
    list.push_back("/home/singer/Karaoke/Folder " + std::to_string(k % 97) + "/Song number " +
                   std::to_string(k) + ".kar");
  return list;
}

}  // namespace zelbrin::test
