// Random user actions on the engine as the program runs it (pause and resume at any gap, mute,
// solo, tempo, seek, A-B jump, another song), on the built-in synth and on a timed virtual port:
// every note is heard as often as the song passed over it, each note-on ends, nothing sounds at
// the end and nothing after a stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <sstream>

#include "ManualClockEngine.h"
#include "engine/PlayFrom.h"
#include "engine/Transport.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

struct Note {
  int track;  // as the song numbers them: 1 is the conductor
  uint8_t channel;
  uint8_t key;
  int64_t onMs;
  int64_t offMs;
};

// Tempo 480000 at division 480: one tick is one ms. Track t plays on channel base + t - 1, every
// note on a key of its own, so that what is played tells which note it was.
std::vector<Note> MakeSong(std::mt19937& rng, uint8_t channelBase, const std::string& path) {
  std::vector<Note> notes;
  TrackBuilder conductor;
  conductor.Tempo(0, 480000).EndOfTrack(0);
  SmfBuilder smf(1, 480);
  smf.AddTrack(conductor);
  const int tracks = 2 + static_cast<int>(rng() % 2);
  for (int t = 1; t <= tracks; ++t) {
    const auto channel = static_cast<uint8_t>(channelBase + t - 1);
    struct Edge {
      int64_t ms;
      uint8_t key;
      uint8_t velocity;
    };
    std::vector<Edge> edges;
    int64_t at = 5 + rng() % 40;
    const int count = 15 + static_cast<int>(rng() % 40);
    for (int k = 0; k < count; ++k) {
      const int64_t length = 3 + rng() % 40;
      const auto key = static_cast<uint8_t>(20 + k);
      notes.push_back({t + 1, channel, key, at, at + length});
      edges.push_back({at, key, 100});
      edges.push_back({at + length, key, 0});
      at += 8 + rng() % 50;
    }
    std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.ms < b.ms; });
    TrackBuilder track;
    int64_t last = 0;
    for (const Edge& e : edges) {
      track.NoteOn(static_cast<uint32_t>(e.ms - last), channel, e.key, e.velocity);
      last = e.ms;
    }
    smf.AddTrack(track.EndOfTrack());
  }
  const Bytes image = smf.Build();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return notes;
}

// A stretch of the song played without a jump: [fromMs, toMs), and up to toMostMs what the port
// had been given may have sounded; with the places where a track's mute or solo changed and
// what was audible from there on.
struct Pass {
  int64_t fromMs;
  int64_t toMs = INT64_MAX;
  int64_t toMostMs = INT64_MAX;
  struct Change {
    int64_t atMs;
    std::vector<bool> audible;  // by track, 1-based
  };
  std::vector<Change> changes;
};

class UserActions {
 public:
  UserActions(ManualClockEngine& run, std::mt19937& rng, std::ostringstream& log)
      : run_(run), engine_(*run.engine), transport_(engine_), rng_(rng), log_(log) {}

