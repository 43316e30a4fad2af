// The engine against a real kernel sequencer: the virtual machine of scripts/vm-test.sh loads
// "Midi Through" (client 14) and four virtual raw MIDI ports (clients 20..23, whose raw sides are
// /dev/snd/midiC1D0..3). Elsewhere these tests fail: a skip would hide a rig that broke.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/PortChoice.h"
#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "platform/AlsaSequencer_p.h"
#include "platform/AudioDrivers.h"
#include "platform/MsClock.h"
#include "platform/PostQueue.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// What arrives at the raw side of a virtual MIDI port, read as it comes.
class RawSide {
 public:
  explicit RawSide(int index) {
    const std::string path = "/dev/snd/midiC1D" + std::to_string(index);
    fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    if (fd < 0) return;
    // A virtual port hands a raw side nothing until its input has been polled or read once, so
    // that happens here: a test may send the moment this returns, before the reader first runs.
    pollfd first{fd, POLLIN, 0};
    poll(&first, 1, 0);
    reader = std::thread([this] {
      while (!stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        uint8_t buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        std::lock_guard lock(mutex);
        if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
      }
    });
  }
  ~RawSide() {
    stop.store(true);
    if (reader.joinable()) reader.join();
    if (fd >= 0) close(fd);
  }
  bool Open() const { return fd >= 0; }
  Bytes Take() {
    std::lock_guard lock(mutex);
    Bytes taken;
    taken.swap(bytes);
    return taken;
  }
  size_t Size() {
    std::lock_guard lock(mutex);
    return bytes.size();
  }
  /// Plays bytes into the port, as a device plugged in there would.
  void Write(const Bytes& b) { ASSERT_EQ(write(fd, b.data(), b.size()), static_cast<ssize_t>(b.size())); }

 private:
  int fd = -1;
  std::atomic<bool> stop{false};
  std::thread reader;
  std::mutex mutex;
  Bytes bytes;
};

// Messages of raw bytes (running status understood), a SysEx as one.
std::vector<Bytes> Messages(const Bytes& raw) {
  std::vector<Bytes> out;
  uint8_t status = 0;
  for (size_t i = 0; i < raw.size();) {
    if (raw[i] == 0xF0) {
      // A SysEx ends with F7, or where another status byte cuts it short.
      size_t end = i + 1;
      while (end < raw.size() && raw[end] < 0x80) ++end;
      if (end < raw.size() && raw[end] == 0xF7) ++end;
      out.emplace_back(raw.begin() + static_cast<long>(i), raw.begin() + static_cast<long>(end));
      i = end;
      continue;
    }
    Bytes message;
    if (raw[i] >= 0x80) {
      status = raw[i] < 0xF0 ? raw[i] : 0;
      message.push_back(raw[i++]);
      if (status == 0) {
        out.push_back(message);
        continue;
      }
    } else if (status != 0) {
      message.push_back(status);
    } else {
      ++i;
      continue;
    }
    const size_t data = (status & 0xE0) == 0xC0 ? 1 : 2;
    for (size_t d = 0; d < data && i < raw.size() && raw[i] < 0x80; ++d) message.push_back(raw[i++]);
    out.push_back(message);
  }
  return out;
}

// A port reset begins with a note-off (velocity 64) for each key still sounding, then the pedal
// up and All Notes Off of channel 1: where that reset begins in messages, and where its pedal-up
// does; messages.size() for both when there is none.
struct ResetAt {
  size_t noteOffs, pedal;
};
ResetAt FindReset(const std::vector<Bytes>& messages, size_t from = 0) {
  for (size_t i = from; i + 1 < messages.size(); ++i) {
    if (messages[i] != Bytes{0xB0, 0x40, 0x00} || messages[i + 1] != Bytes{0xB0, 0x7B, 0x00}) continue;
    size_t first = i;
    while (first > from && messages[first - 1].size() == 3 && (messages[first - 1][0] & 0xF0) == 0x80 &&
           messages[first - 1][2] == 0x40)
      --first;
    return {first, i};
  }
  return {messages.size(), messages.size()};
}

// The keys that sound after messages (channel << 8 | key).
std::set<int> Sounding(const std::vector<Bytes>& messages) {
  std::set<int> keys;
  for (const Bytes& m : messages) {
    if (m.size() != 3) continue;
    const int key = (m[0] & 0x0F) << 8 | m[1];
    if ((m[0] & 0xF0) == 0x90 && m[2] != 0) keys.insert(key);
    if ((m[0] & 0xF0) == 0x80 || ((m[0] & 0xF0) == 0x90 && m[2] == 0)) keys.erase(key);
  }
  return keys;
}

