// The main window's transport: play, pause, stop, loop, seek, transposition, output port, the
// 100 ms display timer and the reactions to the engine's notifications.
#include <QApplication>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <cmath>

#include "app/Main.h"
#include "app/PortChoice.h"
#include "engine/EngineMessages.h"
#include "engine/RingOut.h"
#include "platform/BuiltInSynth.h"
#include "platform/MsClock.h"
#include "song/PlaySpeed.h"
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

uint32_t PlayedBpm(uint32_t tempo, uint32_t bpm, uint32_t percent) {
  if (percent == 100) return bpm;
  if (tempo == 0) return (bpm * percent + 50) / 100;
  // From the exact tempo, so that 50 % of 100.4 BPM reads 50, not 50 of 100.
  return static_cast<uint32_t>(std::llround(60'000'000.0 * percent / (100.0 * tempo)));
}

void TMainForm::ShowPlayedTempo() {
  const uint32_t bpm =
      PlayedBpm(TempoEntryShown, TempoEntryBpm, TempoPercent.load(std::memory_order_acquire));
  TempoShown = QString::number(bpm) + QStringLiteral(" BPM");
  StatusPanels[2]->setText(TempoShown);
  TrackView->TempoLabel->setText(TempoShown);
}

void TMainForm::PlayBtnClick() {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  // Play during a tail starts the song again, as after its end.
  if (RingingOut()) CutRingOut();
  if (transport->State() == PlayState::Stopped && song->FileName.empty()) return;
  if (transport->Play()) return;
  // Pressed while it plays (or has just ended): the buttons and the display follow still.
  SetPlayButtonState(true);
  Timer1->start();
}

void TMainForm::StopBtnClick() {
  if (Playing.load(std::memory_order_acquire)) {
    PausePlayback();
  } else {
    StopPlayback();
  }
}

void TMainForm::PausePlayback() {
  transport->Pause();
  SetPlayButtonState(false);
}

void TMainForm::StopPlayback() {
  transport->Stop();
}

void TMainForm::PlayStateChanged(PlayState state) {
  // A song started from the top, or moved to from there, shows its lyrics from the start.
  if (state != PlayState::Stopped && shownState == PlayState::Stopped) ClearLyricLines();
  switch (state) {
    case PlayState::Playing:
      PlayButtonDown = true;
      Timer1->start();
      break;
    case PlayState::Paused:
      // The reset ends a tail that still rings; what was to follow it is the caller's now.
      CancelRingOut();
      PlayButtonDown = false;
      LyricLines.EmptyAllLines();
      // The panel shows the information page from now on, not the last karaoke lines.
      KaraokeView->update();
      break;
    case PlayState::Stopped:
      CancelRingOut();
      PlayButtonDown = false;
      Timer1->stop();
      ProgressBar->setValue(0);
      StatusPanels[0]->setText(QStringLiteral("0:00"));
      KaraokeView->update();
      break;
  }
  shownState = state;
  UpdateControls();
}

void TMainForm::PositionMoved(uint32_t ms) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  // A jump during the tail (from the lyrics screen) plays on from there: the stop or the next
  // entry that was to follow the tail no longer does.
  if (RingingOut()) CancelRingOut();
  const int64_t heard = std::max<int64_t>(0, int64_t{ms} - OutputLatencyMs);
  if (song->HasLyrics()) LyricLines.SeekLyrics(*song, heard, KaraokeView);
  PlaceDisplayCursors(ms);
  emit PositionJumped(static_cast<qint64>(ms));
}

void TMainForm::TempoChanged(uint32_t percent) {
  // The control shows the tempo however it was set (here, or by the desktop controls).
  const QSignalBlocker quiet(SpinEditTempo);
  SpinEditTempo->setValue(static_cast<int>(percent));
  ShowPlayedTempo();
  RememberSongChoices();
  emit TransportChanged();
}

void TMainForm::RingOut(std::function<void()> then, uint32_t extraMs) {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const uint32_t ms =
      (song != nullptr ? RingOutMs(*song, TempoPercent.load(std::memory_order_acquire)) : 0) + extraMs;
  if (ms == 0) {
    then();
    return;
  }
  // A timer, not a wait: the window stays live, and a user action during the tail ends it.
  if (RingOutTimer == nullptr) {
    RingOutTimer = new QTimer(this);
    RingOutTimer->setSingleShot(true);
    connect(RingOutTimer, &QTimer::timeout, this, [this] {
      std::function<void()> next = std::move(afterRingOut);
      afterRingOut = nullptr;
      if (next) next();
    });
  }
  afterRingOut = std::move(then);
  RingOutTimer->start(static_cast<int>(ms));
}

