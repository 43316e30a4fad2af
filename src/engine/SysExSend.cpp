#include "engine/SysExSend.h"

#include <cstring>
#include <memory>
#include <new>

namespace zelbrin {

uint32_t SendSysExBuffer(MidiSystem& system, MidiHandle handle, const uint8_t* data, uint32_t length) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length == 0 ? 1 : length]);
  if (!buffer) return MMSYSERR_NOMEM;
  if (length != 0) std::memcpy(buffer.get(), data, length);
  // The port sends synchronously: once OutLongMsg returns, the buffer is no longer in use.
  return system.OutLongMsg(handle, buffer.get(), length);
}

}  // namespace zelbrin
