#include "platform/BuiltInSynth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/LibraryLog.h"
#include "platform/MsClock.h"

namespace zelbrin {
namespace {

// FluidSynth's filters leave traces far below anything audible.
constexpr float kSilence = 1e-4f;

// Loudest sample of the next seconds of sound.
float RenderPeak(BuiltInSynthSystem& synth, double seconds) {
  const int frames = static_cast<int>(synth.SampleRate() * seconds);
  std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
  EXPECT_EQ(synth.Render(left.data(), right.data(), frames), frames);
  float peak = 0;
  for (int i = 0; i < frames; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  return peak;
}

TEST(BuiltInSynth, ListsOnePortAndNoInputs) {
  BuiltInSynthSystem synth;
  ASSERT_EQ(synth.OutCount(), 1u);
  EXPECT_EQ(synth.InCount(), 0u);
  MidiOutCaps caps;
  ASSERT_EQ(synth.OutCaps(0, caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.szPname, "Zelbrin GM Synth");
  EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
  EXPECT_GT(caps.wVoices, 0);
  EXPECT_EQ(caps.wNotes, caps.wVoices);
  EXPECT_EQ(caps.wChannelMask, 0xFFFF);
  EXPECT_GE(caps.vDriverVersion, 0x0200u);
  EXPECT_EQ(synth.OutCaps(1, caps), MMSYSERR_BADDEVICEID);
}

TEST(BuiltInSynth, OfflineSoundIsSilentThenSoundsThenStopsAtReset) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle h = 0;
  ASSERT_EQ(synth->OutOpen(h, 0), MMSYSERR_NOERROR) << "no General MIDI sound font installed";
  const uint8_t gmOn[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_EQ(synth->OutLongMsg(h, gmOn, sizeof gmOn), MMSYSERR_NOERROR);
  EXPECT_LT(RenderPeak(*synth, 0.1), kSilence);

  EXPECT_EQ(synth->OutShortMsg(h, 0x0000C0), MMSYSERR_NOERROR);  // piano
  EXPECT_EQ(synth->OutShortMsg(h, 0x7F3C90), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutShortMsg(h, 0x7F2499), MMSYSERR_NOERROR);  // bass drum
  EXPECT_GT(RenderPeak(*synth, 0.2), 0.01f);

  EXPECT_EQ(synth->OutReset(h), MMSYSERR_NOERROR);
  RenderPeak(*synth, 1.0);  // reverb and chorus fade out
  EXPECT_LT(RenderPeak(*synth, 0.1), kSilence);
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
}

TEST(BuiltInSynth, ResetReleasesTheSustainPedal) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle h = 0;
  ASSERT_EQ(synth->OutOpen(h, 0), MMSYSERR_NOERROR) << "no General MIDI sound font installed";
  // An organ sounds for as long as it is held, by key or by pedal.
  EXPECT_EQ(synth->OutShortMsg(h, 0x0010C0), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutShortMsg(h, 0x7F40B0), MMSYSERR_NOERROR);  // pedal down
  EXPECT_EQ(synth->OutShortMsg(h, 0x643C90), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutShortMsg(h, 0x003C80), MMSYSERR_NOERROR);
  EXPECT_GT(RenderPeak(*synth, 0.2), 0.01f);
  // A pause resets the port; a note played after it must end with its note-off.
  EXPECT_EQ(synth->OutReset(h), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutShortMsg(h, 0x643C90), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutShortMsg(h, 0x003C80), MMSYSERR_NOERROR);
  RenderPeak(*synth, 1.5);  // release, reverb and chorus fade out
  EXPECT_LT(RenderPeak(*synth, 0.1), kSilence);
}

TEST(BuiltInSynth, RefusesBadMessagesAndHandles) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle h = 0, again = 0;
  ASSERT_EQ(synth->OutOpen(h, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutOpen(again, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(synth->OutShortMsg(h, 0x803C90), MMSYSERR_INVALPARAM);  // velocity byte above 127
  EXPECT_EQ(synth->OutShortMsg(h, 0x0000F0), MMSYSERR_INVALPARAM);
  const uint8_t unterminated[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01};
  EXPECT_EQ(synth->OutLongMsg(h, unterminated, sizeof unterminated), MMSYSERR_INVALPARAM);
  EXPECT_EQ(synth->OutShortMsg(h + 1, 0x7F3C90), MMSYSERR_INVALHANDLE);
  ASSERT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutShortMsg(h, 0x7F3C90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(synth->OutReset(h), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_INVALHANDLE);
  float l = 0, r = 0;
  EXPECT_EQ(synth->Render(&l, &r, 1), 0);
  MidiHandle reopened = 0;
  ASSERT_EQ(synth->OutOpen(reopened, 0), MMSYSERR_NOERROR);
  EXPECT_NE(reopened, h);
  EXPECT_EQ(synth->OutClose(reopened), MMSYSERR_NOERROR);
}

TEST(BuiltInSynth, OpenFailsCleanlyWithoutSoundFont) {
  BuiltInSynthOptions options;
  options.soundFonts = {"/nonexistent/GM.sf2"};
  options.audio = false;
  BuiltInSynthSystem synth(options);
  MidiHandle h = 123;
  EXPECT_EQ(synth.OutOpen(h, 0), MMSYSERR_ERROR);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(synth.OutShortMsg(h, 0x7F3C90), MMSYSERR_INVALHANDLE);
}

TEST(BuiltInSynth, OpenWithoutAudioDeviceFailsQuickly) {
  BuiltInSynthSystem synth;
  MidiHandle h = 0;
  const auto start = std::chrono::steady_clock::now();
  const uint32_t result = synth.OutOpen(h, 0);
  if (result == MMSYSERR_NOERROR) {
    synth.OutClose(h);
    GTEST_SKIP() << "this machine has an audio device";
  }
  EXPECT_EQ(result, MMSYSERR_NODRIVER);
  EXPECT_EQ(h, 0u);
  // Failing before the sound font is loaded is what keeps this quick; a generous bound only
  // catches a driver that hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zelbrin

namespace zelbrin {
namespace {

// A program the font lacks makes FluidSynth complain while it renders; the line must not be
// written there (a string, a lock and a write to a terminal in the audio thread) but later.
TEST(BuiltInSynth, LibraryMessagesFromRenderingAreWrittenOutLaterByAnotherCall) {
  auto synth = CreateOfflineSynthSystem();
  MidiHandle h = 0;
  ASSERT_EQ(synth->OutOpen(h, 0), MMSYSERR_NOERROR) << "no General MIDI sound font installed";
  std::vector<std::string> lines;
  int insideRendering = 0;
  SetLibraryLogHook([&](const std::string& line) {
    insideRendering += InsideRendering() ? 1 : 0;
    lines.push_back(line);
  });
  synth->OutShortMsg(h, 0x7F00B0);  // bank 127 ...
  synth->OutShortMsg(h, 0x007DC0);  // ... program 125: not in a General MIDI font
  synth->OutShortMsg(h, 0x643C90);
  RenderPeak(*synth, 0.05);
  EXPECT_EQ(insideRendering, 0) << "a log line was written from inside rendering";
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_GE(FlushLibraryLog(), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("FluidSynth"), std::string::npos) << lines.front();
  SetLibraryLogHook(nullptr);
}

}  // namespace
}  // namespace zelbrin

namespace zelbrin {
namespace {

// The synth playing to ALSA's null device, which it paces itself: an audio thread without a
// sound card. Null when this machine's FluidSynth or ALSA cannot open it.
std::unique_ptr<BuiltInSynthSystem> OpenOnNullDevice(MidiHandle& handle, BuiltInSynthSystem::ApplyProbe probe,
                                                     void* context, int bufferFrames = 0) {
  BuiltInSynthOptions options;
  options.audioDriver = "alsa";
  options.alsaDevice = "null";
  options.bufferFrames = bufferFrames;
  auto synth = std::make_unique<BuiltInSynthSystem>(options);
  // Before the open: the audio thread reads it from its first callback on.
  synth->SetApplyProbe(probe, context);
  if (synth->OutOpen(handle, 0) != MMSYSERR_NOERROR) return nullptr;
  return synth;
}

// Holds the audio thread inside the application of one marker message until opened.
struct AudioGate {
  static constexpr uint32_t kMarker = 0x0005C3;  // a program change on channel 4
  std::atomic<bool> entered{false};
  std::atomic<bool> open{false};
  std::atomic<bool> left{false};
  static void Probe(void* context, uint32_t message, int64_t) {
    auto* gate = static_cast<AudioGate*>(context);
    if (message != kMarker) return;
    gate->entered = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!gate->open && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate->left = true;
  }
};

// A stop or a song change while nothing plays (a stress run does one per file) has nothing to
// take back: it must not wait for the audio thread, let alone give the device up when that
// thread is busy. What was handed over is still taken back.
TEST(BuiltInSynth, ADropWithNothingHandedOverDoesNotWaitForTheAudioThread) {
  AudioGate gate;
  MidiHandle h = 0;
  auto synth = OpenOnNullDevice(h, &AudioGate::Probe, &gate);
  if (!synth) GTEST_SKIP() << "no ALSA null device or no sound font";
  ASSERT_EQ(synth->OutShortMsg(h, AudioGate::kMarker), MMSYSERR_NOERROR);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!gate.entered && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(gate.entered) << "the audio thread did not run";

  TimedDrop drop;
  drop.fromSongNs = 0;
  EXPECT_EQ(synth->OutDropPending(h, &drop), MMSYSERR_NOERROR);
  EXPECT_EQ(drop.fromSongNs, INT64_MAX) << "nothing was handed over";
  EXPECT_EQ(synth->OutDropPending(h, nullptr), MMSYSERR_NOERROR);
  const bool stillBusy = !gate.left;
  gate.open = true;
  EXPECT_TRUE(stillBusy) << "the drops waited for the audio thread";
  EXPECT_FALSE(synth->OutLost(h, MonotonicNanos()));

  // A note handed over for 5 s from now is taken back by the next drop, and by that one only.
  ASSERT_EQ(synth->OutTimedAnchor(h, 0, MonotonicNanos()), MMSYSERR_NOERROR);
  ASSERT_EQ(synth->OutTimedShortMsg(h, 0x643C90, 5'000'000'000), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutDropPending(h, &drop), MMSYSERR_NOERROR);
  EXPECT_LT(drop.fromSongNs, 5'000'000'000);
  EXPECT_EQ(synth->OutDropPending(h, nullptr), MMSYSERR_NOERROR);
  EXPECT_EQ(synth->OutDropPending(h, &drop), MMSYSERR_NOERROR);
  EXPECT_EQ(drop.fromSongNs, INT64_MAX);
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace zelbrin

namespace zelbrin {
namespace {

// Holds the audio thread inside the application of a marker message for longer than any buffer
// lasts, as a stalled machine does: the device runs dry.
struct AudioStall {
  static constexpr uint32_t kMarker = 0x0006C3;
  std::atomic<int> stalls{0};
  static void Probe(void* context, uint32_t message, int64_t) {
    if (message != kMarker) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ++static_cast<AudioStall*>(context)->stalls;
  }
};

template <typename Condition>
bool WaitFor(Condition condition) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (!condition() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// An underrun while the sound starts leaves the buffer; after that the first one doubles it within
// what FluidSynth takes, and the port says what it took; at the largest buffer a further underrun
// restarts nothing.
TEST(BuiltInSynth, AnUnderrunGivesTheDeviceTheLargerBufferFluidSynthTakes) {
  AudioStall stall;
  MidiHandle h = 0;
  auto synth = OpenOnNullDevice(h, &AudioStall::Probe, &stall, 4096);
  if (!synth) GTEST_SKIP() << "no ALSA null device or no sound font";
  std::vector<std::string> lines;
  SetLibraryLogHook([&](const std::string& line) { lines.push_back(line); });
  const int before = synth->BufferFrames();
  const double msPerFrame = 1000.0 / synth->SampleRate();

  struct Round {
    int afterMs;       // since the sound started
    const char* said;  // nullptr: nothing
    int frames;
    uint32_t growths;  // what the window is told
  } const rounds[] = {{0, nullptr, before, 0},
                      {1100, "the buffer is now 186 ms", 2 * before, 1},
                      {1100, "the buffer stays at 186 ms", 2 * before, 1}};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::this_thread::sleep_for(std::chrono::milliseconds(rounds[round].afterMs));
    ASSERT_EQ(synth->OutShortMsg(h, AudioStall::kMarker), MMSYSERR_NOERROR);
    ASSERT_TRUE(WaitFor([&] { return stall.stalls == round + 1; }));
    ASSERT_TRUE(WaitFor([&] { return synth->Underruns() > static_cast<uint32_t>(round); }));
    lines.clear();
    synth->Service();
    std::vector<std::string> underruns;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("out of range"), std::string::npos) << line;
      if (line.find("underrun") != std::string::npos) underruns.push_back(line);
    }
    ASSERT_EQ(underruns.size(), rounds[round].said != nullptr ? 1u : 0u);
    if (rounds[round].said != nullptr) {
      EXPECT_NE(underruns[0].find(rounds[round].said), std::string::npos) << underruns[0];
      EXPECT_NEAR(synth->BufferFrames() * msPerFrame, 186, 1);
    }
    EXPECT_EQ(synth->BufferFrames(), rounds[round].frames);
    EXPECT_EQ(synth->BufferGrowths(), rounds[round].growths);
    // The device plays on.
    const int64_t rendered = synth->FramesRendered();
    EXPECT_TRUE(WaitFor([&] { return synth->FramesRendered() > rendered + 4096; }));
  }
  SetLibraryLogHook(nullptr);
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
}

// A buffer the user picks replaces the one the device plays with at the next service, without
// counting as grown by underruns; the device plays on with it.
TEST(BuiltInSynth, ABufferChosenWhilePlayingRestartsTheDeviceWithIt) {
  MidiHandle h = 0;
  auto synth = OpenOnNullDevice(h, nullptr, nullptr);
  if (!synth) GTEST_SKIP() << "no ALSA null device or no sound font";
  EXPECT_EQ(synth->BufferFrames(), BuiltInSynthOptions::kDefaultBufferFrames);
  struct Case {
    int asked;
    int frames;
  } const cases[] = {
      {2048, 2048}, {0, BuiltInSynthOptions::kDefaultBufferFrames}, {100000, 8192}, {200, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    synth->SetBufferFrames(c.asked);
    synth->Service();
    EXPECT_EQ(synth->BufferFrames(), c.frames);
    const int64_t rendered = synth->FramesRendered();
    EXPECT_TRUE(WaitFor([&] { return synth->FramesRendered() > rendered + 4 * c.frames; }));
  }
  EXPECT_EQ(synth->BufferGrowths(), 0u);
  EXPECT_EQ(synth->OutClose(h), MMSYSERR_NOERROR);
}

}  // namespace
}  // namespace zelbrin
