#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AlsaSequencer_p.h"
#include "platform/LibraryLog.h"
#include "platform/MsClock.h"
#include "platform/ShortMessage_p.h"

namespace zelbrin {
namespace {

constexpr size_t kNameLimit = 31;
constexpr size_t kMaxPorts = 255;

// As in the virtual system: the device in the low byte, a serial above it.
constexpr uint32_t kDeviceBits = 8;
constexpr uint32_t kDeviceMask = (1u << kDeviceBits) - 1;

uint32_t DeviceOf(MidiHandle handle) {
  return (handle & kDeviceMask) - 1;
}

// The coder keeps running-status state between calls, so every thread that sends or receives
// gets one of its own rather than sharing one under a lock on the real-time path.
class Coder {
 public:
  Coder() {
    if (snd_midi_event_new(16, &dev) == 0) snd_midi_event_no_status(dev, 1);
  }
  ~Coder() {
    if (dev != nullptr) snd_midi_event_free(dev);
  }
  Coder(const Coder&) = delete;
  Coder& operator=(const Coder&) = delete;
  snd_midi_event_t* dev = nullptr;
};

snd_midi_event_t* ThreadCoder() {
  thread_local Coder coder;
  return coder.dev;
}

uint32_t LibraryVersion() {
  unsigned major = 0, minor = 0;
  if (std::sscanf(snd_asoundlib_version(), "%u.%u", &major, &minor) != 2) return 0;
  return (major & 0xFF) << 8 | (minor & 0xFF);
}

uint32_t ResultOf(int alsaError) {
  switch (alsaError) {
    case 0:
      return MMSYSERR_NOERROR;
    case -EBUSY:
      return MMSYSERR_ALLOCATED;
    case -ENOMEM:
      return MMSYSERR_NOMEM;
    case -ENOENT:
    case -ENXIO:
    case -ENODEV:
      return MMSYSERR_NODRIVER;
    default:
      return MMSYSERR_ERROR;
  }
}

std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct PortAddress {
  int client = 0;
  int port = 0;
};

struct Output {
  PortAddress target;
  MidiOutCaps caps;
  std::atomic<MidiHandle> handle{0};
  std::atomic<int> ownPort{-1};
};

struct Input {
  PortAddress source;
  std::string name;
  std::atomic<MidiHandle> handle{0};
  std::atomic<int> ownPort{-1};
  // Held while a callback runs, so that stop and close return only when none is running.
  std::mutex mutex;
  MidiInCallback callback = nullptr;
  uintptr_t instance = 0;
  bool started = false;
  uint32_t startMs = 0;
};

class AlsaMidiSystem : public MidiSystem {
 public:
  AlsaMidiSystem() {
    RouteLibraryMessages();
    // A machine without a sequencer is ordinary: what libasound says is kept for the listing.
    LibraryLogCapture capture;
    if (const int err = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0); err < 0) {
      seq = nullptr;
      openError = capture.Text().empty() ? snd_strerror(err) : capture.Text();
      return;
    }
    snd_seq_set_client_name(seq, "Zelbrin");
    ownClient = snd_seq_client_id(seq);
    ListPorts();
  }

  ~AlsaMidiSystem() override {
    if (inputThread.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof one);
      inputThread.join();
    }
    if (stopFd >= 0) close(stopFd);
    // Closing the client removes its ports and every connection they had.
    if (seq != nullptr) snd_seq_close(seq);
  }

