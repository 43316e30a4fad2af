#pragma once
// What the ALSA and virtual backends share: handles that name their port, and an input's
// callback that is only ever called under the input's lock.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/MidiSystem.h"

namespace zelbrin {

/// Handles carry the device number + 1 in the low byte, so that a send finds its port without a
/// lookup table, and a serial above it, so that a handle of an earlier open stays invalid.
constexpr uint32_t kHandleDeviceBits = 8;

/// The device of handle; a huge number for handle 0.
inline uint32_t DeviceOfHandle(MidiHandle handle) {
  return (handle & ((1u << kHandleDeviceBits) - 1)) - 1;
}

/// A fresh handle for device, counting serial on.
inline MidiHandle NewPortHandle(std::atomic<uint32_t>& serial, uint32_t device) {
  MidiHandle handle = 0;
  // A serial that wrapped to 0 would give a handle without one: take the next.
  while ((handle >> kHandleDeviceBits) == 0) {
    handle = (serial.fetch_add(1, std::memory_order_relaxed) << kHandleDeviceBits) | (device + 1);
  }
  return handle;
}

/// An input port's callback. Every call runs under the input's lock, so that stopping and
/// closing return only when no call is running any more.
class InputCallback {
 public:
  /// Installs the callback, not started, and tells it MIM_OPEN with handle; false when open.
  bool Open(MidiHandle fresh, MidiInCallback callback, uintptr_t instance) {
    std::lock_guard lock(mutex);
    if (handle.load(std::memory_order_relaxed) != 0) return false;
    function = callback;
    this->instance = instance;
    started = false;
    handle.store(fresh, std::memory_order_release);
    function(fresh, MIM_OPEN, instance, 0, 0);
    return true;
  }
  /// Starts delivering; startMs is kept from the first start for the time stamps.
  void Start(uint32_t nowMs) {
    std::lock_guard lock(mutex);
    if (!started) startMs = nowMs;
    started = true;
  }
  void Stop() {
    std::lock_guard lock(mutex);
    started = false;
  }
  /// Tells the callback MIM_CLOSE and forgets it; false when h is not the open handle.
  bool Close(MidiHandle h) {
    std::lock_guard lock(mutex);
    if (h == 0 || handle.load(std::memory_order_relaxed) != h) return false;
    started = false;
    function(h, MIM_CLOSE, instance, 0, 0);
    handle.store(0, std::memory_order_release);
    return true;
  }
  /// Calls the callback with MIM_DATA and the time since the start; false (no call) unless the
  /// input is open and started.
  bool Deliver(uint32_t packed, uint32_t nowMs) {
    std::lock_guard lock(mutex);
    const MidiHandle h = handle.load(std::memory_order_relaxed);
    if (h == 0 || !started) return false;
    function(h, MIM_DATA, instance, packed, nowMs - startMs);
    return true;
  }
  MidiHandle Handle() const { return handle.load(std::memory_order_acquire); }
  bool Started() const {
    std::lock_guard lock(mutex);
    return started;
  }

 private:
  mutable std::mutex mutex;
  std::atomic<MidiHandle> handle{0};
  MidiInCallback function = nullptr;
  uintptr_t instance = 0;
  bool started = false;
  uint32_t startMs = 0;
};

}  // namespace zelbrin
