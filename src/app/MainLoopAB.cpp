// The main window's A-B loop: the marks, their buttons, keys and menu entries, and the jump
// from B back to A.
#include <QLabel>
#include <QMenuBar>
#include <QTimer>

#include "app/Main.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

namespace {

// How long a hint stands in the status bar before what it covered comes back.
constexpr int kHintMs = 3000;

// A hint in place of the panel's text, which comes back unless something newer replaced the hint.
void ShowBriefly(QLabel* panel, const QString& hint) {
  if (panel->text() == hint) return;
  const QString covered = panel->text();
  panel->setText(hint);
  QTimer::singleShot(kHintMs, panel, [panel, hint, covered] {
    if (panel->text() == hint) panel->setText(covered);
  });
}

}  // namespace

void TMainForm::BuildLoopControls(const QFont& small) {
  auto button = [&](const QString& text, const QString& tip, void (TMainForm::*slot)()) {
    auto* b = new QToolButton(TransportPanel);
    b->setText(text);
    b->setFont(small);
    b->setToolTip(tip);
    connect(b, &QToolButton::clicked, this, slot);
    return b;
  };
  BtnLoopA = button(QStringLiteral("A"), tr("Schleifenanfang an der Spielposition setzen (A)"),
                    &TMainForm::SetLoopA);
  BtnLoopB =
      button(QStringLiteral("B"), tr("Schleifenende an der Spielposition setzen (B)"), &TMainForm::SetLoopB);
  BtnLoopClear = button(tr("A–B aus"), tr("A–B-Schleife aufheben (X)"), &TMainForm::ClearLoopAB);
}

int64_t TMainForm::PlayingPositionMs() const {
  const PlayState state = transport->State();
  if (state == PlayState::Stopped || CurrentSong.load(std::memory_order_acquire) == nullptr) return 0;
  if (state == PlayState::Paused) {
    // While paused the ticks run the clock on; the place is where the pause left it.
    return std::max<int64_t>(
        0, SongMsAt(StopTime.load(std::memory_order_acquire), StartTime.load(std::memory_order_acquire),
                    TempoPercent.load(std::memory_order_acquire)));
  }
  return std::max<int64_t>(0, Elapsed.load(std::memory_order_acquire));
}

int64_t TMainForm::MarkPositionMs() const {
  // A key pressed at what is heard means that place: the output's latency behind what was sent.
  // Paused, nothing is on its way, and the place is the pause.
  return transport->State() == PlayState::Playing ? HeardPositionMs() : PlayingPositionMs();
}

void TMainForm::SetLoopA() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  LoopA = std::min<int64_t>(MarkPositionMs(), song->TotalTime);
  // A new start after the end begins a new stretch.
  if (LoopB >= 0 && LoopB <= LoopA) LoopB = -1;
  ShowLoopMarks();
}

void TMainForm::SetLoopB() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const int64_t at = std::min<int64_t>(MarkPositionMs(), song->TotalTime);
  // Without A the stretch starts at the beginning.
  if (LoopA < 0) LoopA = 0;
  if (at <= LoopA) {
    ShowBriefly(StatusPanels[3], tr("B muss hinter A liegen."));
    return;
  }
  LoopB = at;
  ShowLoopMarks();
}

void TMainForm::ClearLoopAB() {
  LoopA = LoopB = -1;
  ShowLoopMarks();
}

void TMainForm::ShowLoopMarks() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const bool both = LoopA >= 0 && LoopB > LoopA;
  // The tick stops at B and says so; the jump back is this window's.
  transport->SetLoopEnd(both ? LoopB : -1);
  ProgressBar->SetMarks(LoopA, LoopB, song != nullptr ? song->TotalTime : 0);
  UpdateControls();
}

void TMainForm::PlaceDisplayCursors(uint32_t t) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  // The last entry at or before t is shown at the next display tick, the later ones at their times.
  if (auto* tempo = reinterpret_cast<R_TEMPO*>(song->TempoList.FirstEvent)) {
    while (tempo->Tempo != 0 && (tempo + 1)->Tempo != 0 && (tempo + 1)->AbsTime <= t) ++tempo;
    song->TempoList.PlayPos.store(reinterpret_cast<R_MIDI_EVENT*>(tempo), std::memory_order_release);
  }
  if (R_MIDI_EVENT* sig = song->TimeSigList.FirstEvent) {
    while (sig->TimeSig != 0 && (sig + 1)->TimeSig != 0 && (sig + 1)->AbsTime <= t) ++sig;
    song->TimeSigList.PlayPos.store(sig, std::memory_order_release);
  }
}

void TMainForm::JumpToLoopStart() {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || LoopA < 0 || LoopB <= LoopA) return;
  transport->PlayFrom(static_cast<uint32_t>(LoopA));
}

}  // namespace zelbrin
