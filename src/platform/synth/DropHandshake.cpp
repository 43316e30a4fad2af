#include <chrono>
#include <mutex>
#include <thread>

#include "platform/synth/AudioHost_p.h"
#include "platform/synth/BlockRenderer_p.h"
#include "platform/synth/DropHandshake_p.h"
#include "platform/synth/HandOver_p.h"

namespace zelbrin::synth {
namespace {

// A drop whose sender hands over again keeps what is due this soon after the block about to be
// rendered: the sender, stopped for the drop on a thread of normal priority, cannot be sure to
// hand it over again in time, and a message handed over late is heard late.
constexpr int64_t kKeepOnDropNs = 40'000'000;

}  // namespace

uint32_t DropPending(HandOver& handOver, AudioHost& host, BlockRenderer& renderer, TimedDrop* dropped) {
  std::lock_guard lock(handOver.SendMutex());
  if (!handOver.BeginDrop(dropped != nullptr)) {
    if (dropped != nullptr) *dropped = TimedDrop{};
    return MMSYSERR_NOERROR;
  }
  const uint32_t asked = handOver.AskDrop();
  SynthItem marker;
  marker.kind = SynthItem::kDrop;
  if (dropped != nullptr) marker.songNs = kKeepOnDropNs;
  // A full queue empties at the pace of the sound; the renderer makes room for a drop. With no
  // audio thread, this side takes what is queued to make room.
  if (host.Running() && host.Lost()) host.GiveUp();
  const bool audio = host.Running() && !host.Lost();
  const auto deadline = std::chrono::steady_clock::now() + kAudioThreadWait;
  while (handOver.Push(marker) != MMSYSERR_NOERROR) {
    if (!audio) renderer.TakeQueued(false, 0);
    if (std::chrono::steady_clock::now() > deadline) break;
    if (audio) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  auto taken = [&] { return handOver.DropTaken(asked); };
  bool live = host.Running() && !host.Lost();
  while (live && !taken()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // The audio thread has stopped taking: the device is gone. From here on the queue is
      // this side's.
      host.GiveUp();
      live = false;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Offline (or given up), no thread renders now: take the queue up to the marker here.
  if (!taken()) {
    if (host.Running()) host.GiveUp();
    renderer.TakeQueued(false, 0);
  }
  if (dropped != nullptr) *dropped = handOver.Dropped();
  return taken() ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

}  // namespace zelbrin::synth