  // Plays the song at path with random actions, then to its end; checks what was played.
  void PlaySong(const std::string& path, const std::vector<Note>& notes) {
    notes_ = notes;
    tracks_ = 0;
    for (const Note& n : notes) tracks_ = std::max(tracks_, n.track);
    mute_.assign(static_cast<size_t>(tracks_) + 1, false);
    solo_.assign(static_cast<size_t>(tracks_) + 1, false);
    AnySolo.store(false);
    ASSERT_GE(engine_.LoadSongFile(path), 0);
    // As the track view does for a new song: every track heard.
    for (int t = 1; t <= engine_.Song.NumTracks; ++t) {
      engine_.Song.Tracks[t].Mute.store(false);
      engine_.Song.Tracks[t].Solo.store(false);
    }
    run_.ClearPlayed();
    firstPlayed_ = run_.PlayedSoFar().size();
    passes_.clear();
    passes_.push_back({0, INT64_MAX, INT64_MAX, {{0, Audible()}}});
    transport_.SongLoaded();
    transport_.Play();
    const int actions = 4 + static_cast<int>(rng_() % 10);
    for (int i = 0; i < actions && !ended_; ++i) {
      RunFor(static_cast<int64_t>(rng_() % 250) * 1'000'000);
      if (ended_) break;
      Act();
    }
    // The rest plays through: what was still sounding must end with the song.
    transport_.SetLoopEnd(-1);
    if (loopA_ >= 0) loopA_ = -1;
    for (int guard = 0; guard < 4000 && !ended_; ++guard) RunFor(5'000'000);
    ASSERT_TRUE(ended_) << "the song ends";
    run_.Run(100'000'000);
    const std::vector<ManualClockEngine::Played> played = Played();
    // ZELBRIN_ACTION_DUMP lists what was played (us, message), to follow a failing seed by hand.
    if (std::getenv("ZELBRIN_ACTION_DUMP") != nullptr) {
      std::printf("dump\n");
      for (const auto& p : played) std::printf("%lld %x\n", static_cast<long long>(p.atNs / 1000), p.message);
    }
    CheckEveryNoteOnEnds(played, true);
    CheckHeardAsOftenAsPassedOver(played);
    // As the window stops: nothing more after it.
    transport_.Stop();
    const size_t atStop = run_.PlayedSoFar().size();
    run_.Run(300'000'000);
    const std::vector<ManualClockEngine::Played> all = run_.PlayedSoFar();
    for (size_t i = atStop; i < all.size(); ++i)
      EXPECT_FALSE(IsNoteOn(all[i].message)) << "a note after the stop: " << std::hex << all[i].message;
    ended_ = false;
  }

 private:
  static bool IsNoteOn(uint32_t m) { return (m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) != 0; }
  static bool IsNoteOff(uint32_t m) {
    return (m & 0xF0) == 0x80 || ((m & 0xF0) == 0x90 && ((m >> 16) & 0x7F) == 0);
  }
  // A message that silences every key of channel (or of all, for a reset).
  static bool Silences(uint32_t m, int channel) {
    if (m == ManualClockEngine::kReset) return true;
    const uint32_t controller = (m >> 8) & 0x7F;
    return (m & 0xF0) == 0xB0 && static_cast<int>(m & 0x0F) == channel &&
           (controller == 120 || controller == 123);
  }

  std::vector<ManualClockEngine::Played> Played() const {
    std::vector<ManualClockEngine::Played> all = run_.PlayedSoFar();
    return {all.begin() + static_cast<std::ptrdiff_t>(firstPlayed_), all.end()};
  }

  std::vector<bool> Audible() const {
    std::vector<bool> audible(static_cast<size_t>(tracks_) + 1);
    bool anySolo = false;
    for (int t = 1; t <= tracks_; ++t) anySolo = anySolo || solo_[static_cast<size_t>(t)];
    for (int t = 1; t <= tracks_; ++t)
      audible[static_cast<size_t>(t)] =
          (!mute_[static_cast<size_t>(t)] && !anySolo) || solo_[static_cast<size_t>(t)];
    return audible;
  }

  // Runs the clock on, reacting as the window does to the end of an A-B stretch and of the song.
  void RunFor(int64_t ns) {
    for (int64_t done = 0; done < ns && !ended_; done += 3'000'000) {
      run_.Run(std::min<int64_t>(3'000'000, ns - done));
      if (run_.TakeStatus(kStatusSongEnded)) {
        ended_ = true;
        return;
      }
      if (run_.TakeStatus(kStatusLoopEnd)) {
        log_ << " loop-end";
        passes_.back().toMs = engine_.LoopEndMs.load();
        // What the port had been given before the end was set may sound past it, once.
        passes_.back().toMostMs = std::max(passes_.back().toMs, handedBeforeLoopEnd_);
        handedBeforeLoopEnd_ = -1;
        passes_.push_back({loopA_, INT64_MAX, INT64_MAX, {{loopA_, Audible()}}});
        transport_.PlayFrom(static_cast<uint32_t>(loopA_));
      }
    }
  }

  // The song position now by the system clock, which the sound follows.
  int64_t PositionMs() const { return SongMsAt(timeGetTime(), StartTime.load(), TempoPercent.load()); }

