// The main window's transport: play, pause, stop, loop, seek, transposition, output port, the
// 100 ms display timer and the reactions to the engine's notifications.
#include <QApplication>

#include "app/Main.h"
#include "app/PortChoice.h"
#include "engine/ControllerChase.h"
#include "engine/EngineMessages.h"
#include "platform/MsClock.h"
#include "song/PlaybackState.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {
constexpr int32_t kLedLit = 0x40FFFF;
constexpr int32_t kLedDefault = 0x20000000;
}  // namespace

uint32_t SeekTime(int x, int width, uint32_t total) {
  if (width <= 0) return 0;
  x = std::clamp(x, 0, width);
  const uint64_t product = static_cast<uint64_t>(x) * total;
  const uint64_t w = static_cast<uint64_t>(width);
  uint64_t q = product / w;
  const uint64_t twice = (product % w) * 2;
  if (twice > w || (twice == w && (q & 1) != 0)) ++q;
  return static_cast<uint32_t>(q);
}

void TMainForm::ChaseControllers() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  SendChase(*engine, engine->CurrentOut.load(), ComputeChase(*song));
}

void TMainForm::PlayBtnClick() {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const uint8_t state = TransportState.load(std::memory_order_acquire);
  if (state == 1) {
    // Resume: the channels get back what the song set before the cursors, then playback goes on.
    ChaseControllers();
    const uint32_t now = timeGetTime();
    StartTime.store(StartTime.load() + (now - StopTime.load()), std::memory_order_release);
    SysExCursor.store(SavedSysExCursor.load(), std::memory_order_release);
    Playing.store(true, std::memory_order_seq_cst);
  } else if (state == 2 && !song->FileName.empty()) {
    TSMF::Rewind();
    ClearLyricLines();
    engine->PlayStart();
  }
  engine->LastPlayTime.store(timeGetTime());
  SetPlayButtonState(true);
  SpinEditTranspose->setEnabled(false);
  TransportState.store(0, std::memory_order_release);
  Timer1->start();
}

void TMainForm::StopBtnClick() {
  if (Playing.load(std::memory_order_acquire)) {
    Playing.store(false, std::memory_order_seq_cst);
    PausePlayback();
  } else {
    StopPlayback();
  }
}

void TMainForm::PausePlayback() {
  TransportState.store(1, std::memory_order_release);
  engine->PlayPause();
  // All Sound Off leaves the pedal down; a held pedal would keep the next notes ringing.
  ReleaseSustain(*engine, engine->CurrentOut.load());
  SetPlayButtonState(false);
  SpinEditTranspose->setEnabled(true);
  LyricLines.EmptyAllLines();
  // The panel shows the information page from now on, not the last karaoke lines.
  KaraokeView->update();
}

void TMainForm::StopPlayback() {
  TransportState.store(2, std::memory_order_release);
  Timer1->stop();
  Playing.store(false, std::memory_order_seq_cst);
  engine->PlayStop();
  ReleaseSustain(*engine, engine->CurrentOut.load());
  if (TSMF* song = CurrentSong.load(std::memory_order_acquire)) {
    for (int n = 1; n <= song->NumTracks; ++n)
      song->Tracks[n].PlayPos.store(song->Tracks[n].FirstEvent, std::memory_order_release);
  }
  ProgressBar->setValue(0);
  StatusPanels[0]->setText(QStringLiteral("0:00"));
  KaraokeView->update();
}

void TMainForm::SetPlayButtonState(bool showPlaying) {
  PlayButtonDown = showPlaying;
  ImgButtonPLAY->ShowPressed(showPlaying);
  ImgButtonSTOP->ShowPressed(!showPlaying);
  MIDIoutComboBox->setEnabled(!showPlaying);
  MenuInfo->setEnabled(!showPlaying);
}

void TMainForm::ImgButtonPLAYMouseDown() {
  if (PlayButtonDown) return;
  SetPlayButtonState(true);
  QApplication::processEvents();
  PlayBtnClick();
}

void TMainForm::ImgButtonSTOPMouseDown() {
  SetPlayButtonState(false);
}

void TMainForm::LoopBtnClick() {
  LoopMode = !LoopMode;
  LoopBtn->setIcon(QIcon(MakeLoopPicture(LoopMode)));
}

void TMainForm::ProgressBarMouseDown(int x) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const uint32_t t = SeekTime(x, ProgressBar->width(), song->TotalTime);
  if (Playing.load(std::memory_order_acquire)) StopBtnClick();  // pauses
  if (TransportState.load() != 1) {
    // Stopped (or ended): the click starts the song at t. Everything but the track cursors starts
    // from the beginning, so the SysEx messages before t follow one per tick, as after a jump.
    Playing.store(false, std::memory_order_seq_cst);
    engine->WaitForTickToFinish();
    TSMF::Rewind();
    ClearLyricLines();
    SavedSysExCursor.store(SysExCursor.load(), std::memory_order_release);
    SysExCursor.store(nullptr, std::memory_order_release);
    TransportState.store(1, std::memory_order_release);
  }
  song->SetPlayPosition(t);
  if (song->HasLyrics()) LyricLines.SeekLyrics(*song, t, KaraokeView);
  const uint32_t now = timeGetTime();
  StartTime.store(now - t, std::memory_order_release);
  StopTime.store(now, std::memory_order_release);
  PlayBtnClick();
}

