// The main window for screen readers and the keyboard: names and descriptions of the controls
// whose look does not say what they do, the progress bar's position and seek keys, media keys.
#include <QShortcut>

#include "app/Main.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

// A flat tool button shows no focus in most styles: it stands raised while it has the focus.
class RaiseWhileFocused : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
      static_cast<QToolButton*>(watched)->setAutoRaise(event->type() == QEvent::FocusOut);
    return false;
  }
};

}  // namespace

void TMainForm::DescribeControls() {
  ImgButtonPLAY->setAccessibleName(tr("Abspielen"));
  ImgButtonPLAY->setAccessibleDescription(tr("Spielt das Lied ab oder setzt es fort."));
  ImgButtonSTOP->setAccessibleName(tr("Stopp"));
  ImgButtonSTOP->setAccessibleDescription(
      tr("Hält das Lied an; ein zweites Mal gedrückt geht es an den Anfang zurück."));
  LoopBtn->setAccessibleName(tr("Wiederholen"));
  LoopBtn->installEventFilter(new RaiseWhileFocused(LoopBtn));
  BtnAutoPlayList->setAccessibleDescription(tr("Spielt die Playliste der Reihe nach ab."));
  // The visible labels name their controls, in whatever language they are shown.
  LabelTranspose->setBuddy(SpinEditTranspose);
  SpinEditTranspose->setAccessibleDescription(tr("Halbtöne, um die das Lied höher oder tiefer klingt."));
  LabelTempo->setBuddy(SpinEditTempo);
  LabelInput->setBuddy(SpinEditMidiInput);
  SpinEditMidiInput->setAccessibleDescription(
      tr("MIDI-Kanal, auf dem die Noten des MIDI-Eingangs zum Ausgang weitergehen."));
  MIDIoutComboBox->setAccessibleName(tr("MIDI-Ausgang"));
  MIDIoutComboBox->setAccessibleDescription(tr("Das Gerät, auf dem das Lied erklingt."));
  PanelInputLED->setAccessibleName(tr("Anzeige des MIDI-Eingangs"));
  TrackScrollBox->setAccessibleName(tr("Spuren"));
  ProgressBar->setAccessibleName(tr("Position im Lied"));
  ProgressBar->setAccessibleDescription(
      tr("Sekunden seit dem Anfang des Liedes. Pfeiltasten springen 5 Sekunden, Bild auf und ab 30 "
         "Sekunden, Pos1 an den Anfang."));

  ProgressBar->PositionMs = [this] { return PlayingPositionMs(); };
  ProgressBar->LengthMs = [] {
    const TSMF* song = CurrentSong.load(std::memory_order_acquire);
    return song != nullptr ? song->TotalTime : 0u;
  };
  connect(ProgressBar, &LoopMarksBar::SeekRequested, this, &TMainForm::SeekTo);
  const auto describeLoop = [this] {
    LoopBtn->setAccessibleDescription(
        LoopMode ? tr("Wiederholung an: das Lied oder die Playliste beginnt von vorn.")
                 : tr("Wiederholung aus."));
  };
  describeLoop();
  connect(this, &TMainForm::TransportChanged, this, describeLoop);

  // The keyboard's media keys, wherever the focus is in the window.
  const auto mediaKey = [this](Qt::Key key, auto action) {
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    connect(shortcut, &QShortcut::activated, this, action);
  };
  mediaKey(Qt::Key_MediaPlay, [this] { PlayBtnClick(); });
  mediaKey(Qt::Key_MediaTogglePlayPause, [this] {
    if (Playing.load(std::memory_order_acquire))
      PausePlayback();
    else
      PlayBtnClick();
  });
  mediaKey(Qt::Key_MediaPause, [this] { PausePlayback(); });
  mediaKey(Qt::Key_MediaStop, [this] { StopBtnClick(); });
  mediaKey(Qt::Key_MediaNext, [this] { PlaylistNext(); });
  mediaKey(Qt::Key_MediaPrevious, [this] { PlaylistPrevious(); });
}

}  // namespace zelbrin
