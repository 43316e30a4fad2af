/*
 * Turns packed short MIDI messages (status in the low byte, then the two data bytes) into ALSA
 * sequencer events and back, and cuts SysEx data into chunk events. Sending fills the event by
 * hand and keeps no state, while receiving goes through a libasound coder that ThreadCoder makes
 * once per thread. A message that does not fit its form is refused with false.
 */
#include <algorithm>

#include "platform/AlsaSystem_p.h"
#include "platform/ShortMessage_p.h"

namespace zelbrin {
namespace alsa {
namespace {

// The coder keeps running-status state between calls, so every thread that sends or receives
// gets one of its own rather than sharing one under a lock on the real-time path.
class Coder {
 public:
  Coder() {
    // With running status off, each decoded message begins with its status byte, which
    // SeqEventToPacked relies on when it reads bytes[0]. If creation fails, dev stays null and
    // SeqEventToPacked returns false.
    if (snd_midi_event_new(16, &dev) == 0) snd_midi_event_no_status(dev, 1);
  }
  ~Coder() {
    if (dev != nullptr) snd_midi_event_free(dev);
  }
  Coder(const Coder&) = delete;
  Coder& operator=(const Coder&) = delete;
  snd_midi_event_t* dev = nullptr;
};

}  // namespace

snd_midi_event_t* ThreadCoder() {
  thread_local Coder coder;
  return coder.dev;
}

}  // namespace alsa

// By hand, as libasound's coder does it, so that the timer thread needs no coder of its own:
// making one allocates.
bool PackedToSeqEvent(uint32_t packed, snd_seq_event& event) {
  if (!IsSendableShortMessage(packed)) return false;
  const auto status = static_cast<uint8_t>(packed);
  const auto data1 = static_cast<uint8_t>(packed >> 8);
  const auto data2 = static_cast<uint8_t>(packed >> 16);
  const uint8_t channel = status & 0x0F;
  snd_seq_ev_clear(&event);
  switch (status & 0xF0) {
    case 0x80:
      snd_seq_ev_set_noteoff(&event, channel, data1, data2);
      return true;
    case 0x90:
      snd_seq_ev_set_noteon(&event, channel, data1, data2);
      return true;
    case 0xA0:
      snd_seq_ev_set_keypress(&event, channel, data1, data2);
      return true;
    case 0xB0:
      snd_seq_ev_set_controller(&event, channel, data1, data2);
      return true;
    case 0xC0:
      snd_seq_ev_set_pgmchange(&event, channel, data1);
      return true;
    case 0xD0:
      snd_seq_ev_set_chanpress(&event, channel, data1);
      return true;
    case 0xE0:
      // ALSA counts the bend from the centre: data1 0x00 and data2 0x40 give 64 << 7 = 8192, less
      // 8192 is 0. The range is -8192..8191.
      snd_seq_ev_set_pitchbend(&event, channel, (data2 << 7 | data1) - 8192);
      return true;
    default:
      break;
  }
  snd_seq_ev_set_fixed(&event);
  switch (status) {
    case 0xF1:
      event.type = SND_SEQ_EVENT_QFRAME;
      event.data.control.value = data1;
      return true;
    case 0xF2:
      event.type = SND_SEQ_EVENT_SONGPOS;
      event.data.control.value = data2 << 7 | data1;
      return true;
    case 0xF3:
      event.type = SND_SEQ_EVENT_SONGSEL;
      event.data.control.value = data1;
      return true;
    case 0xF6:
      event.type = SND_SEQ_EVENT_TUNE_REQUEST;
      return true;
    case 0xF8:
      event.type = SND_SEQ_EVENT_CLOCK;
      return true;
    case 0xFA:
      event.type = SND_SEQ_EVENT_START;
      return true;
    case 0xFB:
      event.type = SND_SEQ_EVENT_CONTINUE;
      return true;
    case 0xFC:
      event.type = SND_SEQ_EVENT_STOP;
      return true;
    case 0xFE:
      event.type = SND_SEQ_EVENT_SENSING;
      return true;
    case 0xFF:
      event.type = SND_SEQ_EVENT_RESET;
      return true;
    default:
      return false;
  }
}

// The first byte lands lowest: 90 3C 40 becomes 0x00403C90. packed is left untouched when the
// result is false.
bool SeqEventToPacked(const snd_seq_event& event, uint32_t& packed) {
  if (event.type == SND_SEQ_EVENT_SYSEX) return false;
  snd_midi_event_t* coder = alsa::ThreadCoder();
  if (coder == nullptr) return false;
  unsigned char bytes[12];
  snd_midi_event_reset_decode(coder);
  const long count = snd_midi_event_decode(coder, bytes, sizeof bytes, &event);
  // One event can decode to several messages, as a 14-bit controller does; only a single whole
  // message of one to three bytes passes.
  if (count <= 0 || count > 3 || ShortMessageLength(bytes[0]) != count) return false;
  packed = 0;
  for (long i = 0; i < count; ++i) packed |= static_cast<uint32_t>(bytes[i]) << (8 * i);
  return true;
}

// With length 600 and chunk 256, indexes 0 and 1 carry 256 bytes and index 2 the last 88; past the
// end the size is 0, as length - offset would wrap. The event points into data without copying it,
// so data must outlive the event's use.
void SysExChunkEvent(const uint8_t* data, uint32_t length, uint32_t index, snd_seq_event& event,
                     uint32_t chunk) {
  const uint32_t offset = index * chunk;
  const uint32_t size = offset < length ? std::min(chunk, length - offset) : 0;
  snd_seq_ev_clear(&event);
  snd_seq_ev_set_sysex(&event, size, const_cast<uint8_t*>(data) + offset);
}

}  // namespace zelbrin
