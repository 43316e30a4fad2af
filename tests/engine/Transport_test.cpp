// The transport without a window: what one pause sends, where a resume goes on, what it tells
// its listeners, and a port change while playing.
#include "engine/Transport.h"

#include <algorithm>
#include <map>

#include "EngineFixture.h"
#include "song/PlaySpeed.h"

namespace zelbrin::test {
namespace {

// Timed outputs that count how often what they hold ahead is taken back.
class CountingSystem : public VirtualMidiSystem {
 public:
  std::atomic<int> drops{0};
  uint32_t OutDropPending(MidiHandle handle, TimedDrop* dropped) override {
    drops.fetch_add(1);
    return VirtualMidiSystem::OutDropPending(handle, dropped);
  }
};

struct Told : TransportListener {
  int tracksChanged = 0;
  void TracksChanged() override { ++tracksChanged; }
  std::vector<PlayState> states;
  std::vector<uint32_t> moves;
  std::vector<uint32_t> tempos;
  const Transport* transport = nullptr;
  bool stateAgreed = true;
  void PlayStateChanged(PlayState state) override {
    states.push_back(state);
    stateAgreed = stateAgreed && transport->State() == state;
  }
  void PositionMoved(uint32_t ms) override { moves.push_back(ms); }
  void TempoChanged(uint32_t percent) override { tempos.push_back(percent); }
};

bool IsNoteOn(const RecordedMessage& m) {
  return m.kind == RecordedKind::Short && (m.packed & 0xF0) == 0x90 && ((m.packed >> 16) & 0x7F) != 0;
}

class TransportTest : public EngineFixture {
 protected:
  void StartCounting(int outputs) {
    auto system = std::make_unique<CountingSystem>();
    for (int i = 0; i < outputs; ++i) {
      system->AddOutput("Out " + std::to_string(i));
      system->SetTimed(static_cast<uint32_t>(i));
    }
    counting = system.get();
    midi = system.get();
    engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
    ASSERT_TRUE(WaitUntil([&] { return engine->PortsReady() && timerRuns; }));
    transport = std::make_unique<Transport>(*engine);
  }
  void TearDown() override {
    transport.reset();
    EngineFixture::TearDown();
  }
  // A short note every 20 ms for 3 s, its key the tenth of a second it falls in.
  void MakeSteadySong() {
    std::vector<TimedEvent> track;
    for (uint32_t ms = 0; ms < 3000; ms += 20) {
      const uint32_t key = 30 + ms / 100;
      track.push_back({ms, 0x640090 | key << 8});
      track.push_back({ms + 10, 0x000080 | key << 8});
    }
    MakeSong({track});
  }

  CountingSystem* counting = nullptr;
  std::unique_ptr<Transport> transport;
};

TEST_F(TransportTest, APauseTakesBackOnceSilencesOnceAndResumeGoesOnFromIt) {
  StartCounting(1);
  MakeSteadySong();
  ASSERT_TRUE(transport->Play());
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 300; }));
  midi->ClearRecorded(0);
  counting->drops.store(0);
  transport->Pause();
  EXPECT_EQ(counting->drops.load(), 1);
  const int64_t pausedAt = Elapsed.load();
  // The reset plays after what the port kept.
  LetTicksPass(200);
  const std::vector<RecordedMessage> sent = midi->Recorded(0);
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const RecordedMessage& m) { return m.kind == RecordedKind::Reset; }),
            1);
  // The reset lifts the pedal: the engine sends no pedal message of its own.
  EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                          [](const RecordedMessage& m) {
                            return m.kind == RecordedKind::Short && (m.packed & 0xFFF0) == 0x40B0;
                          }),
            0);
  EXPECT_EQ(transport->State(), PlayState::Paused);

  // The clock stands through the pause and goes on from it, not by the time paused.
  EXPECT_NEAR(Elapsed.load(), pausedAt, 2);
  ASSERT_TRUE(transport->Play());
  LetTicksPass(100);
  EXPECT_GE(Elapsed.load(), pausedAt + 60);
  EXPECT_LE(Elapsed.load(), pausedAt + 160);
}

