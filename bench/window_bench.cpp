// The main window offscreen on a virtual port, as a user drives it:
//   BM_LoadFile/10x       LoadFile of read_bench's 10x file: reading and building the track view
//                         (playback starts as after any load and is stopped outside the timing);
//   BM_LoadFileShown/10x  the same and the event loop's turn that paints the view;
//   BM_LoadFileFirst/10x  the window's first load (shown), before any song has been loaded;
//   BM_WindowStressRun    a stress run over the stress benchmarks' 20 000 files, up to its end
//                         (the OK button is pressed by a timer); reports files per second;
//   BM_WindowStressRun/synth  the same with the built-in synth chosen, its sound going to ALSA's
//                         null device (which the synth paces itself), or to the sink of
//                         $ZELBRIN_BENCH_PCM_PACER (a built pcm_pacer module) that takes sound
//                         in real time as a card does.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/Main.h"
#include "app/StresstestProgressWin.h"
#include "platform/BuiltInSynth.h"
#include "platform/VirtualMidi.h"
#include "song/Messages.h"
#include "support/BenchSongs.h"

namespace {

using zelbrin::TMainForm;

struct Window {
  explicit Window(std::unique_ptr<zelbrin::MidiSystem> system = nullptr) {
    if (!system) {
      auto virtualPorts = std::make_unique<zelbrin::VirtualMidiSystem>();
      virtualPorts->AddOutput("Out A");
      system = std::move(virtualPorts);
    }
    zelbrin::TMainFormSetup setup;
    setup.System = std::move(system);
    setup.SettingsPath = dir.filePath("Zelbrin.ini");
    setup.Arguments = {"/usr/bin/zelbrin"};
    form = std::make_unique<TMainForm>(std::move(setup));
    form->resize(1200, 800);
    form->show();
    QElapsedTimer waited;
    waited.start();
    while (!form->StartupDone() && waited.elapsed() < 20000)
      QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  QTemporaryDir dir;
  std::unique_ptr<TMainForm> form;
};

// Built on first use and destroyed in main before the application object.
std::unique_ptr<Window> theWindow;

Window& TheWindow() {
  if (!theWindow) theWindow = std::make_unique<Window>();
  return *theWindow;
}

// Counts paint events that reach the track strips, so the benchmark shows that it really paints.
class PaintCounter : public QObject {
 public:
  int64_t paints = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

std::string BigFile(Window& window) {
  static const std::string path = [&] {
    const std::string name = window.dir.filePath("bench10x.mid").toStdString();
    const zelbrin::test::Bytes image = zelbrin::test::BenchSongImage(10);
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f != nullptr) {
      std::fwrite(image.data(), 1, image.size(), f);
      std::fclose(f);
    }
    return name;
  }();
  return path;
}

void LoadBigFile(benchmark::State& state, bool paint, bool first = false) {
  Window& window = TheWindow();
  if (!window.form->StartupDone()) {
    state.SkipWithError("the window did not start");
    return;
  }
  const std::string path = BigFile(window);
  // Measured as the next load, one song after another; BM_LoadFileFirst has the first one.
  if (!first) {
    window.form->LoadFile(path);
    window.form->StopBtnClick();
    QApplication::processEvents();
  }
  PaintCounter counter;
  for (auto _ : state) {
    const int32_t result = window.form->LoadFile(path);
    for (auto& panel : window.form->TrackView->ClipPanels) panel->installEventFilter(&counter);
    if (paint) QApplication::processEvents();
    state.PauseTiming();
    window.form->StopBtnClick();
    QApplication::processEvents();
    state.ResumeTiming();
    if (result != 0) {
      state.SkipWithError(("LoadFile result " + std::to_string(result)).c_str());
      return;
    }
  }
  state.counters["strip_paints_per_load"] =
      static_cast<double>(counter.paints) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BM_LoadFileFirst(benchmark::State& state) {
  LoadBigFile(state, true, true);
}

void BM_LoadFile(benchmark::State& state) {
  LoadBigFile(state, false);
}

void BM_LoadFileShown(benchmark::State& state) {
  LoadBigFile(state, true);
}

void StressRun(benchmark::State& state, Window& window) {
  if (!window.form->StartupDone()) {
    state.SkipWithError("the window did not start");
    return;
  }
  const std::string& folder = zelbrin::test::StressBenchFolder();
  TMainForm& form = *window.form;
  // The final message box would wait for a click; its text is kept instead.
  std::string lastMessage;
  zelbrin::SetMessageHook([&lastMessage](const std::string& text) { lastMessage = text; });
  QTimer acknowledger;
  QObject::connect(&acknowledger, &QTimer::timeout, [&form] {
    if (form.StresstestForm && form.StresstestForm->ButtonOK->isEnabled())
      form.StresstestForm->ButtonOK->click();
  });
  acknowledger.start(5);
  int64_t files = 0;
  for (auto _ : state) {
    form.RunStressTestOn(folder);
    files += zelbrin::test::kStressBenchFiles;
  }
  acknowledger.stop();
  zelbrin::SetMessageHook(nullptr);
  if (lastMessage.rfind("FileReport was saved as", 0) != 0) state.SkipWithError(lastMessage.c_str());
  state.counters["files_per_second"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsRate);
}

void BM_WindowStressRun(benchmark::State& state) {
  StressRun(state, TheWindow());
}

// The scratch home whose ALSA default device the synth plays to; set before ALSA reads its
// configuration, which it does once.
void UseBenchSoundDevice() {
  static QTemporaryDir home;
  std::ofstream rc(home.filePath(".asoundrc").toStdString());
  const char* pacer = std::getenv("ZELBRIN_BENCH_PCM_PACER");
  if (pacer != nullptr && *pacer != '\0')
    rc << "pcm_type.pacer { lib \"" << pacer << "\" }\npcm.!default { type pacer }\n";
  else
    rc << "pcm.!default { type null }\n";
  qputenv("HOME", home.path().toLocal8Bit());
}

void BM_WindowStressRunSynth(benchmark::State& state) {
  // One window at a time: the engine's song and port are the program's own.
  theWindow.reset();
  zelbrin::BuiltInSynthOptions options;
  options.audioDriver = "alsa";
  auto synth = std::make_unique<zelbrin::BuiltInSynthSystem>(options);
  zelbrin::BuiltInSynthSystem* port = synth.get();
  Window window(std::move(synth));
  if (port->AudioDriver().empty()) {
    state.SkipWithError("the built-in synth did not open (no sound font?)");
    return;
  }
  StressRun(state, window);
  state.counters["underruns"] = static_cast<double>(port->Underruns());
}

// Runs first: the window's first load of any song.
BENCHMARK(BM_LoadFileFirst)
    ->Name("BM_LoadFileFirst/10x")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_LoadFile)->Name("BM_LoadFile/10x")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFileShown)->Name("BM_LoadFileShown/10x")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStressRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_WindowStressRunSynth)
    ->Name("BM_WindowStressRun/synth")
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  UseBenchSoundDevice();
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  theWindow.reset();
  return 0;
}