bool TMainForm::RingingOut() const {
  return RingOutTimer != nullptr && RingOutTimer->isActive();
}

void TMainForm::CancelRingOut() {
  if (RingOutTimer != nullptr) RingOutTimer->stop();
  afterRingOut = nullptr;
}

void TMainForm::CutRingOut() {
  PausePlayback();
  StopPlayback();
}

void TMainForm::SetPlayButtonState(bool showPlaying) {
  PlayButtonDown = showPlaying;
  UpdateControls();
}

void TMainForm::UpdateControls() {
  ImgButtonPLAY->ShowPressed(PlayButtonDown);
  ImgButtonSTOP->ShowPressed(!PlayButtonDown);
  // The port and the transposition change only while nothing sounds (and not while a press of
  // play is on its way).
  const bool locked = PlayButtonDown || transport->State() == PlayState::Playing;
  MIDIoutComboBox->setEnabled(!locked);
  MenuInfo->setEnabled(!locked);
  SpinEditTranspose->setEnabled(!locked);
  // Forgetting puts the transposition back, which waits for the same.
  MenuForgetSong->setEnabled(!locked && CurrentSong.load(std::memory_order_acquire) != nullptr);
  // Only marks that are set can be cleared.
  const bool marks = LoopA >= 0 || LoopB >= 0;
  if (BtnLoopClear != nullptr) BtnLoopClear->setEnabled(marks);
  if (MenuLoopClear != nullptr) MenuLoopClear->setEnabled(marks);
  emit TransportChanged();
}

void TMainForm::ImgButtonPLAYMouseDown() {
  if (PlayButtonDown) return;
  SetPlayButtonState(true);
  // The pressed look is drawn at once; running events here would let a hand-over load inside.
  ImgButtonPLAY->repaint();
  PlayBtnClick();
}

void TMainForm::ImgButtonSTOPMouseDown() {
  SetPlayButtonState(false);
}

void TMainForm::LoopBtnClick() {
  LoopMode = !LoopMode;
  LoopBtn->setIcon(QIcon(MakeLoopPicture(LoopMode)));
  emit TransportChanged();
}

void TMainForm::ProgressBarMouseDown(int x) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  SeekTo(SeekTime(x, ProgressBar->width(), song->TotalTime));
}

void TMainForm::SeekTo(uint32_t t) {
  if (CurrentSong.load(std::memory_order_acquire) == nullptr) return;
  if (RingingOut()) CutRingOut();
  transport->Seek(t);
  PlayBtnClick();
}

void TMainForm::SpinEditTransposeChange(int value) {
  transport->SetTranspose(value);
}

void TMainForm::SpinEditTempoChange(int value) {
  transport->SetTempo(static_cast<uint32_t>(value));
}

void TMainForm::SpinEditMidiInputChange(int value) {
  engine->ThruChannel.store(static_cast<uint8_t>(value - 1), std::memory_order_relaxed);
}

void TMainForm::MIDIoutComboBoxSelect(int index) {
  transport->SelectOutput(index);
  TakeOutputLatency();
  ShowCapsLabels();
  portChosenByUser = true;
  chosenPortName = MIDIoutComboBox->itemText(index);
  portLostText.clear();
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
  if (BuiltInSynthSystem* synth = engine->System().BuiltInSynth())
    ShowBufferGrowth(synth->BufferGrowths(), synth->BufferFrames(), synth->SampleRate());
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  // What the display shows is what is heard, the output's latency after the song time.
  const int64_t elapsed = std::max<int64_t>(0, Elapsed.load(std::memory_order_acquire) - OutputLatencyMs);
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
        TempoEntryShown = tempo->Tempo;
        TempoEntryBpm = tempo->BPM;
        ShowPlayedTempo();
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
  const int64_t heard = std::max<int64_t>(0, Elapsed.load(std::memory_order_acquire) - OutputLatencyMs);
  return LyricLines.StepLyrics(*song, heard, KaraokeView);
}