TEST_F(TransportTest, ListenersHearEveryChangeInOrder) {
  StartCounting(1);
  MakeSteadySong();
  Told told;
  told.transport = transport.get();
  transport->AddListener(told);
  transport->Play();
  transport->Pause();
  transport->Pause();  // paused already: nothing changes
  transport->Seek(1000);
  transport->Play();
  transport->PlayFrom(500);
  transport->SetTempo(150);
  transport->Stop();
  transport->RemoveListener(told);
  transport->Play();
  EXPECT_EQ(told.states,
            (std::vector<PlayState>{PlayState::Playing, PlayState::Paused, PlayState::Paused,
                                    PlayState::Playing, PlayState::Playing, PlayState::Stopped}));
  EXPECT_EQ(told.moves, (std::vector<uint32_t>{1000, 500}));
  EXPECT_EQ(told.tempos, (std::vector<uint32_t>{150}));
  EXPECT_TRUE(told.stateAgreed) << "the state is written before it is told";
  EXPECT_EQ(TransportState.load(), static_cast<uint8_t>(PlayState::Playing));
}

TEST_F(TransportTest, ASeekWhilePausedStaysPausedAndPlaysOnFromThere) {
  StartCounting(1);
  MakeSteadySong();
  transport->Play();
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 200; }));
  transport->Pause();
  transport->Seek(2050);
  EXPECT_EQ(transport->State(), PlayState::Paused);
  LetTicksPass(50);
  EXPECT_NEAR(Elapsed.load(), 2050, 2);
  midi->ClearRecorded(0);
  transport->Play();
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 2150; }));
  std::vector<uint32_t> keys;
  for (const RecordedMessage& m : midi->Recorded(0))
    if (IsNoteOn(m)) keys.push_back((m.packed >> 8) & 0x7F);
  ASSERT_FALSE(keys.empty());
  // Nothing from before the seek, nor from the old place.
  EXPECT_EQ(keys.front(), 30u + 2060 / 100);
  EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [](uint32_t k) { return k >= 30 + 20; }));
}

TEST_F(TransportTest, TheStretchEndsAtBAndPlaysAgainFromA) {
  StartCounting(1);
  MakeSteadySong();
  transport->SetLoopEnd(1300);
  transport->PlayFrom(1000);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusLoopEnd) == 1; }));
  LetTicksPass(60);
  std::vector<uint32_t> keys;
  for (const RecordedMessage& m : midi->Recorded(0))
    if (IsNoteOn(m)) keys.push_back((m.packed >> 8) & 0x7F);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), 30u + 10);
  EXPECT_EQ(keys.back(), 30u + 12) << "nothing from B on";
  midi->ClearRecorded(0);
  transport->PlayFrom(1000);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusLoopEnd) == 2; }));
  const std::vector<RecordedMessage> again = midi->Recorded(0);
  const auto first = std::find_if(again.begin(), again.end(), IsNoteOn);
  ASSERT_NE(first, again.end());
  EXPECT_EQ((first->packed >> 8) & 0x7F, 30u + 10);
}

TEST_F(TransportTest, APortChangeWhilePlayingLeavesNothingOnTheOldPortAfterItsReset) {
  StartCounting(2);
  MakeSteadySong();
  transport->Play();
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 300; }));
  ASSERT_EQ(transport->SelectOutput(1), MMSYSERR_NOERROR);
  LetTicksPass(100);
  const std::vector<RecordedMessage> old = midi->Recorded(0);
  const auto reset = std::find_if(old.rbegin(), old.rend(),
                                  [](const RecordedMessage& m) { return m.kind == RecordedKind::Reset; });
  ASSERT_NE(reset, old.rend());
  EXPECT_EQ(std::count_if(old.rbegin(), reset, IsNoteOn), 0) << "a note handed over during the reset's pause";
  const std::vector<RecordedMessage> now = midi->Recorded(1);
  EXPECT_TRUE(std::any_of(now.begin(), now.end(), IsNoteOn)) << "the song plays on on the new port";
}

