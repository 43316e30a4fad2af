/*
 * Keeps track of which notes may still sound on each output port, so that they can be turned off
 * one by one before a reset. A wrapper around another MidiSystem forwards the calls and records
 * the short messages which that system accepted in the PortNotes of the port. Immediate messages
 * take effect at once through Sent; timed ones leave their song times through Handed, and these
 * are later settled into sounding or silent by a drop, a new anchor or a count. The records are
 * atomics, looked up by handle without a lock.
 */
#include "engine/SoundingNotes.h"

#include <algorithm>

namespace zelbrin {

namespace {

enum class NoteKind { None, On, Off };

// Packs channel and key into one index from 0 to 2047, set just for note messages. For packed
// 0x403C91 the channel nibble is 1 and the key 60, so index is 1 * 128 + 60 = 188 and velocity
// 0x40 makes it On; 0x003C91 gives the same index but Off.
NoteKind KindOf(uint32_t packed, size_t& index) {
  const uint32_t status = packed & 0xF0;
  if (status != 0x80 && status != 0x90) return NoteKind::None;
  index = (packed & 0x0F) << 7 | ((packed >> 8) & 0x7F);
  // A note-on of velocity 0 is a note-off.
  return status == 0x90 && ((packed >> 16) & 0x7F) != 0 ? NoteKind::On : NoteKind::Off;
}

// Stores at unless a value as late is already there. A failed exchange reloads old, so the loop
// also ends when another thread has meanwhile stored a later time.
void RaiseTo(std::atomic<int64_t>& value, int64_t at) {
  int64_t old = value.load(std::memory_order_relaxed);
  while (old < at && !value.compare_exchange_weak(old, at, std::memory_order_relaxed)) {
  }
}

}  // namespace

// Records a message that takes effect now, which is why no time is passed. A note-off clears both
// times of the key.
void PortNotes::Sent(uint32_t packed) {
  size_t index = 0;
  const NoteKind kind = KindOf(packed, index);
  if (kind == NoteKind::None) return;
  Key& key = keys_[index];
  if (kind == NoteKind::On) {
    // Sounding from now: a note-off handed over earlier may lie before now and cannot end it.
    RaiseTo(key.on, kBefore);
    key.off.store(kNone, std::memory_order_relaxed);
  } else {
    key.on.store(kNone, std::memory_order_relaxed);
    key.off.store(kNone, std::memory_order_relaxed);
  }
}

void PortNotes::Handed(uint32_t packed, int64_t atNs) {
  size_t index = 0;
  const NoteKind kind = KindOf(packed, index);
  if (kind == NoteKind::None) return;
  timed_.store(true, std::memory_order_relaxed);
  // The tracks are handed over one after another, not in time order: the latest time of each
  // kind decides, whichever came first.
  RaiseTo(kind == NoteKind::On ? keys_[index].on : keys_[index].off, atNs);
}

// With on at 1000 and off at 3000, a boundary fromNs of 5000 means the note-off was kept and the
// key is silent; a boundary of 2000 means it was taken back and the key still sounds. An off at
// 500 belongs to an earlier note and ends nothing.
bool PortNotes::Sounds(int64_t on, int64_t off, int64_t fromNs) {
  if (on == kNone) return false;
  // Silent only when a note-off after the last note-on was kept. A note-on taken back may have
  // had an earlier one kept: it counts as sounding, and one note-off too many does no harm.
  return !(off != kNone && off >= on && off < fromNs);
}

// Folds the handed times of each key into a plain state, kBefore for sounding or kNone for silent,
// as if all from fromNs on had been taken back. INT64_MAX thus counts a handed note-off as kept,
// and INT64_MIN counts none.
void PortNotes::Settle(int64_t fromNs) {
  // The exchange stands first so that the flag is cleared on both paths. With nothing handed over
  // since the last settling and no boundary to apply, the scan would change nothing.
  if (!timed_.exchange(false, std::memory_order_relaxed) && fromNs == INT64_MAX) return;
  for (Key& key : keys_) {
    const int64_t on = key.on.load(std::memory_order_relaxed);
    const int64_t off = key.off.load(std::memory_order_relaxed);
    if (on == kNone && off == kNone) continue;
    key.on.store(Sounds(on, off, fromNs) ? kBefore : kNone, std::memory_order_relaxed);
    key.off.store(kNone, std::memory_order_relaxed);
  }
}

void PortNotes::Dropped(int64_t fromNs) {
  Settle(fromNs);
}

void PortNotes::Reanchored() {
  // After a drop (the usual case) every key is settled already and there is nothing to scan.
  if (!timed_.exchange(false, std::memory_order_relaxed)) return;
  for (Key& key : keys_) {
    const int64_t on = key.on.load(std::memory_order_relaxed);
    const int64_t off = key.off.load(std::memory_order_relaxed);
    if (on == kNone && off == kNone) continue;
    // The handed note-off is not weighed here: on at 1000 and off at 3000 still leave the key
    // sounding, at the cost of perhaps one note-off too many.
    key.on.store(on != kNone ? kBefore : kNone, std::memory_order_relaxed);
    key.off.store(kNone, std::memory_order_relaxed);
  }
}

void PortNotes::Clear() {
  for (Key& key : keys_) {
    key.on.store(kNone, std::memory_order_relaxed);
    key.off.store(kNone, std::memory_order_relaxed);
  }
  timed_.store(false, std::memory_order_relaxed);
}

// Not a plain read: it settles the keys first, so handed times are given up for the plain state.
// Notes handed over but not yet due are counted as well.
int PortNotes::SoundingCount() {
  Settle(INT64_MAX);
  return static_cast<int>(std::count_if(keys_.begin(), keys_.end(), [](const Key& key) {
    return key.on.load(std::memory_order_relaxed) != kNone;
  }));
}

namespace {

class SoundingNotesSystem final : public MidiSystem {
 public:
  explicit SoundingNotesSystem(std::unique_ptr<MidiSystem> inner) : inner_(std::move(inner)) {}
  ~SoundingNotesSystem() override {
    // Pointers got from Find or SoundingNotesOf end here, so no caller may still use one.
    for (auto& notes : notes_) delete notes.load(std::memory_order_relaxed);
  }

