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
#include "support/SmfBuilder.h"

namespace {

using zelbrin::test::Bytes;

// The same file as read_bench's 10x file: 16 tracks of running-status notes, a text every 1000
// notes, tempo changes in track 1.
constexpr int kTracks = 16;
constexpr uint32_t kNotes = 4000000;
constexpr uint32_t kTempoChanges = 20000;
constexpr uint32_t kNotesPerText = 1000;
constexpr int kClipWidth = 1200;

void PutVlq(Bytes& out, uint32_t value) {
  const Bytes vlq = zelbrin::test::Vlq(value);
  out.insert(out.end(), vlq.begin(), vlq.end());
}

void PutMeta(Bytes& out, uint32_t delta, uint8_t type, const Bytes& payload) {
  PutVlq(out, delta);
  out.push_back(0xFF);
  out.push_back(type);
  PutVlq(out, static_cast<uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
}

Bytes TrackBody(int track, uint32_t notes, uint32_t tempoChanges) {
  Bytes body;
  body.reserve(notes * 4);
  const auto channel = static_cast<uint8_t>((track - 1) & 0x0F);
  const std::string name = "Spur " + std::to_string(track);
  PutMeta(body, 0, 0x03, Bytes(name.begin(), name.end()));
  const uint32_t notesPerTempo = tempoChanges ? notes / tempoChanges : 0;
  uint32_t pending = 0;
  bool statusDue = true;
  for (uint32_t i = 0; i < notes; ++i) {
    if (notesPerTempo != 0 && i % notesPerTempo == 0 && i / notesPerTempo < tempoChanges) {
      const uint32_t tempo = 400000 + (i / notesPerTempo % 50) * 4000;
      PutMeta(
          body, pending, 0x51,
          {static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)});
      pending = 0;
      statusDue = true;
    }
    if (i % kNotesPerText == 0) {
      const std::string text = "Abschnitt " + std::to_string(i / kNotesPerText);
      PutMeta(body, pending, 0x01, Bytes(text.begin(), text.end()));
      pending = 0;
      statusDue = true;
    }
    const bool on = i % 2 == 0;
    PutVlq(body, pending + (on ? 120 : 240));
    pending = 0;
    if (statusDue) body.push_back(static_cast<uint8_t>(0x90 | channel));
    statusDue = false;
    body.push_back(static_cast<uint8_t>(36 + (i / 2 + track * 7) % 60));
    body.push_back(on ? static_cast<uint8_t>(64 + i % 40) : 0);
  }
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return body;
}

Bytes Image() {
  zelbrin::test::SmfBuilder file(1, 480);
  for (int track = 1; track <= kTracks; ++track) {
    zelbrin::test::TrackBuilder builder;
    builder.Raw(TrackBody(track, kNotes / kTracks, track == 1 ? kTempoChanges : 0));
    file.AddTrack(builder);
  }
  return file.Build();
}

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
    const Bytes image = Image();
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