// Mute and solo while playing, as the track view asks for them: which change silences the port
// (a take-back and a reset), which hands over again what it passed over, and the flags the tick
// plays by.
TEST_F(TransportTest, MuteAndSoloSilenceWhatTheyMustAndHandOverAgainWhatTheyLetThrough) {
  struct Step {
    const char* what;
    bool solo;  // else mute
    int track;
    bool on;
    int resets;    // port resets the step sends
    int drops;     // take-backs of what the port held ahead (a reset's, or a hand-over again)
    bool anySolo;  // afterwards
  };
  const Step steps[] = {
      {"mute 1", false, 1, true, 1, 1, false},
      {"unmute 1: handed over again, no reset", false, 1, false, 0, 1, false},
      {"solo 2", true, 2, true, 1, 1, true},
      {"mute 1 under a solo: flag only", false, 1, true, 0, 0, true},
      {"lift the solo", true, 2, false, 1, 1, false},
      {"unmute 1", false, 1, false, 0, 1, false},
      {"a track the song lacks changes nothing", false, 9, true, 0, 0, false},
  };
  StartCounting(1);
  MakeSong({{{0, 0x640090 | 40 << 8}, {2900, 0x000080 | 40 << 8}},
            {{0, 0x640091 | 50 << 8}, {2900, 0x000081 | 50 << 8}}});
  Told told;
  told.transport = transport.get();
  transport->AddListener(told);
  ASSERT_TRUE(transport->Play());
  ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 100; }));
  int toldBefore = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    midi->ClearRecorded(0);
    counting->drops.store(0);
    step.solo ? transport->SetTrackSoloed(step.track, step.on)
              : transport->SetTrackMuted(step.track, step.on);
    LetTicksPass(60);
    const std::vector<RecordedMessage> sent = midi->Recorded(0);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const RecordedMessage& m) { return m.kind == RecordedKind::Reset; }),
              step.resets);
    EXPECT_EQ(counting->drops.load(), step.drops);
    EXPECT_EQ(AnySolo.load(), step.anySolo);
    if (step.track <= engine->Song.NumTracks) {
      EXPECT_EQ(
          (step.solo ? engine->Song.Tracks[step.track].Solo : engine->Song.Tracks[step.track].Mute).load(),
          step.on);
      EXPECT_EQ(told.tracksChanged, toldBefore + 1);
    } else {
      EXPECT_EQ(told.tracksChanged, toldBefore);
    }
    toldBefore = told.tracksChanged;
  }
  transport->RemoveListener(told);
}

