#pragma once
// The left half of a track row: number, name, instrument, program, size and event count, and
// the solo ("S") and mute ("M") buttons.
#include <QLabel>
#include <QString>
#include <cstdint>

#include "display/SizeablePanel.h"

namespace zelbrin {

class TTrackManagerPanel;
class TTrackClipPanel;

class TTrackInfoPanel : public TSizeablePanel {
  Q_OBJECT
 public:
  explicit TTrackInfoPanel(QWidget* parent = nullptr);

  // Stored only; the labels show them from the next paint on.
  void SetTrackID(uint32_t id) {
    trackID_ = id;
    update();
  }
  void SetTrackName(const QString& text) {
    trackName_ = text;
    update();
  }
  void SetInstrName(const QString& text) {
    instrName_ = text;
    update();
  }
  void SetNumMIDImessages(const QString& text) {
    numMIDImessages_ = text;
    update();
  }
  void SetNumBytes(const QString& text) {
    numBytes_ = text;
    update();
  }
  void SetProgChangeValue(const QString& text) {
    progChangeValue_ = text;
    update();
  }
  uint32_t TrackID() const { return trackID_; }
  const QString& TrackName() const { return trackName_; }
  const QString& InstrName() const { return instrName_; }
  const QString& NumMIDImessages() const { return numMIDImessages_; }
  const QString& NumBytes() const { return numBytes_; }
  const QString& ProgChangeValue() const { return progChangeValue_; }

  TTrackManagerPanel* Manager = nullptr;
  TTrackClipPanel* ClipPanel = nullptr;

  QLabel* NumberLabel = nullptr;
  QLabel* NameLabel = nullptr;
  QLabel* InstrLabel = nullptr;
  QLabel* ProgLabel = nullptr;
  QLabel* BytesLabel = nullptr;
  QLabel* EventsLabel = nullptr;
  TMyPanelAsButton* SoloButton = nullptr;
  TMyPanelAsButton* MuteButton = nullptr;

  /// Click on "S": toggle, post the recolouring to the manager, silence the output, set Solo.
  void SoloClick();
  /// Click on "M": toggle, recolour and silence unless a track is soloed, set Mute.
  void MuteClick();

 protected:
  void Paint(QPainter& painter) override;

 private:
  void FillLabels();

  uint32_t trackID_ = 0;
  QString trackName_;
  QString instrName_;
  QString numMIDImessages_;
  QString numBytes_;
  QString progChangeValue_;
};

}  // namespace zelbrin