class RealSequencer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access("/dev/snd/seq", F_OK), 0) << "no sequencer: these tests run in scripts/vm-test.sh";
    engine = std::make_unique<TMidiEngine>(CreateAlsaMidiSystem(), &posts);
    ASSERT_TRUE(engine->WaitPortsReady(10000));
  }
  void TearDown() override {
    Playing.store(false);
    engine.reset();
    for (pid_t pid : children) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }

  int32_t Output(const std::string& part) {
    for (uint32_t i = 0; i < engine->System().OutCount(); ++i) {
      MidiOutCaps caps;
      engine->System().OutCaps(i, caps);
      if (caps.szPname.find(part) != std::string::npos && engine->System().OutPresent(i))
        return static_cast<int32_t>(i);
    }
    return -1;
  }
  std::string Name(int32_t device) {
    MidiOutCaps caps;
    engine->System().OutCaps(static_cast<uint32_t>(device), caps);
    return caps.szPname;
  }

  // Follows every port change as the window does until pred holds.
  bool FollowPortsUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      Notification n;
      while (posts.TryTake(n)) {
        if (n.message == WM_MIDI_IN_ACTIVITY) ++activity;
        if (n.message == WM_PORTS_CHANGED) engine->RefreshPorts();
      }
      if (pred()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  void Drain() {
    Notification n;
    while (posts.TryTake(n))
      if (n.message == WM_MIDI_IN_ACTIVITY) ++activity;
  }

  pid_t Spawn(const std::vector<std::string>& args, const std::string& output) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 1);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    children.push_back(pid);
    return pid;
  }

  // Goes on after PlayPause, as the window does.
  static void Resume() {
    StartTime.store(StartTime.load() + (timeGetTime() - StopTime.load()));
    SysExCursor.store(SavedSysExCursor.load());
    Playing.store(true);
  }
  // Waits for the song's end and for what it sent to arrive; false when it does not end.
  static bool WaitForTheEnd(std::chrono::seconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Playing.load() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(300ms);
    return !Playing.load();
  }

  void Play(const std::string& file) {
    ASSERT_GE(engine->LoadSongFile(file), 0);
    TSMF::Rewind();
    engine->PlayStart();
  }

  PostQueue posts;
  std::unique_ptr<TMidiEngine> engine;
  std::vector<pid_t> children;
  int activity = 0;
};

