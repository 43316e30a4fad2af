// The audio callback must neither allocate nor lock while it renders sound: every malloc and
// pthread_mutex_lock of this test program is counted when it comes from inside rendering.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/BuiltInSynth.h"
#include "platform/LibraryLog.h"
#include "platform/MsClock.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZELBRIN_SANITIZER_OWNS_MALLOC 1
#endif

#ifndef ZELBRIN_SANITIZER_OWNS_MALLOC
namespace {

std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
std::atomic<int> locks{0};

void Note(std::atomic<int>& count) {
  if (counting.load(std::memory_order_relaxed) && zelbrin::InsideRendering())
    count.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

void* malloc(size_t size) {
  Note(allocations);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Note(allocations);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  Note(allocations);
  return __libc_realloc(pointer, size);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
  using Lock = int (*)(pthread_mutex_t*);
  static const Lock next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  Note(locks);
  return next(mutex);
}
}
#endif

namespace zelbrin {
namespace {

TEST(RenderingRealTime, TheAudioCallbackNeitherAllocatesNorLocksWhileItRendersSound) {
#ifdef ZELBRIN_SANITIZER_OWNS_MALLOC
  GTEST_SKIP() << "the sanitizer's allocator cannot be counted here";
#else
  BuiltInSynthOptions options;
  options.audioDriver = "alsa";
  options.alsaDevice = "null";
  BuiltInSynthSystem synth(options);
  static std::atomic<int> applied{0};
  synth.SetApplyProbe([](void*, uint32_t, int64_t) { applied.fetch_add(1, std::memory_order_relaxed); },
                      nullptr);
  // From before the open: the audio thread may render its first block right after it.
  counting = true;
  MidiHandle h = 0;
  if (synth.OutOpen(h, 0) != MMSYSERR_NOERROR) {
    counting = false;
    GTEST_SKIP() << "no ALSA null device or no sound font";
  }
  // What a song sends: a SysEx, programs and controllers, notes at once and notes timed.
  const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  ASSERT_EQ(synth.OutLongMsg(h, gmOn, sizeof gmOn), MMSYSERR_NOERROR);
  // GS and XG parts turned into drum parts, which the renderer does itself.
  const uint8_t xgOn[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
  const uint8_t gsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  const uint8_t gsRhythm11[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x01, 0x10, 0xF7};
  ASSERT_EQ(synth.OutLongMsg(h, xgOn, sizeof xgOn), MMSYSERR_NOERROR);
  synth.OutShortMsg(h, 0x7F00BF);
  synth.OutShortMsg(h, 0x00CF);
  ASSERT_EQ(synth.OutLongMsg(h, gsReset, sizeof gsReset), MMSYSERR_NOERROR);
  ASSERT_EQ(synth.OutLongMsg(h, gsRhythm11, sizeof gsRhythm11), MMSYSERR_NOERROR);
  for (uint32_t channel = 0; channel < 16; ++channel) {
    synth.OutShortMsg(h, 0xC0 | channel | (channel * 5) << 8);
    synth.OutShortMsg(h, 0x5B0B0 | channel | 0x640000);  // reverb send
    synth.OutShortMsg(h, 0x90 | channel | (48 + channel) << 8 | 0x64 << 16);
    // And keys played on an input, placed by their arrival.
    synth.OutLiveShortMsg(h, 0x90 | channel | (72 + channel) << 8 | 0x64 << 16, MonotonicNanos());
  }
  const int64_t now = MonotonicNanos();
  ASSERT_EQ(synth.OutTimedAnchor(h, 0, now), MMSYSERR_NOERROR);
  for (int64_t ms = 0; ms < 300; ms += 5) {
    const uint32_t key = 60 + static_cast<uint32_t>(ms / 5 % 24);
    synth.OutTimedShortMsg(h, 0x640090 | key << 8, ms * 1'000'000);
    synth.OutTimedShortMsg(h, 0x2000E1, ms * 1'000'000);
    synth.OutTimedShortMsg(h, 0x000080 | key << 8, (ms + 40) * 1'000'000);
  }
  const int64_t enough = static_cast<int64_t>(0.5 * synth.SampleRate());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto renderUntil = [&](int64_t frames) {
    while (synth.FramesRendered() < frames && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  renderUntil(enough / 2);
  // The audio thread takes a new synth over and plays on with it.
  EXPECT_EQ(synth.SwitchSoundFonts({synth.SoundFont()}), "");
  // The mixer's master volume, which the callback puts on the synth.
  EXPECT_TRUE(synth.OutMasterGain(h, 0.5));
  for (uint32_t channel = 0; channel < 16; ++channel)
    synth.OutShortMsg(h, 0x90 | channel | (48 + channel) << 8 | 0x64 << 16);
  renderUntil(enough);
  counting = false;
  EXPECT_GE(synth.FramesRendered(), enough);
  EXPECT_GT(applied.load(), 100) << "the messages were rendered";
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(locks.load(), 0);
  synth.OutReset(h);
  EXPECT_EQ(synth.OutClose(h), MMSYSERR_NOERROR);
#endif
}

}  // namespace
}  // namespace zelbrin
