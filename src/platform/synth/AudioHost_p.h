#pragma once
// The audio driver that plays the synth: FluidSynth's driver thread calls back here. Its
// lifecycle (start, warm-up, restart with a larger buffer after an underrun, giving up on a
// device that has gone) and the flags the callback and the other threads meet at.
#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/BuiltInSynth.h"

namespace zelbrin::synth {

class BlockRenderer;

// Periods of 64 frames, FluidSynth's own block, so that events take effect at block edges.
// Four of them (5.8 ms at 44.1 kHz) let a key played on a MIDI input be heard within 10 ms on a
// quiet machine; two underran twice as often as four or five on an emulated one. A machine whose audio thread
// is held up for longer shows it by underruns, and each one doubles the buffer. The song's own timing does
// not depend on it: only what is heard comes later.
constexpr int kPeriodSize = 64;
constexpr int kPeriods = 4;
constexpr int kDefaultBufferFrames = kPeriodSize * kPeriods;
static_assert(kDefaultBufferFrames == BuiltInSynthOptions::kDefaultBufferFrames);
// Each underrun doubles the buffer up to this: 186 ms, still short enough for a mute to be heard
// without a pause.
constexpr int kMaxBufferFrames = BuiltInSynthOptions::kLargestBufferFrames;
// FluidSynth takes 2 to 64 periods.
constexpr int kMinPeriods = 2;
constexpr int kMaxPeriods = 64;
// How long the port waits for the audio thread (to take a drop, to warm up) before it goes on
// without it.
constexpr auto kAudioThreadWait = std::chrono::milliseconds(250);

class AudioHost {
 public:
  explicit AudioHost(BlockRenderer& renderer) : renderer(renderer) {}

  // --- Setup, under the port's setup lock.
  /// Only while no audio thread runs: a first buffer of at least frames (0: the default, else
  /// rounded up to whole 64-frame periods, at most kMaxBufferFrames), nothing found, nothing told.
  void Reset(fluid_settings_t* settings, int frames = 0);
  /// Starts the first driver that opens; on failure error says what each one said.
  bool Start(fluid_settings_t* settings, const std::string& wantedDriver, std::string& error);
  /// Has the audio thread of a driver just started warm up before the sound starts; a driver that
  /// does not call back soon renders its first block warm-up and all.
  void WarmUp();
  /// The sound font is in: the audio thread renders from its next callback on.
  void SetReady();
  /// Stops the driver; no audio thread runs afterwards.
  void Stop();
  /// The driver that plays ("" while none does).
  const std::string& DriverName() const { return driverName; }

  // --- The thread that services the port, under the setup lock.
  /// After an underrun, restarts the driver with twice the buffer while it may grow, or with the
  /// buffer the user asked for; tells the library log what it found and did. sendMutex keeps
  /// drops out while the driver is replaced.
  void Service(fluid_settings_t* settings, std::mutex& sendMutex);

  // --- Any thread.
  /// Asks for a buffer of frames (0: the default, else as at Reset) from the next Service on.
  void Want(int frames) { wantedFrames.store(frames, std::memory_order_relaxed); }
  /// How often underruns have grown the buffer since Reset.
  uint32_t Growths() const { return growths.load(std::memory_order_relaxed); }

  // --- A drop's sender.
  /// A driver was started and has not failed to restart.
  bool Running() const { return audioRunning.load(std::memory_order_acquire); }
  /// The device was given up on: its thread no longer takes anything.
  bool Lost() const { return lost.load(std::memory_order_seq_cst); }
  /// Waits until the audio thread is outside a callback and keeps it out for good.
  void GiveUp();

  // --- The caller of OutLost.
  /// True once no callback has come for half a second while the driver should run.
  bool LostAt(int64_t nowNs);

  // --- Any thread.
  /// Frames of the buffer the driver was opened with.
  int BufferFrames() const { return bufferFrames.load(std::memory_order_relaxed); }

 private:
  static int Callback(void* data, int len, int nfx, float* fx[], int nout, float* out[]);
  // Replaces the driver by one with periodSize x periods; the frames it took, 0 when it failed.
  int Restart(fluid_settings_t* settings, std::mutex& sendMutex, int periodSize, int periods);

  BlockRenderer& renderer;
  // Setup's own.
  fluid_audio_driver_t* driver = nullptr;
  std::string driverName;
  // Where the setup side and the audio thread meet.
  std::atomic<bool> audioRunning{false};
  // Set once the sound font is loaded: the audio thread renders nothing before.
  std::atomic<bool> ready{false};
  // Asked before ready: the audio thread renders one block for nothing and sets warm. Debian's
  // FluidSynth (built with OpenMP) allocates on a thread's first render, in the OpenMP runtime's
  // state of that thread; done so before the sound starts, no render with sound allocates.
  std::atomic<bool> warmUp{false};
  std::atomic<bool> warm{false};
  // The audio thread sets it while it renders; lost is set when the device is given up on.
  std::atomic<bool> consuming{false};
  std::atomic<bool> lost{false};
  std::atomic<uint64_t> callbacks{0};
  std::atomic<int> bufferFrames{kDefaultBufferFrames};
  std::atomic<int> wantedFrames{-1};  // below 0: nothing asked
  std::atomic<uint32_t> growths{0};
  // The servicing thread's own.
  bool unpacedTold = false;
  bool largestTold = false;  // an underrun at the largest buffer was logged
  uint32_t underrunsServiced = 0;
  int64_t readyNs = 0;  // when the sound started
  // The caller of OutLost's own.
  uint64_t lostSeenCallbacks = 0;
  int64_t lostSeenNs = 0;
};

}  // namespace zelbrin::synth