// The loopback card plays at its own rate like any card, however it moves its sound (in timer
// ticks) and whatever sits between (ALSA's default here is a plug in front of it).
TEST(AudioDevices, TheLoopbackCardKeepsTime) {
  for (const char* device : {"hw:Loopback,0,0", "default"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(TimingOfDevice("alsa", device), DeviceTiming::kKeepsTime);
  }
}

TEST_F(RealSequencer, PortsAreListedWithNamesAndKinds) {
  const int32_t through = Output("Midi Through");
  ASSERT_GE(through, 0);
  EXPECT_EQ(Name(through), "14:Midi Through:Port-0");
  for (int i = 0; i < 4; ++i) {
    const int32_t virmidi = Output("Virtual Raw MIDI 1-" + std::to_string(i));
    ASSERT_GE(virmidi, 0) << i;
    MidiOutCaps caps;
    engine->System().OutCaps(static_cast<uint32_t>(virmidi), caps);
    // The port's own name ("VirMIDI 1-0") is cut to fit into 31 bytes.
    EXPECT_EQ(caps.szPname, std::to_string(20 + i) + ":Virtual Raw MIDI 1-" + std::to_string(i) + ":VirMIDI");
    EXPECT_NE(engine->MidiOutHandles.Get(virmidi), 0u);
  }
  MidiOutCaps caps;
  engine->System().OutCaps(static_cast<uint32_t>(through), caps);
  EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
}

TEST_F(RealSequencer, KaraokeArrivesInOrderWithResetsOnPauseAndNothingAfterStop) {
  RawSide raw(0);
  ASSERT_TRUE(raw.Open());
  const int32_t out = Output("Virtual Raw MIDI 1-0");
  engine->CurrentOut.store(out);
  Play(ZELBRIN_SOURCE_DIR "/examples/alle-meine-entchen.kar");
  std::this_thread::sleep_for(3s);
  engine->PlayPause();
  const int64_t pausedAt = Elapsed.load();
  std::this_thread::sleep_for(300ms);
  const std::vector<Bytes> got = Messages(raw.Take());

  // Every event of the song up to where it was paused, channel by channel in order, then the reset.
  std::vector<Bytes> wanted;
  std::vector<std::vector<Bytes>> perChannel(16), wantedPerChannel(16);
  const TSMF& song = engine->Song;
  int64_t lastPlayed = 0;
  for (int t = 1; t <= song.NumTracks; ++t) {
    for (const R_MIDI_EVENT* e = song.Tracks[t].FirstEvent; e != song.Tracks[t].PlayPos.load(); ++e) {
      const uint32_t m = e->Message;
      wantedPerChannel[m & 0x0F].push_back(
          Bytes{static_cast<uint8_t>(m), static_cast<uint8_t>(m >> 8), static_cast<uint8_t>(m >> 16)});
      if ((m & 0xE0) == 0xC0) wantedPerChannel[m & 0x0F].back().pop_back();
      lastPlayed = std::max<int64_t>(lastPlayed, e->AbsTime);
    }
  }
  const ResetAt reset = FindReset(got);
  const size_t resetsFrom = reset.noteOffs;
  ASSERT_LT(resetsFrom, got.size()) << "no reset after the pause";
  // Each key the song left sounding got its own note-off, for synths that ignore All Notes Off.
  const std::vector<Bytes> beforePedal(got.begin(), got.begin() + static_cast<long>(reset.pedal));
  EXPECT_TRUE(Sounding(beforePedal).empty());
  // Only the keys that sound (and those whose note-on the pause took back): a few, not one for
  // every key of every channel, which would take a DIN cable 0.2 s.
  EXPECT_GE(reset.pedal - reset.noteOffs,
            Sounding({got.begin(), got.begin() + static_cast<long>(reset.noteOffs)}).size());
  EXPECT_LE(reset.pedal - reset.noteOffs, 16u);
  for (size_t i = 0; i < resetsFrom; ++i) perChannel[got[i][0] & 0x0F].push_back(got[i]);
  // Handed over ahead and removed by the pause: at most the look-ahead past the pause point.
  for (int c = 0; c < 16; ++c) {
    ASSERT_LE(perChannel[c].size(), wantedPerChannel[c].size()) << c;
    EXPECT_TRUE(std::equal(perChannel[c].begin(), perChannel[c].end(), wantedPerChannel[c].begin())) << c;
  }
  EXPECT_GE(resetsFrom, 10u);
  EXPECT_LE(lastPlayed, pausedAt + 20);
  for (size_t i = reset.pedal; i < got.size(); ++i) EXPECT_EQ(got[i][0] & 0xF0, 0xB0) << "after the reset";

  // Stopped: nothing more arrives.
  engine->PlayStop();
  std::this_thread::sleep_for(200ms);
  raw.Take();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(raw.Size(), 0u);
}

TEST_F(RealSequencer, LongSysExArrivesWholeBetweenItsNotesAndAPauseReturnsAtOnce) {
  RawSide raw(1);
  ASSERT_TRUE(raw.Open());
  engine->CurrentOut.store(Output("Virtual Raw MIDI 1-1"));
  Bytes body(10000 - 1);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i % 128);
  body.back() = 0xF7;
  TrackBuilder track;
  track.NoteOn(0, 0, 60, 100)
      .SysEx(96, body)
      .NoteOff(96, 0, 60)
      .NoteOn(0, 0, 62, 100)
      .NoteOff(96, 0, 62)
      .EndOfTrack();
  const std::string file = WriteTempFile(SmfBuilder(0, 96).AddTrack(track).Build(), "vm-sysex.mid");
  Play(file);
  // 10 000 bytes take 3.2 s on a MIDI cable; the kernel paces them, nobody waits.
  std::this_thread::sleep_for(5s);
  const std::vector<Bytes> got = Messages(raw.Take());
  std::string seen;
  for (const Bytes& m : got) seen += " " + std::to_string(m[0]) + "/" + std::to_string(m.size());
  ASSERT_EQ(got.size(), 5u) << "status/length:" << seen;
  EXPECT_EQ(got[0], (Bytes{0x90, 60, 100}));
  Bytes whole{0xF0};
  whole.insert(whole.end(), body.begin(), body.end());
  EXPECT_EQ(got[1], whole);
  EXPECT_EQ(got[2], (Bytes{0x80, 60, 0}));
  EXPECT_EQ(got[3], (Bytes{0x90, 62, 100}));
  EXPECT_EQ(got[4], (Bytes{0x80, 62, 0}));

  // A pause in the middle of sending it returns at once and stops the rest of it.
  Playing.store(false);
  engine->PlayStop();
  Play(file);
  std::this_thread::sleep_for(1500ms);
  const auto before = std::chrono::steady_clock::now();
  engine->PlayPause();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 250ms);
  std::this_thread::sleep_for(1500ms);
  const Bytes cut = raw.Take();
  EXPECT_LT(cut.size(), 8000u);
  EXPECT_EQ(Messages(cut).back(), (Bytes{0xBF, 0x78, 0x00}));  // the reset came last
}

