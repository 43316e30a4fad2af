// Plays a dense generated song through the engine's timer and scheduler to a virtual port and
// reports how late every message left: p50, p99, p99.9, max, the drift between the first and the
// last 5 s, and the CPU time of the timer thread.
//   timing [--seconds N] [--load]
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "engine/EngineMessages.h"
#include "engine/MidiEngine.h"
#include "platform/MsClock.h"
#include "platform/PostQueue.h"
#include "platform/VirtualMidi.h"
#include "song/PlaybackState.h"

using namespace zelbrin;

namespace {

// A virtual port that also remembers the CPU clock of the thread that sends to it: the timer thread.
class ProbedMidiSystem : public VirtualMidiSystem {
 public:
  ProbedMidiSystem() : VirtualMidiSystem(size_t{1} << 20) {}
  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override {
    if (!probed.load(std::memory_order_relaxed)) {
      pthread_getcpuclockid(pthread_self(), &senderClock);
      probed.store(true, std::memory_order_release);
    }
    return VirtualMidiSystem::OutShortMsg(handle, packed);
  }
  double SenderCpuSeconds() const {
    if (!probed.load(std::memory_order_acquire)) return 0;
    timespec ts{};
    clock_gettime(senderClock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  }

 private:
  std::atomic<bool> probed{false};
  clockid_t senderClock{};
};

// 16 tracks, one per channel, each with an event every 1..7 ms.
std::vector<std::vector<uint32_t>> MakeSong(TSMF& song, int seconds) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<uint32_t> gap(1, 7);
  song.NumTracks = 16;
  song.Division = 480;
  song.iInitTracks();
  std::vector<std::vector<uint32_t>> times(16);
  for (int t = 0; t < 16; ++t) {
    R_ONE_TRACK& store = song.Tracks[t + 1];
    uint32_t ms = 100;  // a short lead-in, so the first tick does not start late
    uint32_t k = 0;
    while (ms < static_cast<uint32_t>(seconds) * 1000 + 100) {
      if (store.NumMIDImessages * 12 + kTrackHeadroom >= store.MemSize) iGrowTrack(store);
      const uint32_t status = (k % 2 == 0 ? 0x90u : 0x80u) | static_cast<uint32_t>(t);
      *store.WritePos = R_MIDI_EVENT{ms, ms, {status | ((40 + k % 40) << 8) | (100u << 16)}};
      ++store.WritePos;
      ++store.NumMIDImessages;
      times[static_cast<size_t>(t)].push_back(ms);
      ms += gap(random);
      ++k;
    }
    *store.WritePos = R_MIDI_EVENT{kEndMarkerTicks, 0, {0}};
    ++store.WritePos;
  }
  return times;
}

std::vector<pid_t> StartLoad() {
  std::vector<pid_t> children;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const pid_t parent = getpid();
  for (long i = 0; i < cores; ++i) {
    const pid_t pid = fork();
    if (pid == 0) {
      // Die with the benchmark, also when only it is killed; it may have died before prctl.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      volatile uint64_t spin = 0;
      while (true) spin = spin + 1;
    }
    if (pid > 0) children.push_back(pid);
  }
  return children;
}

int64_t Percentile(const std::vector<int64_t>& sorted, double p) {
  if (sorted.empty()) return 0;
  const size_t index =
      std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
  return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30;
  bool load = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(11, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--load") == 0) {
      load = true;
    } else {
      std::fprintf(stderr, "usage: timing [--seconds N] [--load]\n");
      return 2;
    }
  }

  auto owned = std::make_unique<ProbedMidiSystem>();
  ProbedMidiSystem* midi = owned.get();
  midi->AddOutput("Bench Out");
  PostQueue posts;
  TMidiEngine engine(std::move(owned), &posts);
  while (!engine.PortsReady()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::vector<std::vector<uint32_t>> times = MakeSong(engine.Song, seconds);
  CurrentSong.store(&engine.Song);

  std::vector<pid_t> loaders;
  if (load) loaders = StartLoad();

  TSMF::Rewind();
  // Song time 0 on the microsecond clock, from the wrapping difference of the millisecond clock:
  // the 32-bit value itself turns over after 49.7 days of uptime.
  const uint64_t nowMs = MonotonicMicros() / 1000;
  const uint32_t sinceStartMs = static_cast<uint32_t>(nowMs) - StartTime.load();
  const uint64_t startMicros = (nowMs - sinceStartMs) * 1000;
  engine.PlayStart();
  bool ended = false;
  while (!ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Notification n;
    while (posts.TryTake(n)) ended = ended || (n.message == WM_ENGINE_STATUS && n.wParam == kStatusSongEnded);
  }
  const double cpuSeconds = midi->SenderCpuSeconds();
  const double wallSeconds = static_cast<double>(MonotonicMicros() - startMicros) / 1e6;
  for (pid_t pid : loaders) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  // The k-th message on channel c is event k of track c + 1: tracks are sent in stored order.
  const std::vector<RecordedMessage> sent = midi->Recorded(0);
  std::vector<size_t> next(16, 0);
  std::vector<int64_t> lateness;
  double firstSum = 0, lastSum = 0;
  size_t firstCount = 0, lastCount = 0;
  const uint32_t endMs = static_cast<uint32_t>(seconds) * 1000 + 100;
  for (const RecordedMessage& m : sent) {
    if (m.kind != RecordedKind::Short) continue;
    const size_t channel = m.packed & 0x0F;
    const uint32_t due = times[channel][next[channel]++];
    const int64_t late =
        static_cast<int64_t>(m.micros) - static_cast<int64_t>(startMicros + uint64_t{due} * 1000);
    lateness.push_back(late);
    if (due < 5100) {
      firstSum += static_cast<double>(late);
      ++firstCount;
    } else if (due >= endMs - 5000) {
      lastSum += static_cast<double>(late);
      ++lastCount;
    }
  }
  std::sort(lateness.begin(), lateness.end());
  const double drift = (lastCount ? lastSum / lastCount : 0) - (firstCount ? firstSum / firstCount : 0);
  std::printf("messages=%zu dropped=%llu seconds=%d load=%s\n", lateness.size(),
              static_cast<unsigned long long>(midi->Dropped(0)), seconds, load ? "both cores" : "none");
  std::printf("lateness_us p50=%lld p99=%lld p999=%lld max=%lld drift_us=%lld timer_cpu_pct=%.2f\n",
              static_cast<long long>(Percentile(lateness, 0.50)),
              static_cast<long long>(Percentile(lateness, 0.99)),
              static_cast<long long>(Percentile(lateness, 0.999)),
              static_cast<long long>(lateness.empty() ? 0 : lateness.back()), static_cast<long long>(drift),
              100.0 * cpuSeconds / wallSeconds);
  return 0;
}