void TMainForm::HandleNotification(const Notification& n) {
  if (n.message == WM_ENGINE_STATUS && n.wParam == kStatusSongEnded) {
    // The end of an earlier play (before a pause, a seek or a load) says nothing about this one.
    if (static_cast<uint32_t>(n.lParam) != engine->PlayGeneration.load(std::memory_order_acquire)) return;
    // The next playlist entry is a load: it waits for the window to be idle, like a hand-over.
    WhenIdle([this] {
      if (LoopB >= 0) {
        // The stretch reaches to the end of the song: it starts again at A.
        JumpToLoopStart();
      } else if (AutoPlay) {
        RingOut([this] { AutoPlayNext(); }, PlaylistGapMs());
      } else if (LoopMode) {
        StopBtnClick();
        PlayBtnClick();
      } else {
        RingOut([this] { CutRingOut(); });
      }
    });
  } else if (n.message == WM_ENGINE_STATUS && n.wParam == kStatusLoopEnd) {
    if (static_cast<uint32_t>(n.lParam) != engine->PlayGeneration.load(std::memory_order_acquire)) return;
    // A pause, stop or load while a dialog held the jump back wins over it.
    WhenIdle([this, generation = static_cast<uint32_t>(n.lParam)] {
      if (generation == engine->PlayGeneration.load(std::memory_order_acquire)) JumpToLoopStart();
    });
  } else if (n.message == WM_MIDI_IN_ACTIVITY) {
    SetLedColor(kLedLit);
  } else if (n.message == WM_PORTS_CHANGED) {
    PortsChanged();
  } else if (n.message == WM_PORT_ERROR && n.wParam == kPortErrOutOpen) {
    // Not shown by itself; it tells the user why there is no sound when no port can play.
    outOpenError = static_cast<uint32_t>(n.lParam);
  } else if (n.message == WM_PORT_ERROR && n.wParam == kPortErrOutLost) {
    const auto device = static_cast<int32_t>(n.lParam);
    if (device == engine->CurrentOut.load() && Playing.load(std::memory_order_acquire)) StopBtnClick();
    engine->ClosePortLost(device);
    NoSoundReason = tr("Das Audiogerät von \"%1\" ist nicht mehr da. Einen anderen Ausgang wählen, oder "
                       "diesen wieder, sobald das Gerät zurück ist.")
                        .arg(MIDIoutComboBox->itemText(device))
                        .toStdString();
    StatusPanels[3]->setText(QString::fromStdString(NoSoundReason));
    StatusPanels[3]->setToolTip(QString::fromStdString(NoSoundReason));
  }
}

}  // namespace zelbrin

namespace zelbrin {

void TMainForm::PortsChanged() {
  const int32_t out = engine->CurrentOut.load();
  const bool lost = out >= 0 && !engine->System().OutPresent(static_cast<uint32_t>(out));
  // Nothing more reaches a port that went; the song waits where it was until the user picks
  // another port (the list is locked while playing) or the device comes back.
  if (lost && Playing.load(std::memory_order_acquire)) StopBtnClick();
  engine->RefreshPorts();
  const auto* model = qobject_cast<QStandardItemModel*>(MIDIoutComboBox->model());
  const QSignalBlocker quiet(MIDIoutComboBox);
  const auto count = static_cast<int>(engine->System().OutCount());
  for (int i = 0; i < count; ++i) {
    MidiOutCaps caps;
    engine->System().OutCaps(static_cast<uint32_t>(i), caps);
    const bool present = engine->System().OutPresent(static_cast<uint32_t>(i));
    const QString text = QString::fromStdString(caps.szPname) + (present ? QString() : tr(" (getrennt)"));
    if (i < MIDIoutComboBox->count())
      MIDIoutComboBox->setItemText(i, text);
    else
      MIDIoutComboBox->addItem(text);
    if (model != nullptr && model->item(i) != nullptr) model->item(i)->setEnabled(present);
  }
  MIDIoutComboBox->setCurrentIndex(out);
  if (out >= 0) ShowCapsLabels();
  if (!lost) {
    if (!portLostText.isEmpty() && out >= 0) {
      portLostText.clear();
      StatusPanels[3]->setText(tr("MIDI-Ausgang wieder verbunden: ") + MIDIoutComboBox->itemText(out));
    }
    return;
  }
  if (!portLostText.isEmpty()) return;  // said already
  portLostText = tr("Der MIDI-Ausgang \u201E%1\u201C ist nicht mehr verfügbar (Gerät getrennt oder "
                    "Programm beendet). Die Wiedergabe wurde angehalten; bitte wählen Sie einen "
                    "anderen Ausgang.")
                     .arg(MIDIoutComboBox->itemText(out).remove(tr(" (getrennt)")));
  StatusPanels[3]->setText(portLostText);
  StatusPanels[3]->setToolTip(portLostText);
  // Not modal: a box with a loop of its own would let the next notification in under it.
  auto* box =
      new QMessageBox(QMessageBox::Warning, QStringLiteral("Zelbrin"), portLostText, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

}  // namespace zelbrin
