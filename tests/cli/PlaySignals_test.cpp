// zelbrin-cli play as a user stops it: SIGTERM, SIGINT and SIGHUP (the terminal closed) end it cleanly once
// every audio driver was tried, whether one of them opened or none did.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/SmfBuilder.h"

extern char** environ;

namespace zelbrin {
namespace {

using Clock = std::chrono::steady_clock;

// zelbrin-cli play in a scratch home without sound servers, its output read through a pipe.
class PlayProcess {
 public:
  PlayProcess(const std::string& home, const std::string& song, std::vector<std::string> options = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "HOME" || name == "XDG_RUNTIME_DIR" || name == "XDG_CONFIG_HOME" ||
          name == "PULSE_SERVER" || name == "PIPEWIRE_REMOTE" || name == "JACK_DEFAULT_SERVER" ||
          name == "ZELBRIN_AUDIO_DRIVER")
        continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_RUNTIME_DIR=" + home + "/run");
    env.push_back("XDG_CONFIG_HOME=" + home + "/config");
    env.push_back("JACK_DEFAULT_SERVER=zelbrin-test-none");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = ZELBRIN_CLI, command = "play", file = song;
    std::vector<char*> argv{program.data(), command.data(), file.data()};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_ = fds[0];
  }

  ~PlayProcess() {
    if (pid > 0 && !ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }

  /// Reads output until it holds text or the process closed it; false after timeout.
  bool WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (output.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) return output.find(text) != std::string::npos;
      output.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  /// The wait status once the process has ended; false when it still runs after timeout.
  bool WaitEnd(std::chrono::milliseconds timeout, int& status) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) return ended = true;
      WaitFor("\x01", std::chrono::milliseconds(20));  // keep the pipe drained
    }
    return false;
  }

  pid_t pid = -1;
  std::string output;

 private:
  int output_ = -1;
  bool ended = false;
};

std::string LongSong() {
  test::TrackBuilder track;
  for (int i = 0; i < 120; ++i) track.NoteOn(i == 0 ? 0 : 480, 0, 60, 100).NoteOff(240, 0, 60);
  return test::WriteTempFile(test::SmfBuilder(1, 480).AddTrack(track.EndOfTrack()).Build(), "long.mid");
}

std::string ScratchHome(bool nullPcm) {
  const std::string home = test::MakeTempDir();
  if (nullPcm) std::ofstream(home + "/.asoundrc") << "pcm.!default { type null }\n";
  return home;
}

// ALSA's null device opens, the song plays, and the signal ends it as shells report it.
TEST(CliPlaySignals, EndPlayingOnTheNullAudioDevice) {
  const std::string song = LongSong();
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    PlayProcess play(ScratchHome(true), song);
    ASSERT_GT(play.pid, 0);
    // The progress line shows once every port was tried and the song plays.
    if (!play.WaitFor(" / ", std::chrono::seconds(20))) {
      if (play.output.find("could not be opened") != std::string::npos)
        GTEST_SKIP() << "the built-in synth does not open here: " << play.output;
      FAIL() << "not playing after 20 s: " << play.output;
    }
    ASSERT_NE(play.output.find("Port 0: "), std::string::npos) << play.output;
    kill(play.pid, signal);
    int status = 0;
    ASSERT_TRUE(play.WaitEnd(std::chrono::seconds(5), status)) << "still running: " << play.output;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
  }
}

// --buffer reaches the device, to the nearest 64-frame block, and play says what it took.
TEST(CliPlaySignals, TheBufferAskedForIsTheOneTheDeviceIsOpenedWith) {
  const std::string song = LongSong();
  const struct {
    std::vector<std::string> options;
    const char* said;
  } cases[] = {{{}, "(buffer 5.8 ms)"},
               {{"--buffer", "46"}, "(buffer 46.4 ms)"},
               {{"--buffer", "2"}, "(buffer 2.9 ms)"},
               {{"--buffer", "7.3"}, "(buffer 7.3 ms)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    PlayProcess play(ScratchHome(true), song, c.options);
    ASSERT_GT(play.pid, 0);
    if (!play.WaitFor(" / ", std::chrono::seconds(20))) {
      if (play.output.find("could not be opened") != std::string::npos)
        GTEST_SKIP() << "the built-in synth does not open here: " << play.output;
      FAIL() << "not playing after 20 s: " << play.output;
    }
    EXPECT_NE(play.output.find(std::string("Port 0: Zelbrin GM Synth ") + c.said), std::string::npos)
        << play.output;
    kill(play.pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(play.WaitEnd(std::chrono::seconds(5), status)) << "still running: " << play.output;
  }
}

// No audio device: every driver fails and play says so; a signal at any point of the start-up
// ends it just as well, never a hang.
TEST(CliPlaySignals, EndWhileOrAfterEveryDriverFails) {
  const std::string song = LongSong();
  {
    PlayProcess play(ScratchHome(false), song);
    int status = 0;
    ASSERT_TRUE(play.WaitEnd(std::chrono::seconds(20), status)) << play.output;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) GTEST_SKIP() << "this machine has an audio device";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(play.output.find("no audio device"), std::string::npos) << play.output;
  }
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    for (int delayMs : {0, 30, 100}) {
      SCOPED_TRACE(std::string(strsignal(signal)) + " after " + std::to_string(delayMs) + " ms");
      PlayProcess play(ScratchHome(false), song);
      ASSERT_GT(play.pid, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      kill(play.pid, signal);
      int status = 0;
      ASSERT_TRUE(play.WaitEnd(std::chrono::seconds(5), status)) << "still running: " << play.output;
      // Before main the default action ends it; afterwards play returns as shells report a
      // signal; or it had already given up for want of a device.
      const bool bySignal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
      const bool code =
          WIFEXITED(status) && (WEXITSTATUS(status) == 128 + signal || WEXITSTATUS(status) == 2);
      EXPECT_TRUE(bySignal || code) << "status " << status << ": " << play.output;
    }
  }
}

}  // namespace
}  // namespace zelbrin
