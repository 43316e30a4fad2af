#pragma once
// The one way the song and engine show a message to the user; the application sets the hook
// (a message box in the window, standard error in the command-line tool, a recorder in tests).
#include <functional>
#include <string>

namespace zelbrin {

using MessageHook = std::function<void(const std::string&)>;
using BeepHook = std::function<void()>;

void SetMessageHook(MessageHook hook);
/// Sets hook and returns the one it replaces, so that a caller can put it back.
MessageHook ReplaceMessageHook(MessageHook hook);
void SetBeepHook(BeepHook hook);
/// Shows text; standard error when no hook is set.
void ShowMessage(const std::string& text);
void MessageBeep();

}  // namespace zelbrin