// The notes of a song as they arrived: every note-on and note-off, keyed by key and kind.
std::vector<Bytes> NotesOf(const std::vector<Bytes>& messages) {
  std::vector<Bytes> notes;
  for (const Bytes& m : messages)
    if (m.size() == 3 && (m[0] & 0xE0) == 0x80) notes.push_back(m);
  return notes;
}

// A SysEx larger than the kernel's pool holds is handed over in several goes: it arrives once
// and whole, the notes after it wait for its end, and the song ends only once it has gone.
TEST_F(RealSequencer, ASysExLargerThanThePoolArrivesWholeOnce) {
  RawSide raw(1);
  ASSERT_TRUE(raw.Open());
  engine->CurrentOut.store(Output("Virtual Raw MIDI 1-1"));
  // 20 pieces of 3072 bytes: the pool of 2000 cells of 28 bytes takes 18 at a time. The wire
  // takes 19 s for them.
  Bytes body(19 * 3072 + 1000 - 1);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i % 127);
  body.back() = 0xF7;
  // 1 tick = 1 ms: a note at 0, the SysEx at 100 ms, then a note every 50 ms.
  TrackBuilder track;
  track.Tempo(0, 500000).NoteOn(0, 0, 60, 100).SysEx(100, body).NoteOff(50, 0, 60);
  for (int i = 0; i < 8; ++i)
    track.NoteOn(i == 0 ? 50 : 25, 0, static_cast<uint8_t>(62 + i), 90)
        .NoteOff(25, 0, static_cast<uint8_t>(62 + i));
  track.EndOfTrack();
  Play(WriteTempFile(SmfBuilder(0, 500).AddTrack(track).Build(), "vm-large-sysex.mid"));
  std::this_thread::sleep_for(5s);
  EXPECT_TRUE(Playing.load()) << "the song ended while its SysEx was still going out";
  ASSERT_TRUE(WaitForTheEnd(30s)) << "the song did not end";
  const std::vector<Bytes> got = Messages(raw.Take());

  Bytes whole{0xF0};
  whole.insert(whole.end(), body.begin(), body.end());
  size_t starts = 0, sysExAt = got.size();
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i][0] != 0xF0) continue;
    ++starts;
    sysExAt = i;
    if (got[i] != whole) ADD_FAILURE() << "a SysEx of " << got[i].size() << " bytes, not " << whole.size();
  }
  EXPECT_EQ(starts, 1u);
  std::vector<Bytes> wanted{{0x90, 60, 100}, {0x80, 60, 0}};
  for (int i = 0; i < 8; ++i) {
    wanted.push_back({0x90, static_cast<uint8_t>(62 + i), 90});
    wanted.push_back({0x80, static_cast<uint8_t>(62 + i), 0});
  }
  const std::vector<Bytes> notes = NotesOf(got);
  EXPECT_TRUE(notes == wanted) << notes.size() << " note messages where the song has " << wanted.size();
  ASSERT_EQ(sysExAt, 1u) << "the SysEx comes between the first note-on and everything after it";
}