  uint32_t OutCount() override { return static_cast<uint32_t>(outputs.size()); }

  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override {
    if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
    caps = outputs[device]->caps;
    return MMSYSERR_NOERROR;
  }

  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override {
    handle = 0;
    if (device >= outputs.size()) return MMSYSERR_BADDEVICEID;
    Output& output = *outputs[device];
    std::lock_guard lock(setupMutex);
    if (output.handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
    const int port = snd_seq_create_simple_port(
        seq, ("Out " + std::to_string(device)).c_str(), SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) return ResultOf(port);
    if (const int err = snd_seq_connect_to(seq, port, output.target.client, output.target.port); err < 0) {
      snd_seq_delete_simple_port(seq, port);
      return ResultOf(err);
    }
    output.ownPort.store(port, std::memory_order_relaxed);
    handle = NewHandle(device);
    output.handle.store(handle, std::memory_order_release);
    return MMSYSERR_NOERROR;
  }

  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    snd_seq_event_t event;
    if (!PackedToSeqEvent(packed, event)) return MMSYSERR_INVALPARAM;
    return Send(*output, event);
  }

  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    if (data == nullptr || length == 0) return MMSYSERR_INVALPARAM;
    // Variable-length events go through one buffer of the client, so they take turns; short
    // messages are written in one piece and need no such lock.
    std::lock_guard lock(longMutex);
    const bool hardware = output->caps.wTechnology != MOD_SWSYNTH;
    const uint32_t chunks = SysExChunkCount(length);
    for (uint32_t index = 0; index < chunks; ++index) {
      if (index > 0 && hardware) {
        // Let the wire drain the previous piece first: 320 us per byte at MIDI's 31250 baud.
        std::this_thread::sleep_for(std::chrono::microseconds(320 * kSysExChunk));
      }
      snd_seq_event_t event;
      SysExChunkEvent(data, length, index, event);
      if (const uint32_t code = Send(*output, event)) return code;
    }
    return MMSYSERR_NOERROR;
  }

  uint32_t OutReset(MidiHandle handle) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    uint32_t result = MMSYSERR_NOERROR;
    for (uint32_t channel = 0; channel < 16; ++channel) {
      // Sustain pedal up (64), then All Notes Off (123): notes turned off under a held pedal
      // would keep sounding.
      for (uint32_t controller : {64u, 123u}) {
        snd_seq_event_t event;
        PackedToSeqEvent((0xB0 | channel) | controller << 8, event);
        if (const uint32_t code = Send(*output, event)) result = code;
      }
    }
    return result;
  }

  uint32_t OutClose(MidiHandle handle) override {
    Output* output = FindOutput(handle);
    if (output == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(setupMutex);
    MidiHandle expected = handle;
    if (!output->handle.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
      return MMSYSERR_INVALHANDLE;
    }
    const int port = output->ownPort.exchange(-1, std::memory_order_relaxed);
    return ResultOf(snd_seq_delete_simple_port(seq, port));
  }

  // A client may pass on what it receives ("Midi Through" does): its ports form one group.
  int32_t OutGroup(uint32_t device) override {
    return device < outputs.size() ? outputs[device]->target.client : -1;
  }
  int32_t InGroup(uint32_t device) override {
    return device < inputs.size() ? inputs[device]->source.client : -1;
  }

  uint32_t InCount() override { return static_cast<uint32_t>(inputs.size()); }

  std::string InName(uint32_t device) override { return device < inputs.size() ? inputs[device]->name : ""; }

  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override {
    handle = 0;
    if (device >= inputs.size()) return MMSYSERR_BADDEVICEID;
    if (callback == nullptr) return MMSYSERR_INVALPARAM;
    Input& input = *inputs[device];
    std::lock_guard setup(setupMutex);
    if (input.handle.load(std::memory_order_relaxed) != 0) return MMSYSERR_ALLOCATED;
    if (const uint32_t code = StartInputThread()) return code;
    const int port = snd_seq_create_simple_port(
        seq, ("In " + std::to_string(device)).c_str(), SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) return ResultOf(port);
    if (const int err = snd_seq_connect_from(seq, port, input.source.client, input.source.port); err < 0) {
      snd_seq_delete_simple_port(seq, port);
      return ResultOf(err);
    }
    std::lock_guard lock(input.mutex);
    input.callback = callback;
    input.instance = instance;
    input.started = false;
    input.ownPort.store(port, std::memory_order_relaxed);
    handle = NewHandle(device);
    input.handle.store(handle, std::memory_order_release);
    callback(handle, MIM_OPEN, instance, 0, 0);
    return MMSYSERR_NOERROR;
  }

  uint32_t InStart(MidiHandle handle) override {
    Input* input = FindInput(handle);
    if (input == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(input->mutex);
    if (!input->started) {
      input->started = true;
      input->startMs = timeGetTime();
    }
    return MMSYSERR_NOERROR;
  }

  uint32_t InStop(MidiHandle handle) override {
    Input* input = FindInput(handle);
    if (input == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard lock(input->mutex);
    input->started = false;
    return MMSYSERR_NOERROR;
  }

  uint32_t InClose(MidiHandle handle) override {
    Input* input = FindInput(handle);
    if (input == nullptr) return MMSYSERR_INVALHANDLE;
    std::lock_guard setup(setupMutex);
    int port = -1;
    {
      std::lock_guard lock(input->mutex);
      if (input->handle.load(std::memory_order_relaxed) != handle) return MMSYSERR_INVALHANDLE;
      input->started = false;
      input->callback(handle, MIM_CLOSE, input->instance, 0, 0);
      input->handle.store(0, std::memory_order_release);
      port = input->ownPort.exchange(-1, std::memory_order_relaxed);
    }
    return ResultOf(snd_seq_delete_simple_port(seq, port));
  }

 private:
  void ListPorts() {
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    const uint32_t version = LibraryVersion();
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
      const int clientId = snd_seq_client_info_get_client(client);
      if (clientId == SND_SEQ_CLIENT_SYSTEM || clientId == ownClient) continue;
      const std::string clientName = Trimmed(snd_seq_client_info_get_name(client));
      snd_seq_port_info_set_client(port, clientId);
      snd_seq_port_info_set_port(port, -1);
      while (snd_seq_query_next_port(seq, port) >= 0) {
        const unsigned caps = snd_seq_port_info_get_capability(port);
        if ((caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
        const PortAddress address{clientId, snd_seq_port_info_get_port(port)};
        const std::string name = SeqPortName(clientId, clientName, Trimmed(snd_seq_port_info_get_name(port)));
        constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
        constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        if ((caps & kWritable) == kWritable && outputs.size() < kMaxPorts) {
          auto output = std::make_unique<Output>();
          output->target = address;
          output->caps = CapsOf(port, name, version);
          outputs.push_back(std::move(output));
        }
        if ((caps & kReadable) == kReadable && inputs.size() < kMaxPorts) {
          auto input = std::make_unique<Input>();
          input->source = address;
          input->name = name;
          inputs.push_back(std::move(input));
        }
      }
    }
  }

  static MidiOutCaps CapsOf(const snd_seq_port_info_t* port, const std::string& name, uint32_t version) {
    MidiOutCaps caps;
    caps.szPname = name;
    const unsigned type = snd_seq_port_info_get_type(port);
    const bool synth = (type & (SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER)) != 0;
    if ((type & SND_SEQ_PORT_TYPE_HARDWARE) != 0) {
      caps.wTechnology = synth ? MOD_SYNTH : MOD_MIDIPORT;
    } else {
      caps.wTechnology = MOD_SWSYNTH;
    }
    const int voices = snd_seq_port_info_get_synth_voices(port);
    caps.wVoices = caps.wNotes = static_cast<uint16_t>(voices > 0xFFFF ? 0xFFFF : (voices < 0 ? 0 : voices));
    caps.wChannelMask = 0xFFFF;
    caps.vDriverVersion = version;
    return caps;
  }

  MidiHandle NewHandle(uint32_t device) {
    MidiHandle handle = 0;
    while ((handle >> kDeviceBits) == 0) {
      handle = (nextSerial.fetch_add(1, std::memory_order_relaxed) << kDeviceBits) | (device + 1);
    }
    return handle;
  }

  Output* FindOutput(MidiHandle handle) const {
    const uint32_t device = DeviceOf(handle);
    if (handle == 0 || device >= outputs.size()) return nullptr;
    Output* output = outputs[device].get();
    return output->handle.load(std::memory_order_acquire) == handle ? output : nullptr;
  }

  Input* FindInput(MidiHandle handle) const {
    const uint32_t device = DeviceOf(handle);
    if (handle == 0 || device >= inputs.size()) return nullptr;
    Input* input = inputs[device].get();
    return input->handle.load(std::memory_order_acquire) == handle ? input : nullptr;
  }

  uint32_t Send(const Output& output, snd_seq_event_t& event) {
    snd_seq_ev_set_source(&event, output.ownPort.load(std::memory_order_relaxed));
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    const int err = snd_seq_event_output_direct(seq, &event);
    return err < 0 ? ResultOf(err) : MMSYSERR_NOERROR;
  }

  uint32_t StartInputThread() {
    if (inputThread.joinable()) return MMSYSERR_NOERROR;
    stopFd = eventfd(0, EFD_CLOEXEC);
    if (stopFd < 0) return MMSYSERR_NOMEM;
    const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    fds[0] = pollfd{stopFd, POLLIN, 0};
    snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
    try {
      inputThread = std::thread([this, fds = std::move(fds)]() mutable { ReceiveLoop(fds); });
    } catch (...) {
      close(stopFd);
      stopFd = -1;
      return MMSYSERR_NOMEM;
    }
    return MMSYSERR_NOERROR;
  }

  void ReceiveLoop(std::vector<pollfd>& fds) {
    while (true) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((fds[0].revents & POLLIN) != 0) return;
      do {
        snd_seq_event_t* event = nullptr;
        if (snd_seq_event_input(seq, &event) < 0 || event == nullptr) break;
        Deliver(*event);
      } while (snd_seq_event_input_pending(seq, 0) > 0);
    }
  }

  void Deliver(const snd_seq_event_t& event) {
    // SysEx from an input is not passed on: the program forwards short messages only.
    uint32_t packed = 0;
    if (!SeqEventToPacked(event, packed)) return;
    for (const auto& input : inputs) {
      if (input->ownPort.load(std::memory_order_relaxed) != event.dest.port) continue;
      std::lock_guard lock(input->mutex);
      const MidiHandle handle = input->handle.load(std::memory_order_relaxed);
      if (handle == 0 || !input->started) return;
      input->callback(handle, MIM_DATA, input->instance, packed, timeGetTime() - input->startMs);
      return;
    }
  }

  snd_seq_t* seq = nullptr;
  std::string openError;
  int ownClient = -1;
  std::vector<std::unique_ptr<Output>> outputs;
  std::vector<std::unique_ptr<Input>> inputs;
  std::atomic<uint32_t> nextSerial{1};
  std::mutex setupMutex;
  std::mutex longMutex;
  int stopFd = -1;
  std::thread inputThread;
};

}  // namespace

bool PackedToSeqEvent(uint32_t packed, snd_seq_event& event) {
  if (!IsSendableShortMessage(packed)) return false;
  const int length = ShortMessageLength(packed & 0xFF);
  const uint8_t bytes[3] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                            static_cast<uint8_t>(packed >> 16)};
  snd_midi_event_t* coder = ThreadCoder();
  if (coder == nullptr) return false;
  snd_seq_ev_clear(&event);
  snd_midi_event_reset_encode(coder);
  for (int i = 0; i < length; ++i) {
    if (snd_midi_event_encode_byte(coder, bytes[i], &event) == 1) return i == length - 1;
  }
  return false;
}

