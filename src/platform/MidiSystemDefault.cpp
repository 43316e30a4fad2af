/*
 * Joins up to two backends into one MidiSystem with a single numbering of ports. Device numbers
 * index route tables that name a backend and its own device. Handles carry the backend in
 * themselves, so a call on an open port unpacks the handle and goes straight on to that backend.
 * Input messages travel the other way through a forwarder per input, which swaps the backend's
 * handle and instance for those the caller knows. CreateDefault builds the real backends,
 * tolerates the failure of either and hands them to the same composition that ComposeMidiSystems
 * offers.
 */
#include <deque>
#include <mutex>
#include <vector>

#include "platform/AlsaSequencer_p.h"
#include "platform/BuiltInSynth.h"
#include "platform/MidiSystem.h"
#include "platform/MidiSystemDefault_p.h"

namespace zelbrin {
namespace {

// A handle names its backend in the low bits and carries the backend's own handle above them,
// so that sending needs no lookup table.
constexpr uint32_t kBackendBits = 3;
// With 3 bits the mask is 7. The low bits hold the backend index plus one, so 1 to 7 name a
// backend and 0 names none, which leaves room for seven backends and keeps every composed handle
// different from 0.
constexpr uint32_t kBackendMask = (1u << kBackendBits) - 1;
constexpr uint32_t kMaxBackends = kBackendMask;
// The largest backend handle that survives the shift, 0x1FFFFFFF. Both open calls refuse anything
// above it.
constexpr uint32_t kMaxBackendHandle = UINT32_MAX >> kBackendBits;

// Calls that take a device number check it against the route tables, and calls that take a handle
// go through BackendOf. A virtual with a default in MidiSystem must be forwarded here as well,
// otherwise callers get the default instead of the backend's answer.
class CompositeMidiSystem : public MidiSystem {
 public:
  // Fixes the first device numbers. If the sequencer has a software port 0 and a hardware port 1
  // and the synth has one port, outputs becomes {0,1}, {1,0}, {0,0} as backend and device. Each
  // device gets a route even when it is sorted to the end, which AddNewRoutes relies on.
  CompositeMidiSystem(std::unique_ptr<MidiSystem> sequencer, std::unique_ptr<MidiSystem> synth) {
    const uint32_t seq = Add(std::move(sequencer));
    const uint32_t syn = Add(std::move(synth));
    // Hardware first, so that the preselection lands on a plugged-in device; the built-in synth
    // before the software clients, so that without hardware it is the one chosen.
    std::vector<Route> software;
    if (seq != kNone) {
      MidiSystem& backend = *backends[seq];
      for (uint32_t device = 0; device < backend.OutCount(); ++device) {
        MidiOutCaps caps;
        // A port whose capabilities cannot be read counts as software, so it is never preselected
        // ahead of a known hardware port.
        const bool hardware =
            backend.OutCaps(device, caps) == MMSYSERR_NOERROR && caps.wTechnology != MOD_SWSYNTH;
        (hardware ? outputs : software).push_back(Route{seq, device});
      }
      for (uint32_t device = 0; device < backend.InCount(); ++device) inputs.push_back(Route{seq, device});
    }
    if (syn != kNone) {
      for (uint32_t device = 0; device < backends[syn]->OutCount(); ++device)
        outputs.push_back(Route{syn, device});
    }
    outputs.insert(outputs.end(), software.begin(), software.end());
    // Forwarders and inputs run in parallel: the device number that finds the route also finds the
    // forwarder, so both must have the same length.
    forwarders.resize(inputs.size());
  }

  uint32_t OutCount() override { return static_cast<uint32_t>(outputs.size()); }

  BuiltInSynthSystem* BuiltInSynth() override {
    for (auto& backend : backends)
      if (BuiltInSynthSystem* synth = backend ? backend->BuiltInSynth() : nullptr) return synth;
    return nullptr;
  }

  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override {
    if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
    return backends[outputs[device].backend]->OutCaps(outputs[device].device, caps);
  }

