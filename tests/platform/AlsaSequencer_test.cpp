/*
 * Checks the ALSA side of the MIDI platform layer. Most tests feed literal values to conversion
 * functions and need no sequencer: packed messages to events and back, error codes, port names,
 * the reset messages and SysEx pieces. The two AlsaMidiSystem tests ask for /dev/snd/seq in
 * opposite ways, so on a given machine at most one gets past its skip. The loopback test is where
 * sending and receiving meet: the test thread sends, OnInput stores what arrives, and the test
 * polls for it.
 */
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/AlsaCheck_p.h"
#include "platform/AlsaSequencer_p.h"
#include "platform/ShortMessage_p.h"

namespace zelbrin {
namespace {

using alsa::AlsaFailure;
using alsa::ResultOf;

// The status byte sits in the low byte, the first data byte above it, then the second: 0x643C90 is
// status 0x90, note 0x3C, velocity 0x64.
struct CodecCase {
  uint32_t packed;
  int type;
};

TEST(AlsaCodec, ShortMessagesSurviveTheTripThroughSequencerEvents) {
  // 0x003C90, a note-on with velocity 0, has to stay a NOTEON: as a NOTEOFF it would come back
  // with status 0x80 and fail the round trip.
  const CodecCase cases[] = {
      {0x643C90, SND_SEQ_EVENT_NOTEON},     {0x003C90, SND_SEQ_EVENT_NOTEON},
      {0x403C81, SND_SEQ_EVENT_NOTEOFF},    {0x7F40A2, SND_SEQ_EVENT_KEYPRESS},
      {0x7F07B3, SND_SEQ_EVENT_CONTROLLER}, {0x0005C4, SND_SEQ_EVENT_PGMCHANGE},
      {0x0040D5, SND_SEQ_EVENT_CHANPRESS},  {0x4000E6, SND_SEQ_EVENT_PITCHBEND},
      {0x7F7FEF, SND_SEQ_EVENT_PITCHBEND},  {0x0000E0, SND_SEQ_EVENT_PITCHBEND},
      {0x0012F1, SND_SEQ_EVENT_QFRAME},     {0x0F02F2, SND_SEQ_EVENT_SONGPOS},
      {0x0005F3, SND_SEQ_EVENT_SONGSEL},    {0x0000F6, SND_SEQ_EVENT_TUNE_REQUEST},
      {0x0000F8, SND_SEQ_EVENT_CLOCK},      {0x0000FA, SND_SEQ_EVENT_START},
      {0x0000FB, SND_SEQ_EVENT_CONTINUE},   {0x0000FC, SND_SEQ_EVENT_STOP},
      {0x0000FE, SND_SEQ_EVENT_SENSING},    {0x0000FF, SND_SEQ_EVENT_RESET},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.packed);
    snd_seq_event_t event;
    // The event is not cleared first, so the encoder itself must set whatever the way back reads.
    ASSERT_TRUE(PackedToSeqEvent(c.packed, event));
    EXPECT_EQ(event.type, c.type);
    uint32_t back = 0;
    ASSERT_TRUE(SeqEventToPacked(event, back));
    // All 32 bits are compared, so data bytes that a one- or two-byte message lacks must come back
    // as zero.
    EXPECT_EQ(back, c.packed);
  }
}

TEST(AlsaCodec, EventFieldsCarryChannelAndData) {
  snd_seq_event_t event;
  ASSERT_TRUE(PackedToSeqEvent(0x643C99, event));
  EXPECT_EQ(event.data.note.channel, 9);
  EXPECT_EQ(event.data.note.note, 0x3C);
  EXPECT_EQ(event.data.note.velocity, 0x64);
  ASSERT_TRUE(PackedToSeqEvent(0x7F07B3, event));
  EXPECT_EQ(event.data.control.channel, 3);
  EXPECT_EQ(event.data.control.param, 7u);
  EXPECT_EQ(event.data.control.value, 127);
  ASSERT_TRUE(PackedToSeqEvent(0x0000E0, event));
  // ALSA's bend is signed around the centre: data bytes 0 and 0 give (0 << 7 | 0) - 8192 = -8192,
  // while 0x40 in the high byte gives 0.
  EXPECT_EQ(event.data.control.value, -8192);
  // A song's second port (the top byte) plays on the port's own channels: one port, 16 channels.
  ASSERT_TRUE(PackedToSeqEvent(0x01643C99, event));
  EXPECT_EQ(event.type, SND_SEQ_EVENT_NOTEON);
  EXPECT_EQ(event.data.note.channel, 9);
  EXPECT_EQ(event.data.note.velocity, 0x64);
}

TEST(AlsaCodec, RefusesWhatIsNoCompleteShortMessage) {
  // No status byte, SysEx and undefined system bytes, and data bytes above 127 (a note
  // transposed past 127 must not turn into a status byte on the wire).
  for (uint32_t packed :
       {0x00003Cu, 0x0000F0u, 0x0000F7u, 0x0000F9u, 0x0000FDu, 0x843C90u, 0x64BC90u, 0x80C0u}) {
    // The oversized bytes are velocity 0x84 in 0x843C90, note 0xBC in 0x64BC90 and program 0x80 in
    // 0x80C0, so either data position must be checked, in two-byte messages too.
    SCOPED_TRACE(testing::Message() << std::hex << packed);
    snd_seq_event_t event;
    EXPECT_FALSE(PackedToSeqEvent(packed, event));
  }
  snd_seq_event_t sysex;
  snd_seq_ev_clear(&sysex);
  uint8_t bytes[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  // The event keeps a pointer to the bytes instead of a copy, so the array must outlive it.
  snd_seq_ev_set_sysex(&sysex, sizeof bytes, bytes);
  uint32_t packed = 0;
  EXPECT_FALSE(SeqEventToPacked(sysex, packed));
}

// The encoder is written by hand for the timer thread; libasound's own coder is the reference
// for every field it fills, on every status byte that starts a message.
TEST(AlsaCodec, HandMadeEventsMatchLibasoundsCoder) {
  snd_midi_event_t* coder = nullptr;
  ASSERT_EQ(snd_midi_event_new(16, &coder), 0);
  // The counter is wider than a byte because a uint8_t would wrap from 0xFF to 0 and the loop
  // would never end.
  for (uint32_t status = 0x80; status <= 0xFF; ++status) {
    SCOPED_TRACE(testing::Message() << std::hex << status);
    const int length = ShortMessageLength(status);
    // Data bytes that tell a swapped or shifted field apart.
    const uint32_t packed = length == 3   ? (status | 0x21u << 8 | 0x5Au << 16)
                            : length == 2 ? (status | 0x33u << 8)
                                          : status;
    snd_seq_event_t mine;
    // Encoder and length table must agree both ways: a refusal requires length 0, an accepted
    // message a length above 0.
    if (!PackedToSeqEvent(packed, mine)) {
      EXPECT_EQ(length, 0) << "a message the table knows is refused";
      continue;
    }
    ASSERT_GT(length, 0) << "a byte the table calls no message was taken";
    const uint8_t bytes[3] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                              static_cast<uint8_t>(packed >> 16)};
    snd_seq_event_t theirs;
    snd_seq_ev_clear(&theirs);
    // The coder is shared by the whole loop; the reset drops any state left from the previous
    // status.
    snd_midi_event_reset_encode(coder);
    ASSERT_EQ(snd_midi_event_encode(coder, bytes, length, &theirs), length);
    EXPECT_EQ(mine.type, theirs.type);
    // The whole data union is compared, including bytes this event type does not use. Those are
    // zero in the cleared reference, so the encoder must zero them as well.
    EXPECT_EQ(std::memcmp(&mine.data, &theirs.data, sizeof mine.data), 0);
  }
  snd_midi_event_free(coder);
}

TEST(AlsaCheck, AFailedCallIsNamedWithAlsasReason) {
  // ALSA reports errors as negative values; zero and positive results, such as counts, are
  // successes and give no text.
  EXPECT_EQ(AlsaFailure("snd_seq_connect_to", 0), "");
  EXPECT_EQ(AlsaFailure("snd_seq_connect_to", 5), "");
  const std::string text = AlsaFailure("snd_seq_connect_to", -ENOENT);
  EXPECT_NE(text.find("snd_seq_connect_to"), std::string::npos) << text;
  EXPECT_NE(text.find(snd_strerror(-ENOENT)), std::string::npos) << text;
  const struct {
    int alsa;
    uint32_t result;
  } codes[] = {{0, MMSYSERR_NOERROR},        {-EBUSY, MMSYSERR_ALLOCATED}, {-ENOMEM, MMSYSERR_NOMEM},
               {-ENOENT, MMSYSERR_NODRIVER}, {-ENODEV, MMSYSERR_NODRIVER}, {-EAGAIN, MIDIERR_NOTREADY},
               {-EINVAL, MMSYSERR_ERROR}};
  for (const auto& c : codes) EXPECT_EQ(ResultOf(c.alsa), c.result) << c.alsa;
}

TEST(AlsaNames, NumberClientAndPortWithinThirtyOneBytes) {
  // A port name that begins with the client's name loses that prefix, so "Midi Through Port-0"
  // becomes "Port-0", but a port named exactly like its client keeps its name. The FLUID Synth
  // result is cut at exactly 31 bytes: 4 for "128:", 18 for the client, 1 colon and 8 for "Synth
  // in".
  const struct {
    int client;
    const char* clientName;
    const char* port;
    const char* expected;
  } cases[] = {
      {14, "Midi Through", "Midi Through Port-0", "14:Midi Through:Port-0"},
      {128, "FLUID Synth (1234)", "Synth input port (1234:0)", "128:FLUID Synth (1234):Synth in"},
      {20, "Keys", "Keys", "20:Keys:Keys"},
      // Two identical devices differ by their client number.
      {24, "Keys", "Keys", "24:Keys:Keys"},
      // "é" is two bytes at offsets 30..31: cut before it, not through it.
      {20, "Client", "abcdefghijklmnopqrstÃ©", "20:Client:abcdefghijklmnopqrst"},
      // A cut that lands behind a blank does not keep it.
      {20, "Client", "abcdefghijklmnopqrst uvwxyz", "20:Client:abcdefghijklmnopqrst"},
  };
  for (const auto& c : cases) EXPECT_EQ(SeqPortName(c.client, c.clientName, c.port), c.expected);
}

TEST(PortReset, ReleasesThePedalThenTurnsNotesOffOncePerChannel) {
  const auto messages = PortResetMessages();
  for (uint32_t channel = 0; channel < 16; ++channel) {
    // Messages come in pairs, so channel 2 has controller 64 at index 4 and controller 123 at
    // index 5. The pedal goes first because a held pedal can keep notes sounding after they are
    // turned off.
    EXPECT_EQ(messages[2 * channel], 0x0040B0u + channel);
    EXPECT_EQ(messages[2 * channel + 1], 0x007BB0u + channel);
    snd_seq_event_t event;
    ASSERT_TRUE(PackedToSeqEvent(messages[2 * channel], event));
    EXPECT_EQ(event.data.control.param, 64u);
    EXPECT_EQ(event.data.control.value, 0);
  }
}

TEST(AlsaSysEx, LongMessagesGoOutInPiecesTheCoderJoinsAgain) {
  // The lengths around kSysExChunk cover a message that exactly fills one piece and one that
  // leaves a single byte, the closing 0xF7, for a second piece.
  for (uint32_t length : {6u, kSysExChunk, kSysExChunk + 1, 10000u}) {
    std::vector<uint8_t> message(length);
    // The modulo keeps the body below 0x80, so no byte inside the message can be taken for a
    // status byte.
    for (uint32_t i = 0; i < length; ++i) message[i] = static_cast<uint8_t>(i % 128);
    message.front() = 0xF0;
    message.back() = 0xF7;
    snd_midi_event_t* coder = nullptr;
    ASSERT_EQ(snd_midi_event_new(length, &coder), 0);
    std::vector<uint8_t> joined;
    const uint32_t chunks = SysExChunkCount(length);
    // Rounds up: kSysExChunk + 1 bytes need two pieces.
    EXPECT_EQ(chunks, (length + kSysExChunk - 1) / kSysExChunk);
    for (uint32_t index = 0; index < chunks; ++index) {
      snd_seq_event_t event;
      SysExChunkEvent(message.data(), length, index, event);
      EXPECT_EQ(event.type, SND_SEQ_EVENT_SYSEX);
      EXPECT_LE(event.data.ext.len, kSysExChunk);
      std::vector<uint8_t> bytes(kSysExChunk + 16);
      const long decoded =
          snd_midi_event_decode(coder, bytes.data(), static_cast<long>(bytes.size()), &event);
      // A negative result is an error code; stopping here also keeps it out of the iterator
      // arithmetic below.
      ASSERT_GT(decoded, 0);
      joined.insert(joined.end(), bytes.begin(), bytes.begin() + decoded);
    }
    snd_midi_event_free(coder);
    EXPECT_EQ(joined, message) << length;
  }
}

TEST(AlsaMidiSystem, WithoutSequencerOffersNoPorts) {
  if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has a sequencer";
  auto midi = CreateAlsaMidiSystem();
  // A missing sequencer is no creation failure: the object exists, has no ports and answers calls
  // with error codes.
  ASSERT_NE(midi, nullptr);
  EXPECT_EQ(midi->OutCount(), 0u);
  EXPECT_EQ(midi->InCount(), 0u);
  MidiHandle handle = 0;
  EXPECT_EQ(midi->OutOpen(handle, 0), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(midi->OutShortMsg(handle, 0x90), MMSYSERR_INVALHANDLE);
}

// With a sequencer: a message sent to "Midi Through" comes back on its input.
struct Received {
  std::atomic<uint32_t> packed{0};
  // Raised after packed is stored, so a reader that sees a nonzero count also sees the message.
  std::atomic<int> count{0};
};

void OnInput(MidiHandle, uint32_t kind, uintptr_t instance, uint32_t param1, uint32_t) {
  // Other notifications, such as an input being opened, carry no short message and must not end
  // the wait.
  if (kind != MIM_DATA) return;
  auto* received = reinterpret_cast<Received*>(instance);
  received->packed = param1;
  received->count.fetch_add(1);
}

TEST(AlsaMidiSystem, LoopsThroughMidiThrough) {
  if (access("/dev/snd/seq", F_OK) != 0) GTEST_SKIP() << "no ALSA sequencer on this machine";
  auto midi = CreateAlsaMidiSystem();
  ASSERT_NE(midi, nullptr);
  // Names begin with the client number, which depends on the order clients came in.
  auto find = [](uint32_t count, auto nameOf) -> int {
    for (uint32_t i = 0; i < count; ++i) {
      const std::string name = nameOf(i);
      const size_t colon = name.find(':');
      // For "14:Midi Through:Port-0" the comparison starts behind the first colon. The 13
      // characters include the colon after the name, so a client whose name merely starts with
      // "Midi Through" does not match.
      if (colon != std::string::npos && name.compare(colon + 1, 13, "Midi Through:") == 0)
        return static_cast<int>(i);
    }
    return -1;
  };
  const int out = find(midi->OutCount(), [&](uint32_t i) {
    MidiOutCaps caps;
    midi->OutCaps(i, caps);
    return caps.szPname;
  });
  if (out < 0) GTEST_SKIP() << "no Midi Through port";
  MidiOutCaps caps;
  ASSERT_EQ(midi->OutCaps(static_cast<uint32_t>(out), caps), MMSYSERR_NOERROR);
  EXPECT_EQ(caps.wTechnology, MOD_SWSYNTH);
  EXPECT_EQ(caps.wChannelMask, 0xFFFF);
  EXPECT_NE(caps.vDriverVersion, 0u);

  // Inputs have no names in the interface; Midi Through's input is the one that echoes.
  Received received;
  MidiHandle outHandle = 0;
  ASSERT_EQ(midi->OutOpen(outHandle, static_cast<uint32_t>(out)), MMSYSERR_NOERROR);
  std::vector<MidiHandle> ins;
  // Each input that opens reports into the same Received, so it does not matter which one echoes.
  // They are started before the send below, or the message could pass unheard.
  for (uint32_t i = 0; i < midi->InCount(); ++i) {
    MidiHandle h = 0;
    if (midi->InOpen(h, i, OnInput, reinterpret_cast<uintptr_t>(&received)) == MMSYSERR_NOERROR) {
      midi->InStart(h);
      ins.push_back(h);
    }
  }
  ASSERT_EQ(midi->OutShortMsg(outHandle, 0x643C90), MMSYSERR_NOERROR);
  // The deadline keeps a lost message from hanging the test; packed then stays 0 and the
  // comparison after the loop fails.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (received.count.load() == 0 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(received.packed.load(), 0x643C90u);
  // The inputs hold the address of the local Received, so they are stopped and closed before it
  // goes out of scope.
  for (MidiHandle h : ins) {
    EXPECT_EQ(midi->InStop(h), MMSYSERR_NOERROR);
    EXPECT_EQ(midi->InClose(h), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(midi->OutClose(outHandle), MMSYSERR_NOERROR);
  // A closed handle must be refused, although the same call succeeded while it was open.
  EXPECT_EQ(midi->OutShortMsg(outHandle, 0x643C90), MMSYSERR_INVALHANDLE);
}

}  // namespace
}  // namespace zelbrin
