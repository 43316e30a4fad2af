/*
 * Keeps the message hook and the beep hook in function-local statics, built on first use, so that
 * even another file's static initializer can set them. Each is tested before its call because
 * calling an empty std::function throws; a beep without a hook is dropped.
 */
#include "song/Messages.h"

#include <cstdio>

namespace zelbrin {

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
BeepHook& Beep() {
  static BeepHook hook;
  return hook;
}
}  // namespace

void SetMessageHook(MessageHook hook) {
  Hook() = std::move(hook);
}
MessageHook ReplaceMessageHook(MessageHook hook) {
  MessageHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}
void SetBeepHook(BeepHook hook) {
  Beep() = std::move(hook);
}

void ShowMessage(const std::string& text) {
  if (Hook()) {
    Hook()(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

void MessageBeep() {
  if (Beep()) Beep()();
}

}  // namespace zelbrin
