/*
 * Starts the main window on virtual MIDI ports and writes small song files for it. Open sets up
 * the ports, hands them to Create and then waits for the end of start-up, while Create alone
 * returns as soon as the window is shown. The fixture keeps a plain pointer to the ports, which is
 * meant for use while the window lives.
 */
#include "AppTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cstdio>

namespace zelbrin::test {

void MainFormFixture::Create(const QString& settingsPath, std::vector<std::string> args,
                             std::unique_ptr<VirtualMidiSystem> system, int portWaitLimitMs) {
  if (!system) {
    system = std::make_unique<VirtualMidiSystem>();
    system->AddOutput("Out A");
  }
  // Taken before the move below, which leaves system empty.
  midi = system.get();
  TMainFormSetup setup;
  setup.System = std::move(system);
  setup.SettingsPath = settingsPath;
  // Arguments start with the program's path, as in main().
  args.insert(args.begin(), "/usr/bin/zelbrin");
  setup.Arguments = std::move(args);
  setup.PortWaitLimitMs = portWaitLimitMs;
  form = std::make_unique<TMainForm>(std::move(setup));
  form->show();
}

bool MainFormFixture::Open(const QString& settingsPath, std::vector<std::string> args,
                           const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                           const std::function<void(VirtualMidiSystem&)>& prepare) {
  auto system = std::make_unique<VirtualMidiSystem>();
  for (const std::string& name : outputs) system->AddOutput(name);
  for (const std::string& name : inputs) system->AddInput(name);
  if (prepare) prepare(*system);
  Create(settingsPath, std::move(args), std::move(system));
  // qWaitFor keeps processing events, so start-up can go on during the wait.
  return QTest::qWaitFor([this] { return form->StartupDone(); }, 10000);
}

std::string WriteSongFile(const std::string& path, const Bytes& bytes) {
  const QByteArray name = QByteArray::fromStdString(path);
  QDir().mkpath(QFile::decodeName(name.left(name.lastIndexOf('/'))));
  // Written through the bytes: a name that is not UTF-8 has no QString.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return {};
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. It also reports
  // errors that show up only when buffered data is flushed.
  return std::fclose(f) == 0 && ok ? path : std::string();
}

Bytes ShortSongBytes() {
  // The tempo is 500000 microseconds per quarter, so the note lasts 288 / 480 * 500 = 300 ms.
  TrackBuilder t;
  // 480 ticks per quarter at 120 BPM: 288 ticks are 300 ms.
  t.Tempo(0, 500000).NoteOn(0, 0, 72, 100).NoteOff(288, 0, 72).EndOfTrack();
  return SmfBuilder(0, 480).AddTrack(t).Build();
}

}  // namespace zelbrin::test