bool SeqEventToPacked(const snd_seq_event& event, uint32_t& packed) {
  if (event.type == SND_SEQ_EVENT_SYSEX) return false;
  snd_midi_event_t* coder = ThreadCoder();
  if (coder == nullptr) return false;
  unsigned char bytes[12];
  snd_midi_event_reset_decode(coder);
  const long count = snd_midi_event_decode(coder, bytes, sizeof bytes, &event);
  if (count <= 0 || count > 3 || ShortMessageLength(bytes[0]) != count) return false;
  packed = 0;
  for (long i = 0; i < count; ++i) packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return true;
}

std::string SeqPortName(int clientId, const std::string& client, const std::string& port) {
  // Ports usually repeat their client's name ("Midi Through" / "Midi Through Port-0"); saying it
  // once keeps the telling part within the 31 bytes.
  std::string name = std::to_string(clientId) + ":" + client + ":";
  if (port.size() > client.size() + 1 && port.compare(0, client.size(), client) == 0 &&
      port[client.size()] == ' ') {
    name += port.substr(client.size() + 1);
  } else {
    name += port;
  }
  if (name.size() <= kNameLimit) return name;
  size_t cut = kNameLimit;
  // Step back over UTF-8 continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  while (cut > 0 && name[cut - 1] == ' ') --cut;
  name.resize(cut);
  return name;
}

void SysExChunkEvent(const uint8_t* data, uint32_t length, uint32_t index, snd_seq_event& event,
                     uint32_t chunk) {
  const uint32_t offset = index * chunk;
  const uint32_t size = offset < length ? std::min(chunk, length - offset) : 0;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_sysex(&event, size, const_cast<uint8_t*>(data) + offset);
}

std::unique_ptr<MidiSystem> CreateAlsaMidiSystem() {
  try {
    return std::make_unique<AlsaMidiSystem>();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zelbrin
