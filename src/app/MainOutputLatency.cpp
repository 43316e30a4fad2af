// The main window's latency of the chosen output: what an external synth or an HDMI or
// Bluetooth path adds before the sound is heard, taken off the lyrics and the clock.
#include <QInputDialog>

#include "app/Main.h"
#include "app/PortLatency.h"
#include "song/Messages.h"

namespace zelbrin {

namespace {

QString OutputName(TMidiEngine& engine) {
  const int32_t out = engine.CurrentOut.load();
  if (out < 0) return {};
  MidiOutCaps caps;
  engine.System().OutCaps(static_cast<uint32_t>(out), caps);
  return QString::fromStdString(caps.szPname);
}

}  // namespace

void TMainForm::TakeOutputLatency() {
  const QString name = OutputName(*engine);
  OutputLatencyMs = name.isEmpty() ? 0 : LoadPortLatencyMs(settingsPath, name);
}

bool TMainForm::SetOutputLatency(int ms) {
  const QString name = OutputName(*engine);
  if (name.isEmpty()) return false;
  OutputLatencyMs = std::clamp(ms, 0, kMaxPortLatencyMs);
  return SavePortLatencyMs(settingsPath, name, OutputLatencyMs);
}

int64_t TMainForm::HeardPositionMs() const {
  return std::max<int64_t>(0, PlayingPositionMs() - OutputLatencyMs);
}

void TMainForm::OutputLatencyClick() {
  const QString name = OutputName(*engine);
  if (name.isEmpty()) return;
  bool ok = false;
  const int ms = QInputDialog::getInt(
      this, tr("Latenz des Ausgangs"),
      tr("So viele Millisekunden nach dem Senden ist \u201E%1\u201C zu hören (ein externer Synthesizer, "
         "HDMI oder Bluetooth); Lyrics und Uhr folgen dem Klang:")
          .arg(name),
      OutputLatencyMs, 0, kMaxPortLatencyMs, 10, &ok);
  if (ok && !SetOutputLatency(ms))
    ShowMessage(tr("Die Latenz für \u201E%1\u201C kann nicht gespeichert werden: der Name passt nicht in "
                   "die Einstellungsdatei, oder sie ist nicht beschreibbar.")
                    .arg(name)
                    .toStdString());
}

}  // namespace zelbrin
