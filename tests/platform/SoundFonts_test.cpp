// Where the synth looks for sound fonts, which audio drivers it tries, and that none of them
// takes the program's signals.
#include "platform/SoundFonts.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/AudioDrivers.h"
#include "platform/BuiltInSynth.h"
#include "support/SmfBuilder.h"

namespace zelbrin {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name(name) {
    if (const char* old = getenv(name)) saved = old, had = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() { had ? setenv(name, saved.c_str(), 1) : unsetenv(name); }

 private:
  const char* name;
  std::string saved;
  bool had = false;
};

TEST(SoundFonts, SettingThenEnvironmentThenSystemThenHomeFolders) {
  const fs::path home = test::MakeTempDir();
  fs::create_directories(home / ".local/share/soundfonts");
  for (const char* name : {"b.sf2", "a.SF2", "notes.txt"})
    std::ofstream(home / ".local/share/soundfonts" / name) << "x";
  const std::string chosen = (home / "chosen.sf2").string();
  const std::string fromEnv = (home / "env.sf2").string();
  std::ofstream(chosen) << "x";
  std::ofstream(fromEnv) << "x";
  ScopedEnv homeVar("HOME", home.string());
  ScopedEnv fontVar("ZELBRIN_SOUNDFONT", fromEnv);

  const std::vector<std::string> places = SoundFontPlaces(chosen);
  ASSERT_GE(places.size(), 7u);
  EXPECT_EQ(places[0], chosen);
  EXPECT_EQ(places[1], fromEnv);
  EXPECT_EQ(places[2], "/usr/share/sounds/sf2/FluidR3_GM.sf2");
  EXPECT_EQ(places[5], "/usr/share/soundfonts/");
  EXPECT_EQ(places.back(), (home / ".local/share/soundfonts/").string());

  const std::vector<std::string> fonts = SoundFontCandidates(chosen);
  ASSERT_GE(fonts.size(), 4u);
  EXPECT_EQ(fonts[0], chosen);
  EXPECT_EQ(fonts[1], fromEnv);
  // The home folder's fonts come last, by name, and only fonts.
  EXPECT_EQ(fonts[fonts.size() - 2], (home / ".local/share/soundfonts/a.SF2").string());
  EXPECT_EQ(fonts.back(), (home / ".local/share/soundfonts/b.sf2").string());

  // A link to a font found before (as Debian's default-GM.sf2 is) is not offered again.
  fs::create_symlink(chosen, home / ".local/share/soundfonts/c.sf2");
  EXPECT_EQ(SoundFontCandidates(chosen), fonts);
  fs::remove_all(home);
}

TEST(SoundFonts, AFontThatFailsToLoadPassesToTheNext) {
  const std::vector<std::string> real = SoundFontCandidates("");
  if (real.empty()) GTEST_SKIP() << "no General MIDI sound font installed";
  const std::string folder = test::MakeTempDir();
  const std::string broken = folder + "/broken.sf2";
  std::ofstream(broken) << "RIFF, but no sound font";
  BuiltInSynthOptions options;
  options.audio = false;
  options.soundFonts = {broken, real.front()};
  BuiltInSynthSystem synth(options);
  MidiHandle handle = 0;
  ASSERT_EQ(synth.OutOpen(handle, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(synth.SoundFont(), real.front());
  synth.OutClose(handle);
  fs::remove_all(folder);
}

TEST(SoundFonts, AFailedOpenSaysWhereItLookedAndWhatEachDriverSaid) {
  BuiltInSynthOptions options;
  options.audio = false;
  options.soundFonts = {"/nonexistent/GM.sf2"};
  BuiltInSynthSystem noFont(options);
  MidiHandle handle = 0;
  EXPECT_EQ(noFont.OutOpen(handle, 0), MMSYSERR_ERROR);
  EXPECT_NE(noFont.OutOpenError(0).find("no sound font"), std::string::npos) << noFont.OutOpenError(0);
  EXPECT_NE(noFont.OutOpenError(0).find("/nonexistent/GM.sf2"), std::string::npos) << noFont.OutOpenError(0);

  options = BuiltInSynthOptions{};
  options.audioDriver = "no-such-driver";
  BuiltInSynthSystem noDriver(options);
  EXPECT_EQ(noDriver.OutOpen(handle, 0), MMSYSERR_NODRIVER);
  EXPECT_NE(noDriver.OutOpenError(0).find("no audio device; tried no-such-driver ("), std::string::npos)
      << noDriver.OutOpenError(0);
}

TEST(AudioDrivers, ServersFirstWhereTheyRunThenAlsaAndJack) {
  const std::vector<std::string> all = {"alsa", "jack", "pulseaudio", "pipewire", "sdl2", "oss", "file"};
  const fs::path run = test::MakeTempDir();
  fs::create_directories(run / "pulse");
  ScopedEnv runtime("XDG_RUNTIME_DIR", run.string());
  ScopedEnv forced("ZELBRIN_AUDIO_DRIVER", "");
  ScopedEnv pulse("PULSE_SERVER", "");
  ScopedEnv jack("JACK_DEFAULT_SERVER", "zelbrin-test-none");

  EXPECT_EQ(AudioDriverOrder("", all), (std::vector<std::string>{"alsa"}));
  std::ofstream(run / "pulse/native") << "";
  std::ofstream(run / "pipewire-0") << "";
  EXPECT_EQ(AudioDriverOrder("", all), (std::vector<std::string>{"pipewire", "pulseaudio", "alsa"}));
  // Only drivers that FluidSynth offers; a forced one alone, offered or not.
  EXPECT_EQ(AudioDriverOrder("", {"alsa", "oss"}), (std::vector<std::string>{"alsa"}));
  EXPECT_EQ(AudioDriverOrder("jack", all), (std::vector<std::string>{"jack"}));
  {
    ScopedEnv env("ZELBRIN_AUDIO_DRIVER", "oss");
    EXPECT_EQ(AudioDriverOrder("", all), (std::vector<std::string>{"oss"}));
  }
  fs::remove_all(run);
}

// Only a PCM that ends in ALSA's null device takes sound at once; a server's driver keeps time
// whatever ALSA has. A PCM that cannot be opened is not guessed at. (Cards and the loopback card:
// the tests in the virtual machine.)
TEST(AudioDrivers, OnlyWhatEndsInTheNullDeviceIsTakenForOneThatDoesNotKeepTime) {
  struct Case {
    const char* driver;
    const char* device;
    DeviceTiming timing;
  } const cases[] = {
      {"alsa", "null", DeviceTiming::kTakesAtOnce},
      {"alsa", "plug:null", DeviceTiming::kTakesAtOnce},
      {"alsa", "hw:zelbrin-no-such-card", DeviceTiming::kUnknown},
      {"pipewire", "null", DeviceTiming::kKeepsTime},
      {"pulseaudio", "", DeviceTiming::kKeepsTime},
      {"jack", "", DeviceTiming::kKeepsTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " " + c.device);
    EXPECT_EQ(TimingOfDevice(c.driver, c.device), c.timing);
  }
}

// The termination signals' handlers as they are now.
std::vector<void (*)(int)> TerminationHandlers() {
  std::vector<void (*)(int)> handlers;
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    handlers.push_back(now.sa_handler);
  }
  return handlers;
}

// The usual order, and the drivers without a sound server forced alone (a server's driver might
// start one): none leaves a handler of its own for a signal that ends the program (the default
// handlers included, which are the ones SDL replaces).
TEST(AudioDrivers, TryingEveryDriverLeavesTheTerminationSignalsAlone) {
  const std::vector<void (*)(int)> before = TerminationHandlers();
  const std::vector<std::string> drivers = {"", "sdl2", "alsa", "oss"};
  for (const std::string& driver : drivers) {
    SCOPED_TRACE(driver.empty() ? "usual order" : driver);
    BuiltInSynthOptions options;
    options.audioDriver = driver;
    BuiltInSynthSystem synth(options);
    MidiHandle handle = 0;
    if (synth.OutOpen(handle, 0) == MMSYSERR_NOERROR) synth.OutClose(handle);
    EXPECT_EQ(TerminationHandlers(), before);
  }
}

std::atomic<int> termsSeen{0};
void CountTerm(int) {
  termsSeen.fetch_add(1);
}

TEST(AudioDrivers, KeepOwnSignalsGivesBackTakenHandlersAndBlocksThemInNewThreads) {
  struct sigaction mine {};
  mine.sa_handler = CountTerm;
  struct sigaction previous {};
  sigaction(SIGTERM, &mine, &previous);
  termsSeen = 0;
  bool blockedInThread = false;
  {
    const KeepOwnSignals keep;
    // What a library does while it starts: takes the signal and starts a thread.
    signal(SIGTERM, SIG_IGN);
    std::thread([&] {
      sigset_t mask;
      pthread_sigmask(SIG_BLOCK, nullptr, &mask);
      blockedInThread = sigismember(&mask, SIGTERM) == 1;
    }).join();
    // A signal meanwhile waits for the handler to be back.
    raise(SIGTERM);
    EXPECT_EQ(termsSeen.load(), 0);
  }
  EXPECT_TRUE(blockedInThread);
  EXPECT_EQ(termsSeen.load(), 1);
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &CountTerm);
  sigset_t mask;
  pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGTERM), 0);
  sigaction(SIGTERM, &previous, nullptr);
}

}  // namespace
}  // namespace zelbrin
