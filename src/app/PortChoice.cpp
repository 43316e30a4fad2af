/*
 * Finds the MIDI output remembered from earlier among the present ones, and words the message for
 * the case that no sound can be made. ChooseStartPort asks FindRememberedPort first and falls back
 * to PreselectOutputPort; results are indexes into names, or -1 for none. SamePortName supplies
 * the tolerant comparison, as a port's client number and the length of its name may differ.
 */
#include "app/PortChoice.h"

#include <QCoreApplication>

#include "engine/PortCaps.h"
#include "platform/MidiSystem.h"

namespace zelbrin {

namespace {

// The name without a leading "number:" of a sequencer client.
std::string WithoutClientNumber(const std::string& name) {
  // "128:Synth" becomes "Synth". A name that has no digits in front, or no colon right after them,
  // comes back whole.
  size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  if (digits == 0 || digits >= name.size() || name[digits] != ':') return name;
  return name.substr(digits + 1);
}

}  // namespace

bool SamePortName(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const std::string x = WithoutClientNumber(a);
  const std::string y = WithoutClientNumber(b);
  if (x == y) return true;
  // A client number with more digits leaves fewer bytes of the name: a name cut short at the limit
  // matches the longer one it begins.
  const std::string& shorter = x.size() < y.size() ? x : y;
  const std::string& longer = x.size() < y.size() ? y : x;
  // Measured on the full name with its number, because the limit applies to that and not to the
  // stripped name.
  const bool cut = (x.size() < y.size() ? a : b).size() == kPortNameLimit;
  // At least 8 bytes must agree, so a short beginning does not match by chance.
  return cut && shorter.size() >= 8 && longer.compare(0, shorter.size(), shorter) == 0;
}

int32_t FindRememberedPort(const std::vector<std::string>& names, const std::vector<bool>& opened,
                           const std::string& remembered) {
  if (remembered.empty()) return -1;
  auto isOpen = [&](size_t i) { return i < opened.size() && opened[i]; };
  // The exact name gets a pass of its own: with "20:Synth" and "128:Synth" both open, a remembered
  // "128:Synth" finds index 1, where the tolerant pass alone would stop at 0. Ports beyond the end
  // of opened count as closed.
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == remembered && isOpen(i)) return static_cast<int32_t>(i);
  for (size_t i = 0; i < names.size(); ++i)
    if (isOpen(i) && SamePortName(names[i], remembered)) return static_cast<int32_t>(i);
  return -1;
}

int32_t ChooseStartPort(const std::vector<std::string>& names, const std::vector<bool>& opened,
                        const std::string& remembered) {
  if (const int32_t found = FindRememberedPort(names, opened, remembered); found >= 0) return found;
  // Index 0 of an empty list selects nothing.
  return names.empty() ? -1 : PreselectOutputPort(names, opened);
}

// anyPort is tested first; without a port, openError is not looked at.
std::string NoSoundText(bool anyPort, uint32_t openError) {
  if (!anyPort)
    return QCoreApplication::translate(
               "PortChoice",
               "Keine Tonausgabe: Es wurde kein MIDI-Ausgang gefunden. Bitte installieren Sie eine "
               "General-MIDI-Soundfont (z. B. das Paket timgm6mb-soundfont oder fluid-soundfont-gm) "
               "für den eingebauten Synthesizer oder schließen Sie ein MIDI-Gerät an.")
        .toStdString();
  if (openError == MMSYSERR_NODRIVER)
    return QCoreApplication::translate(
               "PortChoice",
               "Keine Tonausgabe: Der eingebaute Synthesizer findet kein Audiogerät. Bitte prüfen Sie "
               "die Audioausgabe (PipeWire, PulseAudio oder ALSA) oder wählen Sie einen anderen "
               "MIDI-Ausgang.")
        .toStdString();
  if (openError == MMSYSERR_ERROR)
    return QCoreApplication::translate(
               "PortChoice",
               "Keine Tonausgabe: Für den eingebauten Synthesizer wurde keine General-MIDI-Soundfont "
               "gefunden. Bitte installieren Sie eine, z. B. das Paket timgm6mb-soundfont oder "
               "fluid-soundfont-gm.")
        .toStdString();
  return QCoreApplication::translate(
             "PortChoice",
             "Keine Tonausgabe: Kein MIDI-Ausgang konnte geöffnet werden (Fehler %1). "
             "Bitte installieren Sie eine General-MIDI-Soundfont (z. B. "
             "timgm6mb-soundfont) oder schließen Sie ein MIDI-Gerät an.")
      .arg(openError)
      .toStdString();
}

}  // namespace zelbrin