// The guide melody is the part the finder names, muted as a track is (a format-0 song's channel
// is a track of its own); a song without a sung part has none, and asking changes nothing.
TEST_F(TransportTest, TheGuideMelodyIsTheFoundPartMutedAsATrack) {
  struct Case {
    const char* file;
    int melodyTrack;
  };
  const Case cases[] = {{"alle-meine-entchen.kar", 3}, {"entchen-format0.mid", 1}};
  StartCounting(1);
  Told told;
  told.transport = transport.get();
  transport->AddListener(told);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Found for the song loaded, also when the transport is not told of the load.
    ASSERT_EQ(engine->LoadSongFile(std::string(ZELBRIN_SOURCE_DIR) + "/examples/" + c.file), 0);
    ASSERT_EQ(transport->MelodyTrack(), c.melodyTrack);
    EXPECT_FALSE(transport->MelodyMuted());
    ASSERT_TRUE(transport->Play());
    ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 300; }));
    const int toldBefore = told.tracksChanged;
    ASSERT_TRUE(transport->SetMelodyMuted(true));
    EXPECT_TRUE(engine->Song.Tracks[c.melodyTrack].Mute.load());
    EXPECT_TRUE(transport->MelodyMuted());
    EXPECT_EQ(told.tracksChanged, toldBefore + 1);
    const R_ONE_TRACK& track = engine->Song.Tracks[c.melodyTrack];
    ASSERT_GT(track.NumMIDImessages, 0u);
    const uint32_t channel = track.FirstEvent[0].Message & 0x0F;
    const auto melodyNotes = [&] {
      midi->ClearRecorded(0);
      LetTicksPass(1500);
      const std::vector<RecordedMessage> sent = midi->Recorded(0);
      return std::count_if(sent.begin(), sent.end(), [&](const RecordedMessage& m) {
        return IsNoteOn(m) && (m.packed & 0x0F) == channel;
      });
    };
    EXPECT_EQ(melodyNotes(), 0);
    // The track's own mute button lifts it as well: one state, not two.
    transport->SetTrackMuted(c.melodyTrack, false);
    EXPECT_FALSE(transport->MelodyMuted());
    EXPECT_GT(melodyNotes(), 0);
    transport->Stop();
  }
  MakeSteadySong();
  transport->SongLoaded();
  EXPECT_EQ(transport->MelodyTrack(), 0);
  const int toldBefore = told.tracksChanged;
  EXPECT_FALSE(transport->SetMelodyMuted(true));
  EXPECT_FALSE(engine->Song.Tracks[1].Mute.load());
  EXPECT_EQ(told.tracksChanged, toldBefore);
  transport->RemoveListener(told);
}

// Transposition is kept within an octave either way.
TEST_F(TransportTest, TheTranspositionStaysWithinAnOctave) {
  StartCounting(1);
  MakeSteadySong();
  for (const auto& [asked, kept] : {std::pair{5, 5}, {-12, -12}, {13, 12}, {-40, -12}, {0, 0}}) {
    transport->SetTranspose(asked);
    EXPECT_EQ(engine->Song.Transpose.load(), kept) << asked;
  }
}

// A key played before a transposition while it sounds is ended by its own note-off, not by one
// at the new pitch: the lyrics screen transposes while the song plays. On a timed and an at-once
// port alike.
TEST_F(TransportTest, ATranspositionWhilePlayingLeavesNoKeySounding) {
  for (const bool timed : {true, false}) {
    SCOPED_TRACE(timed ? "timed port" : "at-once port");
    auto system = std::make_unique<CountingSystem>();
    system->AddOutput("Out");
    if (timed) system->SetTimed(0);
    midi = system.get();
    transport.reset();
    engine = std::make_unique<TMidiEngine>(std::move(system), &posts);
    timerRuns = false;
    ASSERT_TRUE(WaitUntil([&] { return engine->PortsReady() && timerRuns; }));
    transport = std::make_unique<Transport>(*engine);
    // Long notes with short gaps, so that every change falls on a sounding key.
    std::vector<TimedEvent> track;
    for (uint32_t ms = 0; ms < 3000; ms += 300) {
      const uint32_t key = 60 + ms / 300;
      track.push_back({ms, 0x640090 | key << 8});
      track.push_back({ms + 290, 0x000080 | key << 8});
    }
    MakeSong({track});
    ASSERT_TRUE(transport->Play());
    for (const int semitones : {3, -2, 5}) {
      LetTicksPass(170);
      transport->SetTranspose(semitones);
    }
    ASSERT_TRUE(WaitUntil([] { return Elapsed.load() > 1600; }));
    std::map<uint32_t, int> sounding;  // channel and key: note-ons not yet ended
    for (const RecordedMessage& m : midi->Recorded(0)) {
      if (m.kind != RecordedKind::Short || (m.packed & 0xE0) != 0x80) continue;
      int& count = sounding[m.packed & 0x7F0F];
      count = IsNoteOn(m) ? count + 1 : 0;
    }
    const int keys = static_cast<int>(
        std::count_if(sounding.begin(), sounding.end(), [](const auto& key) { return key.second > 0; }));
    // The song's own note of the moment, at most.
    EXPECT_LE(keys, 1);
    transport->Stop();
  }
}