  // The handle is cleared first, so every failure leaves it at "not open". The backend's own error
  // code is passed on unchanged.
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override {
    handle = 0;
    if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
    const Route route = outputs[device];
    MidiHandle inner = 0;
    if (const uint32_t code = backends[route.backend]->OutOpen(inner, route.device)) return code;
    // The shift would lose the top bits: 0x20000000 would become 0 and the handle would address a
    // different port. The port is open by now, so it has to be closed again before refusing.
    if (inner > kMaxBackendHandle) {
      backends[route.backend]->OutClose(inner);
      return MMSYSERR_NOMEM;
    }
    handle = Compose(inner, route.backend);
    return MMSYSERR_NOERROR;
  }

  std::string OutOpenError(uint32_t device) override {
    if (device >= outputs.size()) return {};
    return backends[outputs[device].backend]->OutOpenError(outputs[device].device);
  }

  // Runs on real-time threads: finding the backend is a mask, a subtraction and a bounds check,
  // without a lock or an allocation.
  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutShortMsg(handle >> kBackendBits, packed) : MMSYSERR_INVALHANDLE;
  }

  // Forwarded separately from OutShortMsg, because the inherited version would drop arrivedNs and
  // with it the even latency.
  uint32_t OutLiveShortMsg(MidiHandle handle, uint32_t packed, int64_t arrivedNs) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutLiveShortMsg(handle >> kBackendBits, packed, arrivedNs)
                              : MMSYSERR_INVALHANDLE;
  }

  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutLongMsg(handle >> kBackendBits, data, length)
                              : MMSYSERR_INVALHANDLE;
  }

  uint32_t OutReset(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutReset(handle >> kBackendBits) : MMSYSERR_INVALHANDLE;
  }

  // An unknown handle looks like a port that is not timed.
  bool OutTimed(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr && backend->OutTimed(handle >> kBackendBits);
  }

  uint32_t OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutTimedAnchor(handle >> kBackendBits, songNs, monotonicNs)
                              : MMSYSERR_INVALHANDLE;
  }

  // An unknown handle gets MMSYSERR_INVALHANDLE rather than MIDIERR_NOTREADY, so a sender does not
  // take it for a full queue and try again.
  uint32_t OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutTimedShortMsg(handle >> kBackendBits, packed, songNs)
                              : MMSYSERR_INVALHANDLE;
  }

  uint32_t OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length, int64_t songNs,
                           uintptr_t tag) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutTimedLongMsg(handle >> kBackendBits, data, length, songNs, tag)
                              : MMSYSERR_INVALHANDLE;
  }

  uint32_t OutDropPending(MidiHandle handle, TimedDrop* dropped) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutDropPending(handle >> kBackendBits, dropped)
                              : MMSYSERR_INVALHANDLE;
  }

  bool OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr && backend->OutTimedClock(handle >> kBackendBits, nowNs, clock);
  }

  void Service() override {
    for (auto& backend : backends) backend->Service();
  }

  bool OutLost(MidiHandle handle, int64_t nowNs) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr && backend->OutLost(handle >> kBackendBits, nowNs);
  }

  // For an unknown handle 0 leaves the look-ahead to the sender, just as a port without a wish of
  // its own does.
  int64_t OutTimedLookAheadNs(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutTimedLookAheadNs(handle >> kBackendBits) : 0;
  }

  bool OutMasterGain(MidiHandle handle, double level) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr && backend->OutMasterGain(handle >> kBackendBits, level);
  }

  std::vector<PortPreset> OutPresets(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutPresets(handle >> kBackendBits) : std::vector<PortPreset>{};
  }

  // Needs no bookkeeping here, unlike InClose, because an open output has no state in this class
  // beyond its handle.
  uint32_t OutClose(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->OutClose(handle >> kBackendBits) : MMSYSERR_INVALHANDLE;
  }

  bool OutPresent(uint32_t device) override {
    return device < outputs.size() && backends[outputs[device].backend]->OutPresent(outputs[device].device);
  }
  bool InPresent(uint32_t device) override {
    return device < inputs.size() && backends[inputs[device].backend]->InPresent(inputs[device].device);
  }

  // All backends get the same callback and context, so a call says only that some device came or
  // went, not in which backend. Rescan brings the lists up to date.
  void SetPortsChangedCallback(void (*callback)(uintptr_t), uintptr_t context) override {
    for (auto& backend : backends) backend->SetPortsChangedCallback(callback, context);
  }

  // Devices keep their numbers; one that a backend adds comes after all others.
  bool Rescan() override {
    bool changed = false;
    for (uint32_t b = 0; b < backends.size(); ++b) {
      // The |= does not short-circuit, so the second backend is rescanned even when the first
      // reported a change.
      changed |= backends[b]->Rescan();
      AddNewRoutes(outputs, b, backends[b]->OutCount());
      // The forwarders must grow with the inputs before a new device number can be opened, since
      // InOpen indexes them without a check of its own.
      if (AddNewRoutes(inputs, b, backends[b]->InCount())) forwarders.resize(inputs.size());
    }
    return changed;
  }

  // Groups of different backends never meet.
  int32_t OutGroup(uint32_t device) override {
    return device < outputs.size()
               ? GroupOf(outputs[device], backends[outputs[device].backend]->OutGroup(outputs[device].device))
               : -1;
  }
  int32_t InGroup(uint32_t device) override {
    return device < inputs.size()
               ? GroupOf(inputs[device], backends[inputs[device].backend]->InGroup(inputs[device].device))
               : -1;
  }

  uint32_t InCount() override { return static_cast<uint32_t>(inputs.size()); }

  std::string InName(uint32_t device) override {
    if (device >= inputs.size()) return "";
    const Route route = inputs[device];
    return backends[route.backend]->InName(route.device);
  }

  // Each input can be open once at a time; a second open gets MMSYSERR_ALLOCATED until InClose
  // succeeds. The mutex is held across the backend's InOpen and is not recursive, so a callback
  // made on the same thread meanwhile must not open or close an input.
  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override {
    handle = 0;
    if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
    if (callback == nullptr) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(setupMutex);
    Forwarder& forwarder = forwarders[device];
    if (forwarder.handle != 0) return MMSYSERR_ALLOCATED;
    const Route route = inputs[device];
    // Set before the backend can call: it calls with its own handle, which the forwarder turns
    // into ours.
    forwarder.callback = callback;
    forwarder.instance = instance;
    forwarder.backend = route.backend;
    MidiHandle inner = 0;
    const uint32_t code = backends[route.backend]->InOpen(inner, route.device, Forward,
                                                          reinterpret_cast<uintptr_t>(&forwarder));
    // The forwarder's handle is still 0 here, so the input counts as closed and can be tried
    // again; the next attempt overwrites the callback and instance.
    if (code != MMSYSERR_NOERROR) return code;
    if (inner > kMaxBackendHandle) {
      backends[route.backend]->InClose(inner);
      return MMSYSERR_NOMEM;
    }
    // Set last, as the mark that the input is taken. Messages that arrive earlier do not need it,
    // because Forward composes the handle from the one the backend passes.
    handle = forwarder.handle = Compose(inner, route.backend);
    return MMSYSERR_NOERROR;
  }

  uint32_t InStart(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->InStart(handle >> kBackendBits) : MMSYSERR_INVALHANDLE;
  }

  uint32_t InStop(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    return backend != nullptr ? backend->InStop(handle >> kBackendBits) : MMSYSERR_INVALHANDLE;
  }

  uint32_t InClose(MidiHandle handle) override {
    MidiSystem* backend = BackendOf(handle);
    if (backend == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(setupMutex);
    const uint32_t code = backend->InClose(handle >> kBackendBits);
    // Only a successful close frees the forwarder. After a failure the backend may still call it,
    // so it stays reserved. The handle does not tell the device number, hence the search.
    if (code == MMSYSERR_NOERROR) {
      for (Forwarder& forwarder : forwarders) {
        if (forwarder.handle == handle) forwarder.handle = 0;
      }
    }
    return code;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  // A backend index and the device number within that backend; the position in outputs or inputs
  // is the number callers use.
  struct Route {
    uint32_t backend;
    uint32_t device;
  };

  // What Forward needs to turn a backend's call into the caller's. The backend holds its address
  // as the instance value, so it must not move while the input is open.
  struct Forwarder {
    MidiInCallback callback = nullptr;
    uintptr_t instance = 0;
    uint32_t backend = 0;
    MidiHandle handle = 0;  // ours, while the input is open
  };

  // Puts the backend index above the low 16 bits of the group, so equal group numbers of two
  // backends differ: group 20 stays 20 for backend 0 and becomes 65556 for backend 1. Negative
  // groups all become -1.
  static int32_t GroupOf(const Route& route, int32_t group) {
    return group < 0 ? -1 : static_cast<int32_t>(route.backend << 16) | (group & 0xFFFF);
  }

  // Backend handle 5 of backend 1 gives 5 << 3 | 2 = 42. Going back, 42 & 7 is 2, so the index is
  // 1, and 42 >> 3 is 5.
  static MidiHandle Compose(MidiHandle inner, uint32_t backend) {
    return inner << kBackendBits | (backend + 1);
  }
  static uint32_t BackendIndex(MidiHandle handle) { return (handle & kBackendMask) - 1; }

  // Static, because MidiInCallback is a plain function pointer; the object comes in through
  // instance. Runs on the backend's input thread and takes no lock.
  static void Forward(MidiHandle inner, uint32_t kind, uintptr_t instance, uint32_t param1, uint32_t param2) {
    auto* forwarder = reinterpret_cast<Forwarder*>(instance);
    forwarder->callback(Compose(inner, forwarder->backend), kind, forwarder->instance, param1, param2);
  }

  // Assumes that a backend's devices 0 to known - 1 already have routes and that new ones get the
  // next numbers. With 3 known and a count of 5 it appends devices 3 and 4; a smaller count
  // removes nothing.
  static bool AddNewRoutes(std::vector<Route>& routes, uint32_t backend, uint32_t count) {
    uint32_t known = 0;
    for (const Route& route : routes) known += route.backend == backend ? 1 : 0;
    for (uint32_t device = known; device < count; ++device) routes.push_back(Route{backend, device});
    return count > known;
  }

  // A missing backend takes no slot, so the index does not tell the kind: without a sequencer the
  // synth is backend 0.
  uint32_t Add(std::unique_ptr<MidiSystem> backend) {
    if (backend == nullptr || backends.size() >= kMaxBackends) return kNone;
    backends.push_back(std::move(backend));
    return static_cast<uint32_t>(backends.size() - 1);
  }

  // Low bits of 0 make the index wrap to UINT32_MAX, which the bounds check rejects, as it does an
  // index beyond the backends present. Whether the upper part names an open port is left to the
  // backend.
  MidiSystem* BackendOf(MidiHandle handle) const {
    const uint32_t index = BackendIndex(handle);
    return handle != 0 && index < backends.size() ? backends[index].get() : nullptr;
  }

  // Filled only by the constructor, so the indices in routes and handles stay valid and BackendOf
  // can read it without a lock.
  std::vector<std::unique_ptr<MidiSystem>> backends;
  std::vector<Route> outputs;
  std::vector<Route> inputs;
  // A deque, so that growing it leaves the forwarders that open inputs point to where they are.
  std::deque<Forwarder> forwarders;
  // Makes checking and claiming a forwarder one step, so that two threads cannot open the same
  // input.
  std::mutex setupMutex;
};

}  // namespace

