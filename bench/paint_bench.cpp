// Repaint cost of the track strips: every clip panel of the 10x reader benchmark file (16 tracks,
// 4 million note messages) at 1200 pixels, offscreen, while Elapsed moves. One iteration is one
// repaint of the whole view.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "display/SizeablePanels.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "support/BenchSongs.h"

namespace {

using zelbrin::test::Bytes;

// The same file as read_bench's 10x file.
constexpr uint32_t kScale = 10;
constexpr int kTracks = zelbrin::test::kBenchTracks;
constexpr uint32_t kNotes = zelbrin::test::kBenchNotesAt1x * kScale;
constexpr int kClipWidth = 1200;

// Counts paint events that reach the clip panels, so the benchmark shows that it really paints.
class PaintCounter : public QObject {
 public:
  int64_t paints = 0;
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

struct View {
  View() {
    const Bytes image = zelbrin::test::BenchSongImage(kScale);
    song = std::make_unique<zelbrin::TSMF>();
    const int result = song->ReadImage(image.data(), static_cast<uint32_t>(image.size()), "bench.mid");
    readResult = result;
    zelbrin::CurrentSong.store(song.get());
    window = std::make_unique<QWidget>();
    const int height = 26 + kTracks * 40;
    window->resize(280 + 3 + kClipWidth + 2, height);
    auto* info = new QWidget(window.get());
    info->setGeometry(0, 0, 280, height);
    auto* clips = new QWidget(window.get());
    clips->setGeometry(283, 0, kClipWidth + 2, height);
    manager = new zelbrin::TTrackManagerPanel(info, clips);
    manager->BuildTrackView(info, clips);
    manager->SetClipWidths(kClipWidth + 2);
    for (auto& panel : manager->ClipPanels) panel->installEventFilter(&counter);
    window->show();
    QApplication::processEvents();
  }
  std::unique_ptr<zelbrin::TSMF> song;
  std::unique_ptr<QWidget> window;
  zelbrin::TTrackManagerPanel* manager = nullptr;
  PaintCounter counter;
  int readResult = 0;
};

// Built on first use and destroyed in main before the application object.
std::unique_ptr<View> theView;

View& TheView() {
  if (!theView) theView = std::make_unique<View>();
  return *theView;
}

// Steady state during playback: the columns are known, only the colours move with Elapsed.
void BM_RepaintWholeView(benchmark::State& state) {
  View& view = TheView();
  if (view.readResult != 0) {
    state.SkipWithError("reader failed");
    return;
  }
  view.manager->RepaintClips();  // the first paint works out the columns
  const int64_t total = view.song->TotalTime;
  int64_t elapsed = 0;
  view.counter.paints = 0;
  for (auto _ : state) {
    elapsed = (elapsed + 100) % (total + 1);
    zelbrin::Elapsed.store(elapsed);
    view.manager->RepaintClips();
    view.manager->BarPanel->repaint();
  }
  state.counters["clip_paints_per_iteration"] =
      static_cast<double>(view.counter.paints) / static_cast<double>(state.iterations());
  state.counters["note_messages"] = static_cast<double>(kNotes);
  state.counters["clip_width"] = kClipWidth;
}

// The paint after a width change walks every event once to find the columns again.
void BM_RepaintAfterResize(benchmark::State& state) {
  View& view = TheView();
  if (view.readResult != 0) {
    state.SkipWithError("reader failed");
    return;
  }
  int width = kClipWidth + 2;
  for (auto _ : state) {
    width = width == kClipWidth + 2 ? kClipWidth + 1 : kClipWidth + 2;
    view.manager->SetClipWidths(width);
    view.manager->RepaintClips();
  }
  view.manager->SetClipWidths(kClipWidth + 2);
}

// The strips' own painting without the window system: each panel rendered into one image.
void BM_RenderStripsIntoImage(benchmark::State& state) {
  View& view = TheView();
  if (view.readResult != 0) {
    state.SkipWithError("reader failed");
    return;
  }
  QImage image(kClipWidth, kTracks * 40, QImage::Format_ARGB32_Premultiplied);
  const int64_t total = view.song->TotalTime;
  int64_t elapsed = 0;
  for (auto _ : state) {
    elapsed = (elapsed + 100) % (total + 1);
    zelbrin::Elapsed.store(elapsed);
    QPainter painter(&image);
    for (size_t i = 0; i < view.manager->ClipPanels.size(); ++i)
      view.manager->ClipPanels[i]->render(&painter, QPoint(0, static_cast<int>(i) * 40), QRegion(),
                                          QWidget::DrawWindowBackground);
  }
}

BENCHMARK(BM_RenderStripsIntoImage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintWholeView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RepaintAfterResize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  theView.reset();
  benchmark::Shutdown();
  return 0;
}
