#pragma once
// The channel mixer ("Kanäle"): a strip per channel the song plays on, with its meter, volume,
// pan, reverb and chorus send, mute and solo and the instrument, and a master volume. A strip
// the user has not touched leaves the song its own settings; "Song" gives a touched strip back.
#include <QWidget>
#include <array>
#include <vector>

#include "engine/MixerParts.h"
#include "engine/MixerSettings.h"
#include "platform/MidiSystem.h"

class QComboBox;
class QProgressBar;
class QSlider;
class QToolButton;

namespace zelbrin {

class MixerPanel : public QWidget {
  Q_OBJECT

 public:
  explicit MixerPanel(QWidget* parent = nullptr);

  /// Shows a strip per part, set as mixer has them (the song's remembered mix); the instruments
  /// offered are the GM list and, for the other banks, presets (what the port's fonts have).
  void SetParts(const std::vector<MixerPart>& parts, const MixerSettings& mixer,
                const std::vector<PortPreset>& presets = {});
  const MixerSettings& Mixer() const { return mixer_; }
  /// Lights each strip's meter: levels[channel], 0..127.
  void ShowLevels(const std::array<int, 16>& levels);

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
    QToolButton* lock = nullptr;
    QToolButton* mute = nullptr;
    QToolButton* solo = nullptr;
    QProgressBar* meter = nullptr;
  };
  void ShowStrip(const Strip& strip);
  void Changed(uint8_t channel, int16_t ChannelMix::*field, int value);
  void ProgramChosen(uint8_t channel, int choice);
  void Switched(uint8_t channel, bool ChannelMix::*flag, bool on);

  MixerSettings mixer_;
  std::vector<Strip> strips_;
  QSlider* master_ = nullptr;
};

}  // namespace zelbrin
