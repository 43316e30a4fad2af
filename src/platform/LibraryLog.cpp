#include "platform/LibraryLog.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zelbrin {
namespace {

std::mutex hookMutex;
LibraryLogHook& Hook() {
  static LibraryLogHook hook;
  return hook;
}

thread_local LibraryLogCapture* currentCapture = nullptr;

void OnAlsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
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

LibraryLogCapture::LibraryLogCapture() : outer(currentCapture) {
  currentCapture = this;
}

LibraryLogCapture::~LibraryLogCapture() {
  currentCapture = outer;
}

void LogLibraryLine(const std::string& line) {
  std::string trimmed = line;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  if (LibraryLogCapture* capture = currentCapture) {
    if (!capture->text.empty()) capture->text += "; ";
    capture->text += trimmed;
    return;
  }
  std::lock_guard lock(hookMutex);
  if (Hook()) {
    Hook()(trimmed);
  } else {
    std::fprintf(stderr, "%s\n", trimmed.c_str());
  }
}

}  // namespace zelbrin