  // Where the port has surely played to: the sound may lag the system clock (after a late
  // anchor), and the synth renders a lead and a block behind it.
  int64_t PlayedToMs() const {
    int64_t at = PositionMs();
    TimedClock sound;
    if (engine_.System().OutTimedClock(engine_.MidiOutHandles.Get(0), MonotonicNanos(), sound))
      at = std::min(at, SongFromPlay(sound.songNs, TempoPercent.load()) / 1'000'000);
    // Until what the port kept at a tempo change has played, the clock runs at the new tempo
    // from where that ends, ahead of the sound.
    if (run_.NowNs() - tempoChangedAtNs_ < 100'000'000) at = std::min(at, tempoChangedAtMs_);
    return at - 2 - SongFromPlay(25, TempoPercent.load());
  }

  // A pause as every front makes it; returns how far the sound may have gone. The pause stands
  // on the ms clock of play time, so the sound may have gone up to one play ms further: at a
  // fast tempo nearly 2 ms of the song.
  int64_t Pause() {
    transport_.Pause();
    const uint32_t percent = TempoPercent.load();
    return SongMsAt(StopTime.load(), StartTime.load(), percent) + (percent + 99) / 100;
  }

  void Act() {
    const int action = static_cast<int>(rng_() % 7);
    switch (action) {
      case 0: {  // pause, resume at once or a little later
        const int64_t gapMs = rng_() % 2 ? rng_() % 40 : rng_() % 200;
        log_ << " pause(" << gapMs << ")";
        Pause();
        RunFor(gapMs * 1'000'000);
        transport_.Play();
        break;
      }
      case 1:
      case 2: {  // mute or solo a track, or take it back
        const int track = 1 + static_cast<int>(rng_() % static_cast<uint32_t>(tracks_));
        std::vector<bool>& flags = action == 1 ? mute_ : solo_;
        const bool on = !flags[static_cast<size_t>(track)];
        log_ << (action == 1 ? " mute(" : " solo(") << track << "," << on << ")";
        flags[static_cast<size_t>(track)] = on;
        // Within a pass the song only moves on; right after a faster tempo the clock reads behind
        // it, while the port plays out what it kept at the old tempo.
        passes_.back().changes.push_back(
            {std::max(PositionMs(), passes_.back().changes.back().atMs), Audible()});
        // As the track view does.
        action == 1 ? transport_.SetTrackMuted(track, on) : transport_.SetTrackSoloed(track, on);
        break;
      }
      case 3: {
        const uint32_t percent = 25 + 5 * (rng_() % 36);
        log_ << " tempo(" << percent << " at " << PositionMs() << ")";
        tempoChangedAtNs_ = run_.NowNs();
        tempoChangedAtMs_ = PositionMs();
        transport_.SetTempo(percent);
        break;
      }
      case 4: {  // seek as the window does: the pause first
        const int64_t to = static_cast<int64_t>(rng_() % static_cast<uint32_t>(SongEndMs()));
        log_ << " seek(" << to << " at " << PositionMs() << " playing " << Playing.load() << " loop "
             << engine_.LoopEndMs.load() << ")";
        // What the port holds ahead is dropped at once: the pass ends where the sound is, which
        // on the synth is up to its lead and a block behind the clock.
        passes_.back().toMs = PlayedToMs();
        passes_.back().toMostMs = Pause();
        // What the port had been given before a B still ahead was set may sound past it, where
        // the pause stops.
        if (engine_.LoopEndMs.load() >= 0)
          passes_.back().toMostMs = std::max(passes_.back().toMostMs, handedBeforeLoopEnd_);
        // What the port kept at a tempo change just before goes on playing up to the seek.
        if (run_.NowNs() - tempoChangedAtNs_ < 100'000'000)
          passes_.back().toMostMs = std::max(passes_.back().toMostMs, tempoChangedAtMs_ + 300);
        handedBeforeLoopEnd_ = -1;
        passes_.push_back({to, INT64_MAX, INT64_MAX, {{to, Audible()}}});
        transport_.PlayFrom(static_cast<uint32_t>(to));
        break;
      }
      case 5: {  // an A-B stretch from somewhere before the position to somewhere after it
        const int64_t at = std::max<int64_t>(0, PositionMs());
        loopA_ = static_cast<int64_t>(rng_() % static_cast<uint32_t>(at + 1));
        const int64_t b = at + 50 + static_cast<int64_t>(rng_() % 400);
        log_ << " ab(" << loopA_ << "," << b << ")";
        transport_.SetLoopEnd(b);
        handedBeforeLoopEnd_ = at + SongFromPlay(150, TempoPercent.load());
        break;
      }
      default: {
        if (loopA_ >= 0) {
          log_ << " ab-off";
          transport_.SetLoopEnd(-1);
          loopA_ = -1;
        }
        break;
      }
    }
  }