// The last volume and program channel 1 got before its first note in recorded.
std::pair<int, int> VolumeAndProgramBeforeFirstNote(const std::vector<RecordedMessage>& recorded) {
  int volume = -1;
  int program = -1;
  for (const RecordedMessage& m : recorded) {
    if (IsNoteOn(m)) break;
    if (m.kind != RecordedKind::Short) continue;
    if ((m.packed & 0xFFFF) == 0x07B0) volume = static_cast<int>(m.packed >> 16 & 0x7F);
    if ((m.packed & 0xFF) == 0xC0) program = static_cast<int>(m.packed >> 8 & 0x7F);
  }
  return {volume, program};
}

TEST_F(TransportTest, TheMixerWinsOverTheChaseAfterEverySeekResumeAndLoopJump) {
  StartCounting(1);
  // The song sets channel 1's volume and program at its top, then plays notes on it.
  std::vector<TimedEvent> track{{0, 0x6407B0}, {0, 0x0005C0}};
  for (uint32_t ms = 0; ms < 3000; ms += 20) {
    track.push_back({ms, 0x643C90});
    track.push_back({ms + 10, 0x003C80});
  }
  MakeSong({track});
  MixerSettings mixer;
  mixer.channels[0] = {.volume = 30, .program = 40};
  transport->SetMixer(mixer);

  transport->Seek(1000);
  midi->ClearRecorded(0);
  transport->Play();
  ASSERT_TRUE(WaitUntil([&] { return std::ranges::any_of(midi->Recorded(0), IsNoteOn); }));
  EXPECT_EQ(VolumeAndProgramBeforeFirstNote(midi->Recorded(0)), std::make_pair(30, 40))
      << "resume after a seek";

  transport->Pause();
  LetTicksPass(50);  // the pause silences the port from the tick
  midi->ClearRecorded(0);
  transport->Play();
  ASSERT_TRUE(WaitUntil([&] { return std::ranges::any_of(midi->Recorded(0), IsNoteOn); }));
  EXPECT_EQ(VolumeAndProgramBeforeFirstNote(midi->Recorded(0)), std::make_pair(30, 40))
      << "resume after a pause";

  midi->ClearRecorded(0);
  transport->PlayFrom(2000);
  ASSERT_TRUE(WaitUntil([&] { return std::ranges::any_of(midi->Recorded(0), IsNoteOn); }));
  EXPECT_EQ(VolumeAndProgramBeforeFirstNote(midi->Recorded(0)), std::make_pair(30, 40)) << "loop jump";

  // A moved slider is heard at once, while the song plays; the untouched strips are not sent.
  midi->ClearRecorded(0);
  mixer.channels[0].volume = 70;
  mixer.channels[3] = {.pan = 5};
  transport->SetMixer(mixer);
  std::vector<uint32_t> mixed;
  for (const uint32_t m : midi->RecordedShort(0))
    if ((m & 0xE0) != 0x80) mixed.push_back(m);  // the song's notes go on meanwhile
  EXPECT_EQ(mixed, (std::vector<uint32_t>{0x0028C0, 0x4607B0, 0x050AB3}));

  // Taken back: the chase alone puts the song's own settings there again.
  transport->SetMixer(MixerSettings{});
  midi->ClearRecorded(0);
  transport->PlayFrom(2000);
  ASSERT_TRUE(WaitUntil([&] { return std::ranges::any_of(midi->Recorded(0), IsNoteOn); }));
  EXPECT_EQ(VolumeAndProgramBeforeFirstNote(midi->Recorded(0)), std::make_pair(100, 5)) << "mixer cleared";
}

}  // namespace
}  // namespace zelbrin::test