// A tempo change while a paced SysEx goes out takes back the SysEx and the notes that wait for
// its end, and hands them over again: every note once, none left sounding.
TEST_F(RealSequencer, ATempoChangeDuringAPacedSysExLosesNoNote) {
  RawSide raw(2);
  ASSERT_TRUE(raw.Open());
  engine->CurrentOut.store(Output("Virtual Raw MIDI 1-2"));
  // 1 tick = 1 ms: a 10 ms note every 20 ms, and at 200 ms a SysEx of three pieces, which the
  // wire takes 2.8 s for.
  constexpr int kNotes = 60;
  Bytes body(2 * 3072 + 2500 - 1, 0x11);
  body.back() = 0xF7;
  TrackBuilder track;
  track.Tempo(0, 500000);
  for (int i = 0; i < kNotes; ++i) {
    const auto key = static_cast<uint8_t>(30 + i);
    track.NoteOn(i == 0 ? 0 : 10, 0, key, 100);
    if (i == 10) track.SysEx(0, body);
    track.NoteOff(10, 0, key);
  }
  track.EndOfTrack();
  Play(WriteTempFile(SmfBuilder(0, 500).AddTrack(track).Build(), "vm-tempo-sysex.mid"));
  // Its second piece is due at 1.2 s.
  std::this_thread::sleep_for(800ms);
  engine->SetTempo(150);
  ASSERT_TRUE(WaitForTheEnd(20s)) << "the song did not end";
  const std::vector<Bytes> notes = NotesOf(Messages(raw.Take()));

  std::map<Bytes, int> count;
  for (const Bytes& m : notes) ++count[m];
  int lost = 0, doubled = 0;
  for (int i = 0; i < kNotes; ++i) {
    for (const Bytes& m :
         {Bytes{0x90, static_cast<uint8_t>(30 + i), 100}, Bytes{0x80, static_cast<uint8_t>(30 + i), 0}}) {
      lost += count[m] == 0;
      doubled += count[m] > 1;
    }
  }
  EXPECT_EQ(lost, 0) << notes.size() << " of " << 2 * kNotes << " note messages arrived";
  EXPECT_EQ(doubled, 0);
  // Each key's note-on before its note-off: none left sounding.
  std::set<uint8_t> sounding;
  for (const Bytes& m : notes) m[0] == 0x90 ? (void)sounding.insert(m[1]) : (void)sounding.erase(m[1]);
  EXPECT_TRUE(sounding.empty()) << sounding.size() << " keys left sounding";
}

// What the program sends at once, the reset of a port change with its GM System On and a long
// SysEx, takes another way to the kernel than the song's messages: it arrives whole too.
TEST_F(RealSequencer, ASysExSentAtOnceArrivesWhole) {
  RawSide raw(0);
  ASSERT_TRUE(raw.Open());
  const int32_t out = Output("Virtual Raw MIDI 1-0");
  engine->FullReset(out);
  Bytes big(7000, 0x22);
  big.front() = 0xF0;
  big.back() = 0xF7;
  EXPECT_EQ(engine->SendLongMsg(out, big.data(), static_cast<uint32_t>(big.size())), MMSYSERR_NOERROR);
  // Three pieces: the last goes out 2 s after the first.
  std::this_thread::sleep_for(2500ms);
  const std::vector<Bytes> got = Messages(raw.Take());
  ASSERT_GE(got.size(), 2u);
  const Bytes gmOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_EQ(std::count(got.begin(), got.end(), gmOn), 1);
  EXPECT_EQ(got[got.size() - 2], gmOn);
  EXPECT_EQ(got.back(), big);
}

