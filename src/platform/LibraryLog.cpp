/*
 * Collects the messages of ALSA and FluidSynth, along with lines logged directly, and picks a
 * destination by the state of the calling thread. A thread marked as rendering only copies the
 * line into a fixed ring. On other threads the line goes to the innermost open capture, else to
 * the hook, else to stderr. FlushLibraryLog later sends the ring's lines down that second path,
 * from a thread that is not rendering. Library messages arrive here only once RouteLibraryMessages
 * has run.
 */
#include "platform/LibraryLog.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/MpscRing.h"

namespace zelbrin {
namespace {

std::mutex hookMutex;
LibraryLogHook& Hook() {
  static LibraryLogHook hook;
  return hook;
}

thread_local LibraryLogCapture* currentCapture = nullptr;
thread_local bool rendering = false;

// Lines written while rendering (by any synth's audio thread), read by FlushLibraryLog.
struct RenderLine {
  std::array<char, 240> text{};
};
MpscRing<RenderLine, 64>& RenderLines() {
  static MpscRing<RenderLine, 64> lines;
  return lines;
}
std::atomic<uint64_t> lostLines{0};
std::mutex flushMutex;

// The rendering thread's path: copies into the fixed buffer, nothing else.
void KeepRenderLine(const char* prefix, const char* message) {
  RenderLine line;
  // Cuts prefix and message to 239 characters plus the terminator; a null message leaves the
  // prefix alone.
  std::snprintf(line.text.data(), line.text.size(), "%s%s", prefix, message != nullptr ? message : "");
  if (!RenderLines().TryPush(line)) lostLines.fetch_add(1, std::memory_order_relaxed);
}

void OnAlsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  // Checked before any std::string is built, so the rendering thread formats on its stack only;
  // the error code's text is left out there.
  if (rendering) {
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    KeepRenderLine("ALSA: ", text);
    return;
  }
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  std::string message = std::string("ALSA: ") + text;
  if (err != 0) message += std::string(": ") + snd_strerror(err);
  (void)file;
  (void)line;
  (void)function;
  LogLibraryLine(message);
}

void OnFluidMessage(int level, const char* message, void*) {
  // Debug chatter is of no use to a user.
  if (level == FLUID_DBG) return;
  if (rendering) return KeepRenderLine("FluidSynth: ", message);
  LogLibraryLine(std::string("FluidSynth: ") + (message != nullptr ? message : ""));
}

}  // namespace

void SetLibraryLogHook(LibraryLogHook hook) {
  std::lock_guard lock(hookMutex);
  Hook() = std::move(hook);
}

void RouteLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    snd_lib_error_set_handler(OnAlsaError);
    for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level)
      fluid_set_log_function(level, OnFluidMessage, nullptr);
  });
}

// Captures nest per thread: the inner one takes the lines and the outer one gets none of them
// until it ends, so they must end in reverse order on the thread that began them.
LibraryLogCapture::LibraryLogCapture() : outer(currentCapture) {
  currentCapture = this;
}

LibraryLogCapture::~LibraryLogCapture() {
  currentCapture = outer;
}

void LogLibraryLine(const std::string& line) {
  if (rendering) return KeepRenderLine("", line.c_str());
  std::string trimmed = line;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  if (LibraryLogCapture* capture = currentCapture) {
    if (!capture->text.empty()) capture->text += "; ";
    capture->text += trimmed;
    return;
  }
  std::lock_guard lock(hookMutex);
  if (Hook()) {
    // Runs with hookMutex held, so a hook must not log a line or set a hook itself: the mutex is
    // not recursive.
    Hook()(trimmed);
  } else {
    std::fprintf(stderr, "%s\n", trimmed.c_str());
  }
}

}  // namespace zelbrin

namespace zelbrin {

// Keeps the previous mark, so that leaving a nested scope does not end the outer one.
RenderingScope::RenderingScope() : outer(rendering) {
  rendering = true;
}

RenderingScope::~RenderingScope() {
  rendering = outer;
}

bool InsideRendering() {
  return rendering;
}

int FlushLibraryLog() {
  if (rendering) return 0;
  // One reader at a time: the ring has a single consumer.
  std::lock_guard lock(flushMutex);
  int count = 0;
  RenderLine line;
  while (RenderLines().TryPop(line)) {
    line.text.back() = '\0';
    LogLibraryLine(line.text.data());
    ++count;
  }
  // Lines that found the buffer full are gone; at least their number is told, once.
  static uint64_t toldLost = 0;
  // The counter only grows, so the difference is what is new: with 3 told and 5 lost, 2 are
  // reported. flushMutex guards toldLost too.
  if (const uint64_t lost = LostLibraryLines(); lost != toldLost) {
    LogLibraryLine(
        "Zelbrin: " + std::to_string(lost - toldLost) +
        " library messages written while sound was rendered were lost; the buffer for them was full");
    toldLost = lost;
  }
  return count;
}

uint64_t LostLibraryLines() {
  return lostLines.load(std::memory_order_relaxed);
}

}  // namespace zelbrin