std::unique_ptr<MidiSystem> ComposeMidiSystems(std::unique_ptr<MidiSystem> sequencer,
                                               std::unique_ptr<MidiSystem> synth) {
  return std::make_unique<CompositeMidiSystem>(std::move(sequencer), std::move(synth));
}

std::unique_ptr<MidiSystem> MidiSystem::CreateDefault(const std::string& soundFont,
                                                      const std::string& audioDriver) {
  BuiltInSynthOptions options;
  options.soundFont = soundFont;
  options.audioDriver = audioDriver;
  return CreateDefault(options);
}

std::unique_ptr<MidiSystem> MidiSystem::CreateDefault(const BuiltInSynthOptions& synthOptions) {
  // Each backend on its own, so that a failing one leaves the other; the outer guard only
  // catches running out of memory.
  std::unique_ptr<MidiSystem> sequencer;
  std::unique_ptr<MidiSystem> synth;
  try {
    sequencer = CreateAlsaMidiSystem();
  } catch (...) {
  }
  // If the constructor throws, synth stays null and Add skips it.
  try {
    synth = std::make_unique<BuiltInSynthSystem>(synthOptions);
  } catch (...) {
  }
  try {
    // With both backends null this still gives a system, one without ports; nullptr comes back
    // only when composing itself throws.
    return ComposeMidiSystems(std::move(sequencer), std::move(synth));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zelbrin
