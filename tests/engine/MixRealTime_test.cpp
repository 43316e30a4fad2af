// The timer tick rewrites what goes out for the mixer without allocating: every malloc of this
// test program is counted while the walk runs on this thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>

#include "engine/OutgoingMix.h"
#include "engine/TimedHandOver.h"
#include "song/PlaybackState.h"
#include "support/SmfBuilder.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizers bring their own malloc, which the replacements below would displace, so such builds
// leave them out and skip the test.
#define ZELBRIN_SANITIZER_OWNS_MALLOC 1
#endif

#ifndef ZELBRIN_SANITIZER_OWNS_MALLOC
namespace {

// Per thread, so what other threads allocate meanwhile doesn't enter the count.
thread_local bool counting = false;
std::atomic<int> allocations{0};

}  // namespace

extern "C" {
// glibc's own entry points; calling malloc from inside the replacement would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);

// free stays glibc's, which fits because each block still comes from glibc. The library's operator
// new is counted too, since it gets its memory through malloc.
void* malloc(size_t size) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(pointer, size);
}
}
#endif

namespace zelbrin::test {
namespace {

// A timed port that keeps what it is handed in fixed room.
class FixedTimedPort : public MidiSystem {
 public:
  // A growing vector here would allocate during the counted walk and spoil the result.
  std::array<uint32_t, 4096> handed{};
  size_t count = 0;

  uint32_t OutCount() override { return 1; }
  uint32_t OutCaps(uint32_t, MidiOutCaps&) override { return MMSYSERR_NOERROR; }
  uint32_t OutOpen(MidiHandle& h, uint32_t) override { return h = 1, MMSYSERR_NOERROR; }
  uint32_t OutShortMsg(MidiHandle, uint32_t) override { return MMSYSERR_NOERROR; }
  uint32_t OutLongMsg(MidiHandle, const uint8_t*, uint32_t) override { return MMSYSERR_NOERROR; }
  uint32_t OutReset(MidiHandle) override { return MMSYSERR_NOERROR; }
  uint32_t OutClose(MidiHandle) override { return MMSYSERR_NOERROR; }
  bool OutTimed(MidiHandle) override { return true; }
  uint32_t OutTimedAnchor(MidiHandle, int64_t, int64_t) override { return MMSYSERR_NOERROR; }
  uint32_t OutTimedShortMsg(MidiHandle, uint32_t packed, int64_t) override {
    // Once the array is full, further messages are dropped but still reported as accepted.
    // Messages sent through OutShortMsg are not kept at all.
    if (count < handed.size()) handed[count++] = packed;
    return MMSYSERR_NOERROR;
  }
  uint32_t InCount() override { return 0; }
  uint32_t InOpen(MidiHandle&, uint32_t, MidiInCallback, uintptr_t) override { return MMSYSERR_BADDEVICEID; }
  uint32_t InStart(MidiHandle) override { return MMSYSERR_INVALHANDLE; }
  uint32_t InStop(MidiHandle) override { return MMSYSERR_INVALHANDLE; }
  uint32_t InClose(MidiHandle) override { return MMSYSERR_INVALHANDLE; }
};

TEST(MixRealTime, TheTicksRewriteForTheMixerNeitherAllocatesNorLosesItsWork) {
#ifdef ZELBRIN_SANITIZER_OWNS_MALLOC
  GTEST_SKIP() << "the sanitizer's allocator cannot be counted here";
#else
  // Two channels that change program and volume on every beat: one locked, one muted.
  TrackBuilder t;
  t.Tempo(0, 500000);
  for (int beat = 0; beat < 40; ++beat) {
    for (uint8_t c : {0, 1}) {
      // Times are deltas: 240 ticks to the note-offs and 240 more to the next beat's first program
      // make 480, one beat of 500 ms. Channel 1's events follow at the same tick with delta 0.
      t.Program(beat == 0 || c == 1 ? 0 : 240, c, static_cast<uint8_t>(beat));
      t.Event(0, static_cast<uint8_t>(0xB0 | c), 7, 100).NoteOn(0, c, 60, 100);
    }
    t.NoteOff(240, 0, 60).NoteOff(0, 1, 60);
  }
  const Bytes image = SmfBuilder(0, 480).AddTrack(t.EndOfTrack()).Build();
  TSMF song;
  ASSERT_EQ(song.ReadImage(image.data(), static_cast<uint32_t>(image.size()), "mix.mid"), 0);
  CurrentSong.store(&song);
  TSMF::Rewind();
  MixerSettings mixer;
  mixer.channels[0] = {.program = 7, .locked = true};
  mixer.channels[1].muted = true;
  mixer.master = 64;
  PlayedMix.Set(mixer, false);
  PlayedMix.SongRestarts();

  // The count sees what the walk would allocate.
  counting = true;
  // The volatile pointer keeps the compiler from dropping the unused allocation, which would leave
  // the count at 0.
  int* volatile probe = new int(1);
  counting = false;
  delete probe;
  ASSERT_GT(allocations.load(), 0);

  FixedTimedPort port;
  HandOverState state;
  allocations = 0;
  counting = true;
  // The 40 beats last 20 s, so running to 21 s in 3 ms steps takes the walk past the last note-off
  // at 19.75 s.
  for (int64_t ms = 0; ms <= 21'000; ms += 3) HandOverDue(song, port, 1, ms * 1'000'000, state);
  // Switched off before the checks, as the test framework may allocate in them.
  counting = false;
  EXPECT_EQ(allocations.load(), 0);

  int programs = 0, volumes = 0, notesOn = 0;
  for (size_t i = 0; i < port.count; ++i) {
    const uint32_t m = port.handed[i];
    programs += (m & 0xF0) == 0xC0;
    // The mask drops the channel nibble, so controller 7 matches on both channels; the value sits
    // in the bits from 16 up.
    if ((m & 0xFFF0) == 0x07B0) {
      ++volumes;
      EXPECT_EQ(m >> 16, 50u);  // 100 at 64/127
    }
    // A note-on with velocity 0 counts as a note-off.
    notesOn += (m & 0xF0) == 0x90 && (m >> 16) != 0;
  }
  EXPECT_EQ(programs, 40) << "channel 2's only";
  // 40 beats on two channels: the muted one still gets its volume messages.
  EXPECT_EQ(volumes, 80);
  EXPECT_EQ(notesOn, 40) << "channel 1's only";
  PlayedMix.Set(MixerSettings{}, false);
  CurrentSong.store(nullptr);
#endif
}

}  // namespace
}  // namespace zelbrin::test