// Playing starts at the press and the tick comes later, so the first event after an anchor or
// a drop is due already: the port's timeline moves back once so that it is still ahead, and the
// port's clock tells the engine.
TEST(AlsaTimedPort, TheFirstEventAfterAnAnchorOrADropIsStillAhead) {
  ASSERT_EQ(access("/dev/snd/seq", F_OK), 0) << "no sequencer: these tests run in scripts/vm-test.sh";
  const std::unique_ptr<MidiSystem> system = CreateAlsaMidiSystem();
  ASSERT_NE(system, nullptr);
  uint32_t device = 0;
  MidiOutCaps caps;
  while (device < system->OutCount() && (system->OutCaps(device, caps) != MMSYSERR_NOERROR ||
                                         caps.szPname.find("Midi Through") == std::string::npos))
    ++device;
  MidiHandle port = 0;
  ASSERT_EQ(system->OutOpen(port, device), MMSYSERR_NOERROR);
  ASSERT_TRUE(system->OutTimed(port));
  TimedClock clock;
  EXPECT_FALSE(system->OutTimedClock(port, MonotonicNanos(), clock)) << "no anchor yet";

  // 5 ms into the song now: a note at its start is 5 ms late.
  const int64_t anchoredAt = MonotonicNanos();
  ASSERT_EQ(system->OutTimedAnchor(port, 5'000'000, anchoredAt), MMSYSERR_NOERROR);
  ASSERT_TRUE(system->OutTimedClock(port, anchoredAt, clock));
  EXPECT_EQ(clock.songNs, 5'000'000);
  const uint32_t steps = clock.steps;
  for (uint32_t move = 1; move <= 2; ++move) {
    const int64_t handedAt = MonotonicNanos();
    ASSERT_EQ(system->OutTimedShortMsg(port, 0x643C90, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(system->OutTimedClock(port, handedAt, clock));
    EXPECT_EQ(clock.steps, steps + move);
    EXPECT_LT(clock.songNs, 0) << "the first note is not ahead of the sound";
    // The events after it keep the timeline.
    ASSERT_EQ(system->OutTimedShortMsg(port, 0x003C80, 0), MMSYSERR_NOERROR);
    ASSERT_TRUE(system->OutTimedClock(port, handedAt, clock));
    EXPECT_EQ(clock.steps, steps + move);
    // Nothing was played yet: the drop takes back both notes, and the next one moves it again.
    TimedDrop drop;
    ASSERT_EQ(system->OutDropPending(port, &drop), MMSYSERR_NOERROR);
    EXPECT_LE(drop.fromSongNs, 0);
  }
  EXPECT_EQ(system->OutClose(port), MMSYSERR_NOERROR);
}

// Pausing and muting take back what the kernel's queue holds ahead of its time; resuming plays
// it again: every note exactly once, and the SysEx that was taken back after the resume.
TEST_F(RealSequencer, WhatAPauseOrMuteTookBackArrivesOnceAfterwards) {
  RawSide raw(2);
  ASSERT_TRUE(raw.Open());
  const int32_t out = Output("Virtual Raw MIDI 1-2");
  engine->CurrentOut.store(out);
  // 1 tick = 1 ms. Both tracks play a new note every 40 ms; track 2 has a SysEx at 850 ms.
  constexpr int kNotes = 40, kStepMs = 40, kMuteAtMs = 300, kUnmuteAtMs = 500, kPauseAtMs = 800;
  const Bytes sysEx{0x7D, 0x01, 0x02, 0x03, 0xF7};
  TrackBuilder tracks[2];
  for (int t = 0; t < 2; ++t) {
    tracks[t].Tempo(0, 500000);
    for (int i = 0; i < kNotes; ++i) {
      const auto note = static_cast<uint8_t>(20 + i);
      tracks[t].NoteOn(i == 0 ? 0 : kStepMs / 2, static_cast<uint8_t>(t), note, 100);
      if (t == 1 && i == 21) {
        tracks[t].SysEx(10, sysEx).NoteOff(10, 1, note);
      } else {
        tracks[t].NoteOff(kStepMs / 2, static_cast<uint8_t>(t), note);
      }
    }
    tracks[t].EndOfTrack();
  }
  const std::string file =
      WriteTempFile(SmfBuilder(1, 500).AddTrack(tracks[0]).AddTrack(tracks[1]).Build(), "vm-rewind.mid");
  Play(file);
  // The song clock still shows the last test's time until the first tick of this one.
  const auto fresh = std::chrono::steady_clock::now() + 2s;
  while (Elapsed.load() >= kMuteAtMs && std::chrono::steady_clock::now() < fresh)
    std::this_thread::sleep_for(1ms);
  auto waitFor = [](int64_t songMs) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Elapsed.load() < songMs && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(1ms);
  };
  waitFor(kMuteAtMs);
  engine->Song.Tracks[1].Mute.store(true);
  engine->ResetPort(out);
  waitFor(kUnmuteAtMs);
  engine->Song.Tracks[1].Mute.store(false);
  engine->HandOverAgain();
  waitFor(kPauseAtMs);
  engine->PlayPause();
  const int64_t pausedAtMs = Elapsed.load();
  std::this_thread::sleep_for(300ms);
  const std::vector<Bytes> beforeResume = Messages(raw.Take());
  Resume();
  const bool ended = WaitForTheEnd();
  const std::vector<Bytes> afterResume = Messages(raw.Take());
  ASSERT_TRUE(ended) << "the song did not end";
  ASSERT_LT(pausedAtMs, 850) << "paused after the SysEx was played";

  const Bytes wholeSysEx{0xF0, 0x7D, 0x01, 0x02, 0x03, 0xF7};
  EXPECT_EQ(std::count(beforeResume.begin(), beforeResume.end(), wholeSysEx), 0);
  EXPECT_EQ(std::count(afterResume.begin(), afterResume.end(), wholeSysEx), 1);
  std::vector<Bytes> all = beforeResume;
  all.insert(all.end(), afterResume.begin(), afterResume.end());
  for (int i = 0; i < kNotes; ++i) {
    const auto note = static_cast<uint8_t>(20 + i);
    const int64_t at = int64_t{kStepMs} * i;
    // The track never muted: each note once, on and off.
    EXPECT_EQ(std::count(all.begin(), all.end(), Bytes{0x91, note, 100}), 1)
        << "track 2, note at " << at << " ms";
    EXPECT_EQ(std::count(all.begin(), all.end(), Bytes{0x81, note, 0}), 1)
        << "track 2, note at " << at << " ms";
    // The muted one: never twice, and once wherever it was not muted.
    const auto count = std::count(all.begin(), all.end(), Bytes{0x90, note, 100});
    EXPECT_LE(count, 1) << "track 1, note at " << at << " ms";
    if (at < kMuteAtMs - 50 || at >= pausedAtMs) {
      EXPECT_EQ(count, 1) << "track 1, note at " << at << " ms";
    }
  }
  // Track 2's notes in the order of the song.
  std::vector<uint8_t> order;
  for (const Bytes& m : all)
    if (m.size() == 3 && m[0] == 0x91) order.push_back(m[1]);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

// The kernel's sequencer timer set to 20 Hz for one test: what falls due is sent only every
// 50 ms, as on a machine that holds up the kernel's timer.
class LateKernelTimer : public RealSequencer {
 protected:
  static constexpr const char* kResolution = "/sys/module/snd_seq/parameters/seq_default_timer_resolution";
  void SetUp() override {
    std::ifstream(kResolution) >> saved;
    ASSERT_TRUE(static_cast<bool>(std::ofstream(kResolution) << "20")) << "cannot set " << kResolution;
    RealSequencer::SetUp();
  }
  void TearDown() override {
    RealSequencer::TearDown();
    std::ofstream(kResolution) << saved;
  }
  std::string saved = "0";
};

// A pause takes back only what was not due yet: what the kernel has not sent in time still
// arrives, before the reset, and resuming plays the rest; every note exactly once.
TEST_F(LateKernelTimer, APauseLosesNothingTheKernelStillHeld) {
  RawSide raw(2);
  ASSERT_TRUE(raw.Open());
  engine->CurrentOut.store(Output("Virtual Raw MIDI 1-2"));
  // 1 tick = 1 ms: a note every 4 ms, each 2 ms long.
  constexpr int kNotes = 250;
  TrackBuilder track;
  track.Tempo(0, 500000);
  for (int i = 0; i < kNotes; ++i)
    track.NoteOn(i == 0 ? 0 : 2, 0, static_cast<uint8_t>(i % 100), 100)
        .NoteOff(2, 0, static_cast<uint8_t>(i % 100));
  track.EndOfTrack();
  Play(WriteTempFile(SmfBuilder(0, 500).AddTrack(track).Build(), "vm-late-timer.mid"));

  std::vector<Bytes> got;
  for (int pause = 0; pause < 3; ++pause) {
    std::this_thread::sleep_for(173ms);
    engine->PlayPause();
    std::this_thread::sleep_for(200ms);
    const std::vector<Bytes> paused = Messages(raw.Take());
    // The reset comes after every note handed over before the pause; its own note-offs (for
    // what the pause left sounding) are not the song's.
    const ResetAt reset = FindReset(paused);
    ASSERT_LT(reset.pedal, paused.size()) << "pause " << pause << ": no reset";
    for (size_t i = reset.pedal; i < paused.size(); ++i)
      EXPECT_EQ(paused[i][0] & 0xF0, 0xB0) << "pause " << pause << ": a note after the reset";
    got.insert(got.end(), paused.begin(), paused.begin() + static_cast<long>(reset.noteOffs));
    Resume();
  }
  ASSERT_TRUE(WaitForTheEnd()) << "the song did not end";
  for (const Bytes& m : Messages(raw.Take()))
    if ((m[0] & 0xF0) != 0xB0) got.push_back(m);

  // Every note on and off once, in the order of the song.
  std::vector<Bytes> wanted;
  for (int i = 0; i < kNotes; ++i) {
    wanted.push_back(Bytes{0x90, static_cast<uint8_t>(i % 100), 100});
    wanted.push_back(Bytes{0x80, static_cast<uint8_t>(i % 100), 0});
  }
  std::vector<Bytes> notes;
  for (const Bytes& m : got)
    if ((m[0] & 0xE0) == 0x80) notes.push_back(m);
  const auto differ = std::mismatch(notes.begin(), notes.end(), wanted.begin(), wanted.end());
  EXPECT_TRUE(differ.first == notes.end() && differ.second == wanted.end())
      << notes.size() << " of " << wanted.size() << " note messages; the first amiss is the "
      << (differ.second - wanted.begin()) + 1 << "th of the song";
}

TEST_F(RealSequencer, ThruForcesTheChannelAndMidiThroughDoesNotLoop) {
  RawSide out(2), keyboard(3);
  ASSERT_TRUE(out.Open() && keyboard.Open());
  engine->CurrentOut.store(Output("Virtual Raw MIDI 1-2"));
  engine->ThruChannel.store(5);
  keyboard.Write({0x90, 0x3C, 0x64});
  const auto end = std::chrono::steady_clock::now() + 3s;
  while (out.Size() < 3 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(out.Take(), (Bytes{0x95, 0x3C, 0x64}));

  engine->CurrentOut.store(Output("Midi Through"));
  std::this_thread::sleep_for(100ms);
  Drain();
  activity = 0;
  keyboard.Write({0x91, 0x40, 0x64});
  std::this_thread::sleep_for(1s);
  Drain();
  EXPECT_EQ(activity, 1);
}

TEST_F(RealSequencer, AClientThatQuitsIsNoticedAndFoundByNameWhenItComesBack) {
  const std::string logs = test::MakeTempDir();
  const std::string log1 = logs + "/aseqdump-1.txt", log2 = logs + "/aseqdump-2.txt";
  const pid_t first = Spawn({"aseqdump"}, log1);
  int32_t device = -1;
  ASSERT_TRUE(FollowPortsUntil([&] {
    device = Output(":aseqdump:");
    return device >= 0 && engine->MidiOutHandles.Get(device) != 0;
  })) << "the new client is listed and opened";
  const std::string remembered = Name(device);

  // Playing to it when it goes.
  engine->CurrentOut.store(device);
  Play(ZELBRIN_SOURCE_DIR "/examples/alle-meine-entchen.kar");
  std::this_thread::sleep_for(1s);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  children.clear();
  ASSERT_TRUE(FollowPortsUntil([&] { return !engine->System().OutPresent(static_cast<uint32_t>(device)); }));
  EXPECT_EQ(engine->SendShortMsg(device, 0x643C90), MMSYSERR_INVALHANDLE);
  // No hang: pausing and switching to another port work, and playing goes on there.
  const auto before = std::chrono::steady_clock::now();
  engine->PlayPause();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 250ms);
  const int32_t other = Output("Virtual Raw MIDI 1-0");
  RawSide raw(0);
  engine->CurrentOut.store(other);
  Playing.store(true);
  std::this_thread::sleep_for(1500ms);
  EXPECT_GT(raw.Size(), 0u);
  Playing.store(false);
  engine->PlayPause();

  // It comes back under another client number (a client that starts in between takes the old
  // one): same place in the list, found by its name.
  snd_seq_t* inBetween = nullptr;
  ASSERT_EQ(snd_seq_open(&inBetween, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
  Spawn({"aseqdump"}, log2);
  ASSERT_TRUE(FollowPortsUntil([&] { return engine->System().OutPresent(static_cast<uint32_t>(device)); }));
  std::vector<std::string> names;
  std::vector<bool> opened;
  for (uint32_t i = 0; i < engine->System().OutCount(); ++i) {
    names.push_back(Name(static_cast<int32_t>(i)));
    opened.push_back(engine->System().OutPresent(i) &&
                     engine->MidiOutHandles.Get(static_cast<int32_t>(i)) != 0);
  }
  EXPECT_NE(names[static_cast<size_t>(device)], remembered);
  EXPECT_EQ(FindRememberedPort(names, opened, remembered), device);
  EXPECT_EQ(engine->SendShortMsg(device, 0x643C90), MMSYSERR_NOERROR);
  std::this_thread::sleep_for(300ms);
  std::ifstream dump(log2);
  const std::string text((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Note on"), std::string::npos) << text;
  snd_seq_close(inBetween);
}

}  // namespace
}  // namespace zelbrin::test
