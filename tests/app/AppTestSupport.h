#pragma once
// The main window on virtual ports, for the window's test programs, and song files to load.
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/VirtualMidi.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {

class MainFormFixture {
 public:
  /// Builds the window on virtual outputs named outputs and inputs named inputs, with settings
  /// at settingsPath and the command-line arguments args (without the program), and shows it.
  /// prepare runs on the ports before the window gets them. False when start-up did not end
  /// within ten seconds.
  bool Open(const QString& settingsPath, std::vector<std::string> args = {},
            const std::vector<std::string>& outputs = {"Out A"}, const std::vector<std::string>& inputs = {},
            const std::function<void(VirtualMidiSystem&)>& prepare = nullptr);
  /// Builds and shows the window without waiting for its start-up.
  void Create(const QString& settingsPath, std::vector<std::string> args = {},
              std::unique_ptr<VirtualMidiSystem> system = nullptr, int portWaitLimitMs = 15000);
  void Close() { form.reset(); }

  std::unique_ptr<TMainForm> form;
  VirtualMidiSystem* midi = nullptr;  // owned by the window's engine
};

/// Writes bytes to path (a file name as bytes; folders are created); the path, empty on failure.
std::string WriteSongFile(const std::string& path, const Bytes& bytes);
/// A song with one note of 300 ms.
Bytes ShortSongBytes();

}  // namespace zelbrin::test