  int64_t SongEndMs() const {
    int64_t end = 1;
    for (const Note& n : notes_) end = std::max(end, n.offMs);
    return end;
  }

  // Every note-on ends with its note-off or a reset, within its length at the slowest tempo and
  // what a drop keeps; with ended, nothing sounds any more.
  void CheckEveryNoteOnEnds(const std::vector<ManualClockEngine::Played>& played, bool ended) {
    std::map<int, int64_t> sounding;  // channel * 128 + key: since when
    std::map<int, int64_t> lengthOf;
    for (const Note& n : notes_) lengthOf[n.channel * 128 + n.key] = n.offMs - n.onMs;
    for (const auto& [message, at] : played) {
      for (auto it = sounding.begin(); it != sounding.end();) {
        const bool cut = Silences(message, it->first / 128) ||
                         (IsNoteOff(message) &&
                          static_cast<int>((message & 0x0F) * 128 + ((message >> 8) & 0x7F)) == it->first);
        if (!cut) {
          ++it;
          continue;
        }
        EXPECT_LE(at - it->second, (lengthOf[it->first] * 4 + 100) * 1'000'000)
            << "channel " << it->first / 128 << " key " << it->first % 128 << " sounded too long;"
            << log_.str();
        it = sounding.erase(it);
      }
      if (IsNoteOn(message)) {
        const int id = static_cast<int>((message & 0x0F) * 128 + ((message >> 8) & 0x7F));
        EXPECT_FALSE(sounding.count(id))
            << "struck twice without an end: " << std::hex << message << std::dec << ";" << log_.str();
        sounding[id] = at;
      }
    }
    if (ended) {
      for (const auto& [id, since] : sounding)
        ADD_FAILURE() << "channel " << id / 128 << " key " << id % 128 << " sounds at the end;" << log_.str();
    }
  }

  // Each note is heard once per pass over its place while its track was audible; near the edge
  // of a pass (1 ms: where a drop's boundary falls) or a mute (what the port already held, up to
  // the look-ahead and what a drop keeps) either is right.
  void CheckHeardAsOftenAsPassedOver(const std::vector<ManualClockEngine::Played>& played) {
    std::map<int, int> heard;
    for (const auto& p : played)
      if (IsNoteOn(p.message))
        ++heard[static_cast<int>((p.message & 0x0F) * 128 + ((p.message >> 8) & 0x7F))];
    for (const Note& n : notes_) {
      int least = 0, most = 0;
      for (const Pass& pass : passes_) {
        if (n.onMs < pass.fromMs - 1 || n.onMs > pass.toMostMs) continue;
        const bool edge = n.onMs <= pass.fromMs || n.onMs >= pass.toMs - 1;
        bool audible = true, unsure = edge;
        for (const Pass::Change& c : pass.changes) {
          if (c.atMs <= n.onMs) audible = c.audible[static_cast<size_t>(n.track)];
        }
        for (size_t i = 1; i < pass.changes.size(); ++i) {
          const Pass::Change& c = pass.changes[i];
          const bool changed = c.audible[static_cast<size_t>(n.track)] !=
                               pass.changes[i - 1].audible[static_cast<size_t>(n.track)];
          if (changed && n.onMs >= c.atMs - 30 && n.onMs <= c.atMs + 300) unsure = true;
        }
        if (audible && !unsure) ++least;
        if (audible || unsure) ++most;
      }
      const int count = heard[n.channel * 128 + n.key];
      std::ostringstream spans;
      for (const Pass& pass : passes_) {
        spans << " [" << pass.fromMs << "," << pass.toMs << ")";
        if (pass.toMostMs != pass.toMs) spans << "~" << pass.toMostMs;
        for (const Pass::Change& c : pass.changes)
          spans << " " << c.atMs << ":" << c.audible[static_cast<size_t>(n.track)];
      }
      EXPECT_GE(count, least) << "note at " << n.onMs << " ms of track " << n.track << " key " << int{n.key}
                              << " lost;" << log_.str() << spans.str();
      EXPECT_LE(count, most) << "note at " << n.onMs << " ms of track " << n.track << " doubled;"
                             << log_.str() << spans.str();
    }
  }

