/*
 * Opens and closes MIDI inputs and runs the one thread that receives for all of them. Each open
 * input has a port of its own on the program's sequencer client, connected from the device, and
 * Deliver finds the input by the port an event was sent to. The same thread also takes the
 * system's announcements. setupMutex guards opening and closing, while the thread reads ownPort as
 * an atomic without that lock.
 */
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/AlsaCheck_p.h"
#include "platform/AlsaSystem_p.h"
#include "platform/MsClock.h"

namespace zelbrin::alsa {

uint32_t AlsaMidiSystem::InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback,
                                uintptr_t instance) {
  handle = 0;
  Input* input = inputs.At(device);
  if (input == nullptr) return MMSYSERR_BADDEVICEID;
  if (callback == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard setup(setupMutex);
  // A nonzero handle marks the input as open, so a second open is refused until InClose.
  if (input->callback.Handle() != 0) return MMSYSERR_ALLOCATED;
  if (input->gone.load(std::memory_order_acquire)) return MMSYSERR_NODRIVER;
  if (const uint32_t code = StartInputThread()) return code;
  const int port = snd_seq_create_simple_port(seq, ("In " + std::to_string(device)).c_str(),
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  if (port < 0) return ResultOf(port);
  if (const int err = snd_seq_connect_from(seq, port, input->client, input->port); err < 0) {
    snd_seq_delete_simple_port(seq, port);
    return ResultOf(err);
  }
  // Until this store Deliver matches no input to the new port and drops what arrives there. Follow
  // also reads ownPort, to reconnect a device that came back.
  input->ownPort.store(port, std::memory_order_relaxed);
  const MidiHandle fresh = NewPortHandle(nextSerial, device);
  input->callback.Open(fresh, callback, instance);
  handle = fresh;
  return MMSYSERR_NOERROR;
}

uint32_t AlsaMidiSystem::InStart(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  input->callback.Start(timeGetTime());
  return MMSYSERR_NOERROR;
}

uint32_t AlsaMidiSystem::InStop(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  input->callback.Stop();
  return MMSYSERR_NOERROR;
}

uint32_t AlsaMidiSystem::InClose(MidiHandle handle) {
  Input* input = FindInput(handle);
  if (input == nullptr) return MMSYSERR_INVALHANDLE;
  std::lock_guard setup(setupMutex);
  // FindInput ran without the lock, so another thread may have closed the handle since; only the
  // call whose Close succeeds goes on to delete the port.
  if (!input->callback.Close(handle)) return MMSYSERR_INVALHANDLE;
  const int port = input->ownPort.exchange(-1, std::memory_order_relaxed);
  return ResultOf(snd_seq_delete_simple_port(seq, port));
}

Input* AlsaMidiSystem::FindInput(MidiHandle handle) const {
  if (handle == 0) return nullptr;
  Input* input = inputs.At(DeviceOfHandle(handle));
  // The handle yields its device, but it must also equal the one now open, so a stale handle finds
  // nothing.
  return input != nullptr && input->callback.Handle() == handle ? input : nullptr;
}

uint32_t AlsaMidiSystem::StartInputThread() {
  // Setup may have started the thread already for the announce port; later opens share it.
  if (inputThread.joinable()) return MMSYSERR_NOERROR;
  stopFd = eventfd(0, EFD_CLOEXEC);
  if (stopFd < 0) return MMSYSERR_NOMEM;
  const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
  std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
  // Slot 0 is the stop signal, which the destructor writes to; the sequencer's descriptors follow
  // from slot 1.
  fds[0] = pollfd{stopFd, POLLIN, 0};
  snd_seq_poll_descriptors(seq, fds.data() + 1, static_cast<unsigned>(count), POLLIN);
  try {
    inputThread = std::thread([this, fds = std::move(fds)]() mutable { ReceiveLoop(fds); });
  } catch (...) {
    close(stopFd);
    // Reset so that the destructor does not close the descriptor a second time.
    stopFd = -1;
    return MMSYSERR_NOMEM;
  }
  return MMSYSERR_NOERROR;
}

void AlsaMidiSystem::ReceiveLoop(std::vector<pollfd>& fds) {
  // The thread's coder is made before the first message comes, not when it comes.
  ThreadCoder();
  while (true) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if ((fds[0].revents & POLLIN) != 0) return;
    // One read may bring several events into libasound's own buffer, where poll cannot see them,
    // so all are taken before waiting again. The sequencer is in non-blocking mode, so an empty
    // queue returns an error and ends this loop instead of holding up the stop signal.
    while (true) {
      snd_seq_event_t* event = nullptr;
      const int got = snd_seq_event_input(seq, &event);
      // -ENOSPC: the kernel dropped input while this thread was late; go on with what follows.
      if (got == -ENOSPC) continue;
      if (got < 0 || event == nullptr) break;
      Deliver(*event);
    }
  }
}

void AlsaMidiSystem::Deliver(const snd_seq_event_t& event) {
  if (announcePort >= 0 && event.dest.port == announcePort) {
    Announced(event);
    return;
  }
  // SysEx from an input is not passed on: the program forwards short messages only.
  uint32_t packed = 0;
  if (!SeqEventToPacked(event, packed)) return;
  for (uint32_t i = 0; i < inputs.Size(); ++i) {
    Input* input = inputs.At(i);
    // A closed input holds -1 here, which no event's destination port equals.
    if (input->ownPort.load(std::memory_order_relaxed) != event.dest.port) continue;
    input->callback.Deliver(packed, timeGetTime());
    return;
  }
}

}  // namespace zelbrin::alsa
