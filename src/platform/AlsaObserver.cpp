#include <unistd.h>

#include <cstdio>
#include <type_traits>

#include "platform/AlsaCheck_p.h"
#include "platform/AlsaSystem_p.h"
#include "platform/LibraryLog.h"

namespace zelbrin {
namespace alsa {
namespace {

uint32_t LibraryVersion() {
  unsigned major = 0, minor = 0;
  if (std::sscanf(snd_asoundlib_version(), "%u.%u", &major, &minor) != 2) return 0;
  return (major & 0xFF) << 8 | (minor & 0xFF);
}

std::string Trimmed(const char* text) {
  std::string s = text != nullptr ? text : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

AlsaMidiSystem::AlsaMidiSystem() {
  RouteLibraryMessages();
  std::vector<std::string> failures;
  {
    // A machine without a sequencer is ordinary: what libasound says about it is not printed.
    LibraryLogCapture capture;
    Setup(failures);
  }
  // What failed on a machine that has one is said, outside the capture.
  for (const std::string& line : failures) LogLibraryLine(line);
}

void AlsaMidiSystem::Setup(std::vector<std::string>& failures) {
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
    seq = nullptr;
    return;
  }
  snd_seq_set_client_name(seq, "Zelbrin");
  ownClient = snd_seq_client_id(seq);
  // Without the larger pool a long SysEx finds no room and waits half-sent far more often.
  if (const int err = snd_seq_set_client_pool_output(seq, kPoolCells); err < 0)
    failures.push_back(AlsaFailure("snd_seq_set_client_pool_output", err));
  GrowEventBuffer();
  OpenQueue(failures);
  // A full kernel pool must not stop the timer thread: a send then fails instead of waiting.
  snd_seq_nonblock(seq, 1);
  // Devices that come and go are announced on the system's announce port.
  announcePort = snd_seq_create_simple_port(
      seq, "Announce", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION);
  if (announcePort >= 0 &&
      snd_seq_connect_from(seq, announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
    snd_seq_delete_simple_port(seq, announcePort);
    announcePort = -1;
  }
  Rescan();
  if (announcePort >= 0) StartInputThread();
}

AlsaMidiSystem::~AlsaMidiSystem() {
  if (inputThread.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stopFd, &one, sizeof one);
    inputThread.join();
  }
  if (stopFd >= 0) close(stopFd);
  // Closing the client removes its ports, its queue and every connection they had.
  if (seq != nullptr) snd_seq_close(seq);
}

uint32_t AlsaMidiSystem::OutCount() {
  return outputs.Size();
}

uint32_t AlsaMidiSystem::OutCaps(uint32_t device, MidiOutCaps& caps) {
  std::lock_guard lock(setupMutex);
  const Output* output = outputs.At(device);
  if (output == nullptr) return MMSYSERR_BADDEVICEID;
  caps = output->caps;
  return MMSYSERR_NOERROR;
}

bool AlsaMidiSystem::OutPresent(uint32_t device) {
  const Output* output = outputs.At(device);
  return output != nullptr && !output->gone.load(std::memory_order_acquire);
}

bool AlsaMidiSystem::InPresent(uint32_t device) {
  const Input* input = inputs.At(device);
  return input != nullptr && !input->gone.load(std::memory_order_acquire);
}

void AlsaMidiSystem::SetPortsChangedCallback(void (*callback)(uintptr_t), uintptr_t context) {
  changedContext.store(context, std::memory_order_relaxed);
  changedCallback.store(callback, std::memory_order_release);
}

// A client may pass on what it receives ("Midi Through" does): its ports form one group.
int32_t AlsaMidiSystem::OutGroup(uint32_t device) {
  const Output* output = outputs.At(device);
  return output != nullptr ? output->client.load(std::memory_order_relaxed) : -1;
}

int32_t AlsaMidiSystem::InGroup(uint32_t device) {
  const Input* input = inputs.At(device);
  return input != nullptr ? input->client.load(std::memory_order_relaxed) : -1;
}

uint32_t AlsaMidiSystem::InCount() {
  return inputs.Size();
}

std::string AlsaMidiSystem::InName(uint32_t device) {
  std::lock_guard lock(setupMutex);
  const Input* input = inputs.At(device);
  return input != nullptr ? input->name : "";
}

bool AlsaMidiSystem::Rescan() {
  if (seq == nullptr) return false;
  std::lock_guard lock(setupMutex);
  const std::vector<ListedPort> listed = ListPorts();
  const uint32_t version = LibraryVersion();
  bool changed = false;
  constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
  constexpr unsigned kReadable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
  changed |= Follow(outputs, listed, kWritable, [&](Output& output, const ListedPort& port, bool fresh) {
    output.caps = CapsOf(port, version);
    output.rawMidi = port.card || (port.type & SND_SEQ_PORT_TYPE_HARDWARE) != 0;
    if (fresh) output.tag = static_cast<int>(outputs.Size() % 127) + 1;
  });
  changed |= Follow(inputs, listed, kReadable, [&](Input& input, const ListedPort& port, bool) {
    input.name = SeqPortName(port.client, port.clientName, port.portName);
  });
  return changed;
}

std::vector<ListedPort> AlsaMidiSystem::ListPorts() const {
  std::vector<ListedPort> listed;
  snd_seq_client_info_t* client;
  snd_seq_port_info_t* port;
  snd_seq_client_info_alloca(&client);
  snd_seq_port_info_alloca(&port);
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
      listed.push_back(ListedPort{clientId, snd_seq_port_info_get_port(port), caps,
                                  snd_seq_port_info_get_type(port), snd_seq_port_info_get_synth_voices(port),
                                  snd_seq_client_info_get_card(client) >= 0, clientName,
                                  Trimmed(snd_seq_port_info_get_name(port))});
    }
  }
  return listed;
}

// Matches the listed ports that have the capabilities against the slots: one still at its
// address stays; one whose device came back under another number takes the slot it had and
// an open port of it is connected again; a new one gets a new slot; a slot whose port is no
// longer listed is gone (its announcement may have been missed).
template <class T, class Fill>
bool AlsaMidiSystem::Follow(Slots<T>& slots, const std::vector<ListedPort>& listed, unsigned needed,
                            Fill&& fill) {
  bool changed = false;
  std::vector<bool> seen(slots.Size(), false);
  for (const ListedPort& port : listed) {
    if ((port.caps & needed) != needed) continue;
    const std::string key = port.clientName + ":" + port.portName;
    T* slot = nullptr;
    for (uint32_t i = 0; i < slots.Size() && slot == nullptr; ++i) {
      T* s = slots.At(i);
      if (!seen[i] && !s->gone.load() && s->client.load() == port.client && s->port.load() == port.port) {
        slot = s;
        seen[i] = true;
      }
    }
    if (slot != nullptr) continue;
    for (uint32_t i = 0; i < slots.Size() && slot == nullptr; ++i) {
      T* s = slots.At(i);
      if (!seen[i] && s->gone.load() && s->key == key) {
        slot = s;
        seen[i] = true;
        s->client.store(port.client);
        s->port.store(port.port);
        fill(*s, port, false);
        const int own = s->ownPort.load();
        if (own >= 0) {
          // Left unconnected, the port stays silent (or deaf) with no word why.
          if constexpr (std::is_same_v<T, Output>) {
            if (const int err = snd_seq_connect_to(seq, own, port.client, port.port); err < 0)
              LogLibraryLine(AlsaFailure("snd_seq_connect_to", err) + " (reconnecting " + key + ")");
          } else {
            if (const int err = snd_seq_connect_from(seq, own, port.client, port.port); err < 0)
              LogLibraryLine(AlsaFailure("snd_seq_connect_from", err) + " (reconnecting " + key + ")");
          }
        }
        s->gone.store(false, std::memory_order_release);
        changed = true;
      }
    }
    if (slot != nullptr) continue;
    T* fresh = slots.Add();
    if (fresh == nullptr) continue;
    fresh->client.store(port.client);
    fresh->port.store(port.port);
    fresh->key = key;
    fill(*fresh, port, true);
    slots.Publish();
    seen.push_back(true);
    changed = true;
  }
  for (uint32_t i = 0; i < slots.Size(); ++i) {
    if (seen[i] || slots.At(i)->gone.load()) continue;
    slots.At(i)->gone.store(true, std::memory_order_release);
    changed = true;
  }
  return changed;
}

MidiOutCaps AlsaMidiSystem::CapsOf(const ListedPort& port, uint32_t version) {
  MidiOutCaps caps;
  caps.szPname = SeqPortName(port.client, port.clientName, port.portName);
  const bool synth = (port.type & (SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_SYNTHESIZER)) != 0;
  if ((port.type & SND_SEQ_PORT_TYPE_HARDWARE) != 0) {
    caps.wTechnology = synth ? MOD_SYNTH : MOD_MIDIPORT;
  } else {
    caps.wTechnology = MOD_SWSYNTH;
  }
  const int voices = port.voices;
  caps.wVoices = caps.wNotes = static_cast<uint16_t>(voices > 0xFFFF ? 0xFFFF : (voices < 0 ? 0 : voices));
  caps.wChannelMask = 0xFFFF;
  caps.vDriverVersion = version;
  return caps;
}

// A device that leaves takes its ports at once: nothing more is sent to them. The lists are
// brought up to date by Rescan, on the thread that owns them.
void AlsaMidiSystem::Announced(const snd_seq_event_t& event) {
  const snd_seq_addr_t& addr = event.data.addr;
  if (addr.client == ownClient) return;
  bool notify = false;
  switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_EXIT:
    case SND_SEQ_EVENT_PORT_EXIT: {
      const bool wholeClient = event.type == SND_SEQ_EVENT_CLIENT_EXIT;
      auto leave = [&](auto& slots) {
        for (uint32_t i = 0; i < slots.Size(); ++i) {
          Endpoint* e = slots.At(i);
          if (e->client.load() == addr.client && (wholeClient || e->port.load() == addr.port)) {
            e->gone.store(true, std::memory_order_release);
          }
        }
      };
      leave(outputs);
      leave(inputs);
      notify = true;
      break;
    }
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_PORT_START:
      notify = true;
      break;
    default:
      break;
  }
  auto* callback = changedCallback.load(std::memory_order_acquire);
  if (notify && callback != nullptr) callback(changedContext.load(std::memory_order_relaxed));
}

}  // namespace alsa

std::string SeqPortName(int clientId, const std::string& client, const std::string& port) {
  // Ports usually repeat their client's name ("Midi Through" / "Midi Through Port-0"); saying it
  // once keeps the telling part within the limit.
  std::string name = std::to_string(clientId) + ":" + client + ":";
  if (port.size() > client.size() + 1 && port.compare(0, client.size(), client) == 0 &&
      port[client.size()] == ' ') {
    name += port.substr(client.size() + 1);
  } else {
    name += port;
  }
  if (name.size() <= kPortNameLimit) return name;
  size_t cut = kPortNameLimit;
  // Step back over UTF-8 continuation bytes so that no character is split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  while (cut > 0 && name[cut - 1] == ' ') --cut;
  name.resize(cut);
  return name;
}

std::unique_ptr<MidiSystem> CreateAlsaMidiSystem() {
  try {
    return std::make_unique<alsa::AlsaMidiSystem>();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace zelbrin