void TMainForm::SpinEditTransposeChange(int value) {
  if (TSMF* song = CurrentSong.load(std::memory_order_acquire))
    song->Transpose.store(static_cast<int8_t>(value), std::memory_order_relaxed);
}

void TMainForm::SpinEditMidiInputChange(int value) {
  engine->ThruChannel.store(static_cast<uint8_t>(value - 1), std::memory_order_relaxed);
}

void TMainForm::MIDIoutComboBoxSelect(int index) {
  engine->FullReset(engine->CurrentOut.load());
  engine->CurrentOut.store(index);
  ShowCapsLabels();
  portChosenByUser = true;
  chosenPortName = MIDIoutComboBox->itemText(index);
  const bool usable = index >= 0 && engine->MidiOutHandles.Get(index) != 0;
  if (usable) {
    NoSoundReason.clear();
  } else {
    NoSoundReason = NoSoundText(true, outOpenError);
    StatusPanels[3]->setText(QString::fromStdString(NoSoundReason));
    StatusPanels[3]->setToolTip(QString::fromStdString(NoSoundReason));
  }
}

void TMainForm::TimerFunction() {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const int64_t elapsed = Elapsed.load(std::memory_order_acquire);
  bool lyricsAtEnd = false;
  if (Playing.load(std::memory_order_acquire) && song != nullptr) {
    StatusPanels[0]->setText(QString::fromStdString(FormatMinSec(elapsed / 1000)));
    if (song->TotalTime != 0)
      ProgressBar->setValue(static_cast<int>(std::clamp<int64_t>(999 * elapsed / song->TotalTime, 0, 999)));
    TrackView->RepaintClips();
    if (TrackView->BarPanel) TrackView->BarPanel->repaint();

    // One tempo entry per tick at most. An entry too fast to show as BPM is passed over, or it
    // would hold back every later one.
    R_TEMPO* tempo = reinterpret_cast<R_TEMPO*>(song->TempoList.PlayPos.load(std::memory_order_acquire));
    if (tempo != nullptr && tempo->Tempo != 0 && static_cast<int64_t>(tempo->AbsTime) <= elapsed) {
      if (tempo->BPM > 0) {
        TempoShown = QString::number(tempo->BPM) + QStringLiteral(" BPM");
        StatusPanels[2]->setText(TempoShown);
        TrackView->TempoLabel->setText(TempoShown);
      }
      song->TempoList.PlayPos.store(reinterpret_cast<R_MIDI_EVENT*>(tempo + 1), std::memory_order_release);
    }
    R_MIDI_EVENT* sig = song->TimeSigList.PlayPos.load(std::memory_order_acquire);
    if (sig != nullptr && sig->TimeSig != 0 && static_cast<int64_t>(sig->AbsTime) <= elapsed) {
      TimeSigShown = TTrackManagerPanel::TimeSigText(sig->TimeSig);
      TrackView->TimeSigLabel->setText(TimeSigShown);
      song->TimeSigList.PlayPos.store(sig + 1, std::memory_order_release);
    }
    if (song->HasLyrics()) lyricsAtEnd = StepLyrics();
  }
  if (lyricsAtEnd) return;
  if (ledColor > 0) {
    const int32_t r = (ledColor & 0xFF) / 2, g = ((ledColor >> 8) & 0xFF) / 2,
                  b = ((ledColor >> 16) & 0xFF) / 2;
    SetLedColor(r + g * 256 + b * 65536);
  }
}

void TMainForm::SetLedColor(int32_t colour) {
  ledColor = colour;
  QPalette pal = PanelInputLED->palette();
  if (colour == kLedDefault)
    pal = QPalette();
  else
    pal.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
  PanelInputLED->setPalette(pal);
}

void TMainForm::ClearLyricLines() {
  LyricLines.ClearLyricLines();
}

bool TMainForm::StepLyrics() {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return false;
  return LyricLines.StepLyrics(*song, Elapsed.load(std::memory_order_acquire), KaraokeView);
}

void TMainForm::HandleNotification(const Notification& n) {
  if (n.message == WM_ENGINE_STATUS && n.wParam == kStatusSongEnded) {
    if (AutoPlay) {
      AutoPlayNext();
    } else if (LoopMode) {
      StopBtnClick();
      PlayBtnClick();
    } else {
      PausePlayback();
      StopBtnClick();
    }
  } else if (n.message == WM_MIDI_IN_ACTIVITY) {
    SetLedColor(kLedLit);
  } else if (n.message == WM_PORT_ERROR && n.wParam == kPortErrOutOpen) {
    // Not shown by itself; it tells the user why there is no sound when no port can play.
    outOpenError = static_cast<uint32_t>(n.lParam);
  }
}

}  // namespace zelbrin
