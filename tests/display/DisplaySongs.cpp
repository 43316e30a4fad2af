/*
 * Gives the display tests songs built in memory, a small karaoke file and an engine whose virtual
 * output records what it receives. FillSong writes the event store of each track directly, without
 * the file reader. CurrentSong is shared with the program, so it is set only to a filled song and
 * cleared before the engine is destroyed.
 */
#include "DisplaySongs.h"

#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {

void FillSong(TSMF& song, const std::vector<TrackPlan>& tracks, uint32_t totalTime) {
  // Null until the last line, so that a load in between finds no song instead of a half-filled
  // one; it also stays null when iInitTracks fails.
  CurrentSong.store(nullptr);
  song.Clear();
  song.NumTracks = static_cast<uint16_t>(tracks.size());
  song.Division = 480;
  song.MIDIfileFormat = 1;
  song.FileName = "test.mid";
  if (song.iInitTracks() != 0) return;
  for (size_t t = 0; t < tracks.size(); ++t) {
    R_ONE_TRACK& store = song.Tracks[static_cast<int>(t + 1)];
    store.TrackName = tracks[t].name;
    store.InstrName = tracks[t].instrument;
    store.NumBytes = tracks[t].numBytes;
    for (const TimedEvent& e : tracks[t].events) {
      // Keeps room for this event and the end marker. With space for 4 events and 3 written,
      // WritePos + 2 is at 5, so the track grows; with 2 written it is at 4 and still fits.
      while (reinterpret_cast<uint8_t*>(store.WritePos + 2) >
             reinterpret_cast<uint8_t*>(store.FirstEvent) + store.MemSize)
        iGrowTrack(store);
      *store.WritePos = R_MIDI_EVENT{e.ms, e.ms, {e.message}};
      ++store.WritePos;
      ++store.NumMIDImessages;
    }
    *store.WritePos = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
    // The end marker is stored but not counted in NumMIDImessages.
    ++store.WritePos;
  }
  song.TotalTime = totalTime;
  CurrentSong.store(&song);
}

std::vector<TrackPlan> NumberedTracks(int n) {
  std::vector<TrackPlan> tracks;
  // The status is in the message's low byte: 0x90 is a note-on, then note 0x3C = 60 and velocity
  // 0x40 = 64.
  for (int i = 1; i <= n; ++i)
    tracks.push_back(TrackPlan{"Spur " + std::to_string(i), {{1000u * static_cast<uint32_t>(i), 0x403C90}}});
  return tracks;
}

void SetLyrics(TSMF& song, const std::vector<std::pair<uint32_t, std::string>>& nodes) {
  TTextList& list = song.MyTextList;
  TTextList::DestroyChain(list.LyricChain);
  uint32_t ticks = 0;
  for (const auto& [ms, text] : nodes) {
    list.AddLyric("?", ticks++);  // the chain takes no empty text; the test wants it as given
    list.LyricChain->Text = text;
    list.LyricChain->AbsTime = ms;
  }
  TTextList::FindFirst(list.LyricChain);
}

std::string WriteKaraokeFile() {
  TrackBuilder words;
  words.Text(0, "@KMIDI KARAOKE FILE").Text(0, "@TTest Song");
  const char* syllables[] = {"\\Hap", "py ",   "birth", "day ",   "/to ", "you, ",  "/hap",
                             "py ",   "birth", "day ",  "/dear ", "Zel",  "brin, ", "/hap",
                             "py ",   "birth", "day ",  "/to ",   "you."};
  // At 500000 µs per quarter, 480 ticks last 500 ms: the first syllable comes at 500 ms and the
  // others every 250 ms, in step with the melody notes.
  uint32_t delta = 480;
  for (const char* s : syllables) {
    words.Text(delta, s);
    delta = 240;
  }
  words.EndOfTrack(480);
  TrackBuilder tempo;
  tempo.TrackName(0, "Melodie").Tempo(0, 500000).TimeSig(0, 3, 2);
  for (int i = 0; i < 40; ++i)
    tempo.NoteOn(i == 0 ? 480 : 120, 0, static_cast<uint8_t>(60 + i % 12), 90)
        .NoteOff(120, 0, static_cast<uint8_t>(60 + i % 12));
  tempo.EndOfTrack();
  TrackBuilder bass;
  bass.TrackName(0, "").Program(0, 1, 33);
  for (int i = 0; i < 20; ++i)
    bass.NoteOn(i == 0 ? 480 : 240, 1, static_cast<uint8_t>(36 + i % 7), 90)
        .NoteOff(240, 1, static_cast<uint8_t>(36 + i % 7));
  bass.EndOfTrack();
  SmfBuilder file(1, 480);
  file.AddTrack(tempo).AddTrack(words).AddTrack(bass);
  return WriteTempFile(file.Build(), "song.kar");
}

VirtualEngine::VirtualEngine() {
  auto system = std::make_unique<VirtualMidiSystem>();
  system->AddOutput("Out 0");
  // Fetched before the move below, which leaves system null.
  midi = system.get();
  engine = std::make_unique<TMidiEngine>(std::move(system), nullptr);
  engine->WaitPortsReady(5000);
}

VirtualEngine::~VirtualEngine() {
  Playing.store(false);
  CurrentSong.store(nullptr);
  engine.reset();
}

int VirtualEngine::Resets() const {
  int count = 0;
  for (const RecordedMessage& m : midi->Recorded(0)) count += m.kind == RecordedKind::Reset ? 1 : 0;
  return count;
}

}  // namespace zelbrin::test
