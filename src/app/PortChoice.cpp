#include "app/PortChoice.h"

#include "engine/PortCaps.h"
#include "platform/MidiSystem.h"

namespace zelbrin {

int32_t ChooseStartPort(const std::vector<std::string>& names, const std::vector<bool>& opened,
                        const std::string& remembered) {
  auto isOpen = [&](size_t i) { return i < opened.size() && opened[i]; };
  if (!remembered.empty()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == remembered && isOpen(i)) return static_cast<int32_t>(i);
  }
  // The usual rule, on the ports that can take messages.
  std::vector<std::string> usable;
  std::vector<int32_t> index;
  for (size_t i = 0; i < names.size(); ++i) {
    if (!isOpen(i)) continue;
    usable.push_back(names[i]);
    index.push_back(static_cast<int32_t>(i));
  }
  if (usable.empty()) return -1;
  const int32_t pick = PreselectOutputPort(usable);
  return pick < 0 ? -1 : index[static_cast<size_t>(pick)];
}

std::string NoSoundText(bool anyPort, uint32_t openError) {
  if (!anyPort)
    return "Keine Tonausgabe: Es wurde kein MIDI-Ausgang gefunden. Bitte installieren Sie eine "
           "General-MIDI-Soundfont (z. B. das Paket timgm6mb-soundfont oder fluid-soundfont-gm) "
           "für den eingebauten Synthesizer oder schließen Sie ein MIDI-Gerät an.";
  if (openError == MMSYSERR_NODRIVER)
    return "Keine Tonausgabe: Der eingebaute Synthesizer findet kein Audiogerät. Bitte prüfen Sie "
           "die Audioausgabe (PipeWire, PulseAudio oder ALSA) oder wählen Sie einen anderen MIDI-Ausgang.";
  if (openError == MMSYSERR_ERROR)
    return "Keine Tonausgabe: Für den eingebauten Synthesizer wurde keine General-MIDI-Soundfont "
           "gefunden. Bitte installieren Sie eine, z. B. das Paket timgm6mb-soundfont oder "
           "fluid-soundfont-gm.";
  return "Keine Tonausgabe: Kein MIDI-Ausgang konnte geöffnet werden (Fehler " + std::to_string(openError) +
         "). Bitte installieren Sie eine General-MIDI-Soundfont (z. B. timgm6mb-soundfont) oder "
         "schließen Sie ein MIDI-Gerät an.";
}

}  // namespace zelbrin
