#pragma once
// How late each output port is heard after the player sends to it (an external synth, an HDMI
// or Bluetooth path), remembered per port name in the settings file.
#include <QString>
#include <optional>

namespace zelbrin {

/// The most a port may be set to lag: beyond it a value is somebody's mistake.
constexpr int kMaxPortLatencyMs = 2000;

/// The latency remembered for the port named portName, in ms; 0 when none is (or the entry is
/// not a number from 0 to kMaxPortLatencyMs).
int LoadPortLatencyMs(const QString& settingsPath, const QString& portName);
/// Remembers ms (0..kMaxPortLatencyMs) for portName; 0 removes the entry. False, and nothing
/// written, for a name that cannot be a key of the settings file or a file that cannot be written.
bool SavePortLatencyMs(const QString& settingsPath, const QString& portName, int ms);

}  // namespace zelbrin