  // Returns null for handle 0, a closed handle or a device beyond the table, so callers have to
  // test the result. used_ bounds the scan to the highest device opened so far.
  PortNotes* Find(MidiHandle handle) {
    if (handle == 0) return nullptr;
    const int used = used_.load(std::memory_order_acquire);
    for (int d = 0; d < used; ++d) {
      if (handles_[static_cast<size_t>(d)].load(std::memory_order_acquire) == handle)
        return notes_[static_cast<size_t>(d)].load(std::memory_order_acquire);
    }
    return nullptr;
  }

  uint32_t OutCount() override { return inner_->OutCount(); }
  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override { return inner_->OutCaps(device, caps); }
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override {
    const uint32_t result = inner_->OutOpen(handle, device);
    // A device number of kPorts or more still opens and plays, but its notes are not tracked.
    if (result != MMSYSERR_NOERROR || device >= kPorts) return result;
    auto& slot = notes_[device];
    PortNotes* notes = slot.load(std::memory_order_acquire);
    // Allocated here, off the real-time paths, and kept until the system goes: a tick may still
    // be reading it while the port closes.
    if (notes == nullptr) {
      notes = new PortNotes;
      slot.store(notes, std::memory_order_release);
    }
    // The record is reused when a device opens again, so notes of the earlier opening must go. The
    // handle is published after that, so whoever finds it also finds a cleared record.
    notes->Clear();
    handles_[device].store(handle, std::memory_order_release);
    int used = used_.load(std::memory_order_relaxed);
    // Raises used_ to device + 1 and never lowers it: opening device 5 alone makes it 6, and Find
    // then looks at slots 0 to 5.
    while (used < static_cast<int>(device) + 1 &&
           !used_.compare_exchange_weak(used, static_cast<int>(device) + 1, std::memory_order_acq_rel)) {
    }
    return result;
  }
  std::string OutOpenError(uint32_t device) override { return inner_->OutOpenError(device); }
  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override {
    return Sent(handle, packed, inner_->OutShortMsg(handle, packed));
  }
  uint32_t OutLiveShortMsg(MidiHandle handle, uint32_t packed, int64_t arrivedNs) override {
    return Sent(handle, packed, inner_->OutLiveShortMsg(handle, packed, arrivedNs));
  }
  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override {
    return inner_->OutLongMsg(handle, data, length);
  }
  uint32_t OutReset(MidiHandle handle) override {
    // Before the reset, whose All Notes Off many synths ignore; and before its pedal-up, so that
    // nothing is left to the pedal either.
    if (PortNotes* notes = Find(handle))
      notes->TurnOff([&](uint32_t noteOff) { inner_->OutShortMsg(handle, noteOff); });
    return inner_->OutReset(handle);
  }
  uint32_t OutClose(MidiHandle handle) override {
    // The handle is withdrawn before the inner close, so Find stops matching it while the record
    // itself stays allocated.
    for (auto& h : handles_) {
      MidiHandle expected = handle;
      h.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
    return inner_->OutClose(handle);
  }

  bool OutTimed(MidiHandle handle) override { return inner_->OutTimed(handle); }
  uint32_t OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) override {
    // Times recorded under the old anchor cannot be compared with those that follow, so they are
    // settled first.
    if (PortNotes* notes = Find(handle)) notes->Reanchored();
    return inner_->OutTimedAnchor(handle, songNs, monotonicNs);
  }
  uint32_t OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) override {
    const uint32_t result = inner_->OutTimedShortMsg(handle, packed, songNs);
    if (result == MMSYSERR_NOERROR)
      if (PortNotes* notes = Find(handle)) notes->Handed(packed, songNs);
    return result;
  }
  uint32_t OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length, int64_t songNs,
                           uintptr_t tag) override {
    return inner_->OutTimedLongMsg(handle, data, length, songNs, tag);
  }
  uint32_t OutDropPending(MidiHandle handle, TimedDrop* dropped) override {
    const uint32_t result = inner_->OutDropPending(handle, dropped);
    // Without a boundary the drop may have taken anything back.
    if (PortNotes* notes = Find(handle)) notes->Dropped(dropped != nullptr ? dropped->fromSongNs : INT64_MIN);
    return result;
  }
  bool OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) override {
    return inner_->OutTimedClock(handle, nowNs, clock);
  }
  void Service() override { inner_->Service(); }
  bool OutLost(MidiHandle handle, int64_t nowNs) override { return inner_->OutLost(handle, nowNs); }
  int64_t OutTimedLookAheadNs(MidiHandle handle) override { return inner_->OutTimedLookAheadNs(handle); }
  bool OutMasterGain(MidiHandle handle, double level) override { return inner_->OutMasterGain(handle, level); }
  std::vector<PortPreset> OutPresets(MidiHandle handle) override { return inner_->OutPresets(handle); }

  bool OutPresent(uint32_t device) override { return inner_->OutPresent(device); }
  bool InPresent(uint32_t device) override { return inner_->InPresent(device); }
  void SetPortsChangedCallback(void (*callback)(uintptr_t), uintptr_t context) override {
    inner_->SetPortsChangedCallback(callback, context);
  }
  bool Rescan() override { return inner_->Rescan(); }
  BuiltInSynthSystem* BuiltInSynth() override { return inner_->BuiltInSynth(); }
  int32_t OutGroup(uint32_t device) override { return inner_->OutGroup(device); }
  int32_t InGroup(uint32_t device) override { return inner_->InGroup(device); }

  uint32_t InCount() override { return inner_->InCount(); }
  std::string InName(uint32_t device) override { return inner_->InName(device); }
  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override {
    return inner_->InOpen(handle, device, callback, instance);
  }
  uint32_t InStart(MidiHandle handle) override { return inner_->InStart(handle); }
  uint32_t InStop(MidiHandle handle) override { return inner_->InStop(handle); }
  uint32_t InClose(MidiHandle handle) override { return inner_->InClose(handle); }

 private:
  // A message the port took counts among what sounds there.
  uint32_t Sent(MidiHandle handle, uint32_t packed, uint32_t result) {
    if (result == MMSYSERR_NOERROR)
      if (PortNotes* notes = Find(handle)) notes->Sent(packed);
    return result;
  }

  static constexpr uint32_t kPorts = 256;
  std::unique_ptr<MidiSystem> inner_;
  std::array<std::atomic<MidiHandle>, kPorts> handles_{};
  std::array<std::atomic<PortNotes*>, kPorts> notes_{};
  std::atomic<int> used_{0};
};

}  // namespace

std::unique_ptr<MidiSystem> WithSoundingNotes(std::unique_ptr<MidiSystem> system) {
  return std::make_unique<SoundingNotesSystem>(std::move(system));
}

// Null when system is not the wrapper made by WithSoundingNotes or when it does not track handle.
// The record stays owned by the wrapper and must not be deleted.
PortNotes* SoundingNotesOf(MidiSystem& system, MidiHandle handle) {
  auto* tracking = dynamic_cast<SoundingNotesSystem*>(&system);
  return tracking != nullptr ? tracking->Find(handle) : nullptr;
}

}  // namespace zelbrin