  ManualClockEngine& run_;
  TMidiEngine& engine_;
  Transport transport_;
  std::mt19937& rng_;
  std::ostringstream& log_;
  std::vector<Note> notes_;
  int tracks_ = 0;
  std::vector<bool> mute_, solo_;
  std::vector<Pass> passes_;
  int64_t loopA_ = -1;
  int64_t handedBeforeLoopEnd_ = -1;
  int64_t tempoChangedAtNs_ = INT64_MIN / 2;
  int64_t tempoChangedAtMs_ = 0;
  size_t firstPlayed_ = 0;
  bool ended_ = false;
};

class UserActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zelbrin-actions-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    AnySolo.store(false);
    TransportState.store(2);
    TempoPercent.store(100);
  }

  // count seeds, or ZELBRIN_ACTION_SEEDS if set, from ZELBRIN_ACTION_FIRST_SEED (default 1) on.
  static std::vector<int> Seeds(int count) {
    const char* text = std::getenv("ZELBRIN_ACTION_SEEDS");
    const char* first = std::getenv("ZELBRIN_ACTION_FIRST_SEED");
    const int from = first != nullptr ? std::atoi(first) : 1;
    std::vector<int> seeds(static_cast<size_t>(std::max(0, text != nullptr ? std::atoi(text) : count)));
    std::iota(seeds.begin(), seeds.end(), from);
    return seeds;
  }

  // Plays seeds on engines that start makes, a new one every perEngine seeds (a virtual port's
  // room for what it records does not grow).
  void PlaySeeds(const std::function<std::unique_ptr<ManualClockEngine>()>& start,
                 const std::vector<int>& seeds, int perEngine) {
    std::unique_ptr<ManualClockEngine> run;
    for (size_t k = 0; k < seeds.size() && !HasFailure(); ++k) {
      const int seed = seeds[k];
      if (k % static_cast<size_t>(perEngine) == 0) {
        run.reset();
        run = start();
        if (run == nullptr) return;
      }
      std::mt19937 rng(static_cast<uint32_t>(seed));
      std::ostringstream log;
      log << " seed " << seed << ":";
      UserActions actions(*run, rng, log);
      // Two songs one after the other, on channels of their own.
      for (uint8_t song = 0; song < 2 && !HasFailure(); ++song) {
        const std::string path = dir + "/song" + std::to_string(song) + ".mid";
        const std::vector<Note> notes = MakeSong(rng, static_cast<uint8_t>(song * 4), path);
        log << " song " << int{song} << ":";
        actions.PlaySong(path, notes);
      }
    }
  }

  std::string dir;
};

std::unique_ptr<ManualClockEngine> TimedPortRun() {
  auto system = std::make_unique<VirtualMidiSystem>();
  system->AddOutput("Timed");
  system->SetTimed(0);
  VirtualMidiSystem* midi = system.get();
  auto run = std::make_unique<ManualClockEngine>();
  EXPECT_TRUE(run->Start(std::move(system), nullptr, midi));
  return run;
}

// nullptr when no sound font can be loaded. bufferFrames 0 is the default buffer;
// ZELBRIN_ACTION_BUFFER_FRAMES sets another for a sweep.
std::unique_ptr<ManualClockEngine> SynthRunWithBuffer(int bufferFrames) {
  BuiltInSynthOptions options;
  options.audio = false;
  options.sampleRate = 22050;
  const char* wanted = std::getenv("ZELBRIN_ACTION_BUFFER_FRAMES");
  options.bufferFrames = bufferFrames != 0 || wanted == nullptr ? bufferFrames : std::atoi(wanted);
  auto system = std::make_unique<BuiltInSynthSystem>(options);
  BuiltInSynthSystem* synth = system.get();
  auto run = std::make_unique<ManualClockEngine>();
  if (run->Start(std::move(system), synth, nullptr)) return run;
  return nullptr;
}

