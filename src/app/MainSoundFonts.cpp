#include <QLabel>
#include <QLocale>

#include "app/Main.h"
#include "app/Settings.h"
#include "app/SoundFontDialog.h"
#include "platform/BuiltInSynth.h"

namespace zelbrin {

void TMainForm::OpenSoundFontsClick() {
  TSoundFontDialog dialog(engine->System().BuiltInSynth(), LoadSoundFontChoices(settingsPath), this);
  connect(&dialog, &TSoundFontDialog::SoundSwitched, this, &TMainForm::ChaseAfterSoundSwitch);
  connect(&dialog, &TSoundFontDialog::ChoicesApplied, this, [this](const SoundFontChoices& choices) {
    engine->Reset.kind.store(choices.reset);
    engine->Reset.delayMs.store(choices.resetDelayMs);
    SaveSoundFontChoices(settingsPath, choices);
  });
  dialog.exec();
}

void TMainForm::ShowBufferGrowth(uint32_t growths, int frames, double rate) {
  if (growths == bufferGrowthsShown) return;
  bufferGrowthsShown = growths;
  // A new synth starts counting afresh.
  if (growths == 0) return;
  const QString ms = QLocale().toString(frames * 1000.0 / rate, 'f', 1);
  StatusPanels[3]->setText(
      tr("Aussetzer im Klang: der eingebaute Synthesizer puffert jetzt %1 ms (Soundfonts und Klang: Latenz).")
          .arg(ms));
  StatusPanels[3]->setToolTip(StatusPanels[3]->text());
}

bool TMainForm::OutputIsBuiltInSynth() {
  const int32_t out = engine->CurrentOut.load();
  MidiOutCaps caps;
  return out >= 0 && engine->System().OutCaps(static_cast<uint32_t>(out), caps) == MMSYSERR_NOERROR &&
         caps.szPname == BuiltInSynthSystem::kPortName;
}

void TMainForm::ChaseAfterSoundSwitch() {
  // Another port kept its sounds.
  if (!OutputIsBuiltInSynth()) return;
  // The mixer's instrument lists offer the banks of the fonts that play now.
  ShowMixerParts();
  const int64_t at = PlayingPositionMs();
  // A jump to where the song is chases it into the new synth while it plays on; a seek while
  // paused has the next Play do so. From the top, the song sends everything itself.
  if (transport->State() == PlayState::Playing) {
    transport->PlayFrom(static_cast<uint32_t>(at));
  } else if (transport->State() == PlayState::Paused) {
    transport->Seek(static_cast<uint32_t>(at));
  }
}

}  // namespace zelbrin
