#pragma once
// Where the messages of FluidSynth and libasound go: into the diagnosis of the open that is
// under way on the calling thread, otherwise to a hook the program sets (standard error when
// none is set). Neither library is silenced for the whole process.
#include <functional>
#include <string>

namespace zelbrin {

using LibraryLogHook = std::function<void(const std::string& line)>;

/// Sets the hook for library messages outside a capture; nullptr restores standard error.
void SetLibraryLogHook(LibraryLogHook hook);

/// Routes FluidSynth's and libasound's messages through this file; safe to call more than once.
void RouteLibraryMessages();

/// While alive, library messages of the calling thread are collected here instead of going to
/// the hook, so that a failed open can say in words what the library said.
class LibraryLogCapture {
 public:
  LibraryLogCapture();
  ~LibraryLogCapture();
  LibraryLogCapture(const LibraryLogCapture&) = delete;
  LibraryLogCapture& operator=(const LibraryLogCapture&) = delete;

  /// The collected lines, "; "-separated; empty when the libraries said nothing.
  std::string Text() const { return text; }
  void Clear() { text.clear(); }

 private:
  friend void LogLibraryLine(const std::string& line);
  LibraryLogCapture* outer;
  std::string text;
};

/// Hands one library message to the capture of the calling thread or to the hook.
void LogLibraryLine(const std::string& line);

/// Marks the calling thread as rendering sound while alive: library messages written meanwhile
/// go into a fixed buffer without allocating or locking, and FlushLibraryLog hands them on.
class RenderingScope {
 public:
  RenderingScope();
  ~RenderingScope();
  RenderingScope(const RenderingScope&) = delete;
  RenderingScope& operator=(const RenderingScope&) = delete;

 private:
  bool outer;
};

/// True on a thread inside a RenderingScope.
bool InsideRendering();

/// Hands the messages written while rendering to the hook, then a line with the number of those
/// lost since the last flush, if any; any thread but a rendering one. Returns how many were
/// handed on.
int FlushLibraryLog();

/// Messages written while rendering that found the buffer full.
uint64_t LostLibraryLines();

}  // namespace zelbrin
