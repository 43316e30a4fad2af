#pragma once
// The built-in synth's sound: which fonts it plays (every font found and those the user added,
// a stack of them), its reverb, chorus, polyphony and output buffer, and the reset a song starts
// with.
#include <QDialog>
#include <QString>

#include "app/Settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QSpinBox;

namespace zelbrin {

class BuiltInSynthSystem;

class TSoundFontDialog : public QDialog {
  Q_OBJECT
 public:
  /// synth: the built-in synth whose fonts are switched; nullptr when it could not be opened, and
  /// then only the choices for the next start are edited.
  TSoundFontDialog(BuiltInSynthSystem* synth, SoundFontChoices choices, QWidget* parent = nullptr);

  /// The choices as last applied.
  const SoundFontChoices& Choices() const { return choices; }
  /// Takes the choices shown: the synth switches to the fonts checked (the top one over those
  /// below) and its effects; false, with the reason shown and the old sound kept, when the
  /// fonts could not be loaded.
  bool Apply();
  /// Adds a font file to the list, checked, as the button's file dialog does.
  void AddFont(const QString& path);

 signals:
  /// The synth plays other fonts or effects from now on, starting from its defaults: the song
  /// needs its programs and controllers again.
  void SoundSwitched();
  /// The choices were taken (Apply or OK).
  void ChoicesApplied(const SoundFontChoices& choices);

 private:
  void FillFonts(const std::vector<std::string>& stack);
  void FillBuffers(int chosen);
  std::vector<std::string> CheckedStack() const;
  SoundFontChoices Shown() const;
  void ShowPlaying();
  void MoveCurrent(int by);

  BuiltInSynthSystem* synth;
  SoundFontChoices choices;
  QLabel* playing = nullptr;
  QListWidget* fonts = nullptr;
  QLabel* error = nullptr;
  QCheckBox* reverb = nullptr;
  QDoubleSpinBox* reverbLevel = nullptr;
  QCheckBox* chorus = nullptr;
  QDoubleSpinBox* chorusLevel = nullptr;
  QSpinBox* polyphony = nullptr;
  QComboBox* buffer = nullptr;
  QComboBox* reset = nullptr;
  QSpinBox* resetDelay = nullptr;
  // A level or polyphony the user never touched stays FluidSynth's own.
  bool reverbLevelSet = false;
  bool chorusLevelSet = false;
  bool polyphonySet = false;
};

}  // namespace zelbrin