std::unique_ptr<ManualClockEngine> SynthRun() {
  return SynthRunWithBuffer(0);
}

TEST_F(UserActionsTest, RandomActionsOnATimedPortLoseNoNoteDoubleNoneAndLeaveNoneSounding) {
  PlaySeeds(TimedPortRun, Seeds(1000), 100);
}

TEST_F(UserActionsTest, RandomActionsOnTheBuiltInSynthLoseNoNoteDoubleNoneAndLeaveNoneSounding) {
  if (SynthRun() == nullptr) GTEST_SKIP() << "no General MIDI sound font installed";
  PlaySeeds(SynthRun, Seeds(1000), 1000000);
}

// Seeds beyond the usual range that once lost the notes of an A-B stretch just before B, after a
// change to a slow tempo shortly before it: the song clock went on past B and ended the stretch
// before what the port had kept ahead of B was heard.
TEST_F(UserActionsTest, ASlowerTempoJustBeforeBLosesNoNoteOfTheStretch) {
  const std::vector<int> seeds{1462, 1500, 2236, 2553, 4443, 6122, 8006, 10363, 12393, 12834, 15499, 18353};
  PlaySeeds(TimedPortRun, seeds, 1);
  if (SynthRun() != nullptr) PlaySeeds(SynthRun, seeds, 1);
}

// Seeds first to last, for a seed that fails only after those before it on the same engine.
std::vector<int> SeedsFrom(int first, int last) {
  std::vector<int> seeds(static_cast<size_t>(last - first + 1));
  std::iota(seeds.begin(), seeds.end(), first);
  return seeds;
}

// Seeds beyond the usual range that once doubled a note or left one sounding too long on the
// built-in synth: a tempo change or a mute came before anything was handed over since the change
// before it and before what that one let the port keep had played, and the song went on from
// the clock, which lay before the end of the kept part. In 217168 a B had been set inside what
// the synth already held, and the cursors went back to B instead of to where the drop began.
TEST_F(UserActionsTest, AChangeRightAfterAnotherGoesOnWhereTheKeptPartEnds) {
  const std::vector<int> seeds{14608, 16937};
  PlaySeeds(TimedPortRun, seeds, 1);
  if (SynthRun() == nullptr) GTEST_SKIP() << "no General MIDI sound font installed";
  PlaySeeds(SynthRun, {14608, 16937, 217168}, 1);
  for (const std::vector<int>& range : {SeedsFrom(13576, 13579), SeedsFrom(5890, 5907)})
    PlaySeeds(SynthRun, range, static_cast<int>(range.size()));
}

// Seeds whose every note was heard as often as the song passed over it, where the check once
// ended a pass too early or read its changes out of order: a pause at a fast tempo (the sound
// went on up to one play ms past the pause's ms clock), a seek after a B set within what the
// port already held, a mute right after a faster tempo (the clock read behind the kept part).
TEST_F(UserActionsTest, APassEndsWhereTheSoundStoppedAndItsChangesFollowTheSong) {
  PlaySeeds(TimedPortRun, {6204, 8101}, 1);
  if (SynthRun() == nullptr) GTEST_SKIP() << "no General MIDI sound font installed";
  PlaySeeds(SynthRun, {75360, 99058}, 1);
  for (const std::vector<int>& range : {SeedsFrom(68001, 68053), SeedsFrom(97198, 97207)})
    PlaySeeds(SynthRun, range, static_cast<int>(range.size()));
}

// Seeds that doubled the note just at a pause on the synth with a buffer of 4 periods (5.8 ms),
// where the render blocks fell so that the note at the pause's last ms sounded before it: the
// pass must reach one play ms past the pause's clock. They fail only in a row on one engine.
TEST_F(UserActionsTest, APauseOnASmallBufferEndsThePassWhereTheSoundStopped) {
  if (SynthRun() == nullptr) GTEST_SKIP() << "no General MIDI sound font installed";
  PlaySeeds([] { return SynthRunWithBuffer(256); }, SeedsFrom(228, 233), 6);
}

}  // namespace
}  // namespace zelbrin::test
