#include "app/PortLatency.h"

#include "app/IniFile.h"

namespace zelbrin {

namespace {

const QString kSection = QStringLiteral("PortLatency");

// An INI key ends at "=" and at the line's end and loses its outer blanks; a line starting with
// "[" or ";" is no entry.
std::optional<QByteArray> Key(const QString& portName) {
  const QByteArray key = portName.toUtf8();
  if (key.isEmpty() || key.contains('=') || key.contains('\r') || key.contains('\n') || key.startsWith('[') ||
      key.startsWith(';') || key.trimmed() != key)
    return std::nullopt;
  return key;
}

}  // namespace

int LoadPortLatencyMs(const QString& settingsPath, const QString& portName) {
  const std::optional<QByteArray> key = Key(portName);
  IniFile ini;
  if (!key || !ini.Load(settingsPath)) return 0;
  bool ok = false;
  const int ms = ini.ValueOfKeyBytes(kSection, *key).value_or(QByteArray()).trimmed().toInt(&ok);
  return ok && ms >= 0 && ms <= kMaxPortLatencyMs ? ms : 0;
}

bool SavePortLatencyMs(const QString& settingsPath, const QString& portName, int ms) {
  const std::optional<QByteArray> key = Key(portName);
  IniFile ini;
  if (!key || ms < 0 || ms > kMaxPortLatencyMs || !ini.Load(settingsPath)) return false;
  if (ms == 0)
    ini.EraseKeyBytes(kSection, *key);
  else
    ini.SetValueOfKeyBytes(kSection, *key, QByteArray::number(ms));
  return ini.Save(settingsPath);
}

}  // namespace zelbrin
