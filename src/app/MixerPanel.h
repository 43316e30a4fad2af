#pragma once
// The channel mixer ("Kanäle"): a strip per channel the song plays on, with volume, pan, reverb
// and chorus send and the instrument. A strip the user has not touched leaves the song its own
// settings; "Song" gives a touched strip back.
#include <QWidget>
#include <vector>

#include "engine/MixerParts.h"
#include "engine/MixerSettings.h"

class QComboBox;
class QSlider;

namespace zelbrin {

class MixerPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MixerPanel(QWidget* parent = nullptr);

  /// Shows a strip per part, set as mixer has them (the song's remembered mix).
  void SetParts(const std::vector<MixerPart>& parts, const MixerSettings& mixer);
  const MixerSettings& Mixer() const { return mixer_; }

 signals:
  /// The user changed a strip; mixer is what the mixer now sets.
  void MixerChanged(const MixerSettings& mixer);

 private:
  struct Strip {
    uint8_t channel = 0;
    QSlider* volume = nullptr;
    QSlider* pan = nullptr;
    QSlider* reverb = nullptr;
    QSlider* chorus = nullptr;
    QComboBox* program = nullptr;
  };
  void ShowStrip(const Strip& strip);
  void Changed(uint8_t channel, int16_t ChannelMix::*field, int value);

  MixerSettings mixer_;
  std::vector<Strip> strips_;
};

}  // namespace zelbrin
