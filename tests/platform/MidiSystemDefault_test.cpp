/*
 * Puts one or two VirtualMidiSystem backends behind ComposeMidiSystems and checks that ports,
 * handles, callbacks and errors pass between the caller and the right backend. Messages go in
 * through the composed system and are looked up in what each backend recorded; input takes the
 * opposite way, injected into a backend and seen by a callback. The last test lists the ports of
 * the real default system, which depend on the machine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/MidiSystemDefault_p.h"
#include "platform/VirtualMidi.h"

namespace zelbrin {
namespace {

MidiOutCaps Technology(uint16_t technology) {
  MidiOutCaps caps;
  caps.wTechnology = technology;
  return caps;
}

std::vector<std::string> OutNames(MidiSystem& midi) {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < midi.OutCount(); ++i) {
    MidiOutCaps caps;
    EXPECT_EQ(midi.OutCaps(i, caps), MMSYSERR_NOERROR);
    names.push_back(caps.szPname);
  }
  return names;
}

// Entry i of both lists belongs to the same callback.
struct Seen {
  std::vector<MidiHandle> handles;
  std::vector<uint32_t> kinds;
};

void Remember(MidiHandle handle, uint32_t kind, uintptr_t instance, uint32_t, uint32_t) {
  auto* seen = reinterpret_cast<Seen*>(instance);
  seen->handles.push_back(handle);
  seen->kinds.push_back(kind);
}

TEST(MidiSystemDefault, HardwareThenSynthThenSoftwareAndHandlesReachTheRightPort) {
  auto seqOwned = std::make_unique<VirtualMidiSystem>(64, 64);
  auto synthOwned = std::make_unique<VirtualMidiSystem>(64, 64);
  // Moving a unique_ptr leaves the object where it is, so these references hold as long as the
  // composed system keeps its backends.
  VirtualMidiSystem& seq = *seqOwned;
  VirtualMidiSystem& synth = *synthOwned;
  seq.AddOutput("Midi Through:Port-0", Technology(MOD_SWSYNTH));
  seq.AddOutput("USB Keys:MIDI 1", Technology(MOD_MIDIPORT));
  seq.AddOutput("Card:Synth", Technology(MOD_SYNTH));
  seq.AddInput("Midi Through:Port-0");
  seq.AddInput("USB Keys:MIDI 1");
  synth.AddOutput("Zelbrin GM Synth", Technology(MOD_SWSYNTH));
  auto midi = ComposeMidiSystems(std::move(seqOwned), std::move(synthOwned));

  // The MOD_MIDIPORT and MOD_SYNTH ports come first in their backend's order, then the synth, then
  // the MOD_SWSYNTH port that the sequencer listed first.
  EXPECT_EQ(OutNames(*midi), (std::vector<std::string>{"USB Keys:MIDI 1", "Card:Synth", "Zelbrin GM Synth",
                                                       "Midi Through:Port-0"}));
  std::vector<MidiHandle> handles(4);
  for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(midi->OutOpen(handles[i], i), MMSYSERR_NOERROR);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_NE(handles[i], 0u);
    for (uint32_t j = 0; j < i; ++j) EXPECT_NE(handles[i], handles[j]);
    // Each port gets its own status byte, 0x90 to 0x93, so a misrouted message shows. Composed
    // ports 0 to 3 are seq outputs 1 and 2, synth output 0 and seq output 0.
    EXPECT_EQ(midi->OutShortMsg(handles[i], 0x90 + i), MMSYSERR_NOERROR);
  }
  const uint8_t sysex[] = {0xF0, 0x01, 0xF7};
  EXPECT_EQ(midi->OutLongMsg(handles[2], sysex, 3), MMSYSERR_NOERROR);
  EXPECT_EQ(midi->OutReset(handles[3]), MMSYSERR_NOERROR);
  EXPECT_EQ(seq.RecordedShort(1), std::vector<uint32_t>{0x90});
  EXPECT_EQ(seq.RecordedShort(2), std::vector<uint32_t>{0x91});
  // Two entries, the short message and the SysEx; RecordedShort leaves the SysEx out.
  EXPECT_EQ(synth.Recorded(0).size(), 2u);
  EXPECT_EQ(synth.RecordedShort(0), std::vector<uint32_t>{0x92});
  EXPECT_EQ(seq.Recorded(0).size(), 2u);
  EXPECT_EQ(seq.Recorded(0)[1].kind, RecordedKind::Reset);

  EXPECT_EQ(midi->OutClose(handles[2]), MMSYSERR_NOERROR);
  EXPECT_FALSE(synth.OutIsOpen(0));
  EXPECT_EQ(midi->OutShortMsg(handles[2], 0x90), MMSYSERR_INVALHANDLE);
  EXPECT_EQ(midi->OutShortMsg(0, 0x90), MMSYSERR_INVALHANDLE);
  // A value near a live handle must not pass for it: setting the low three bits is enough to have
  // it refused.
  EXPECT_EQ(midi->OutShortMsg(handles[0] | 7, 0x90), MMSYSERR_INVALHANDLE);

  // Input callbacks see the handle InOpen gave out, not the backend's own.
  ASSERT_EQ(midi->InCount(), 2u);
  EXPECT_EQ(midi->InName(1), "USB Keys:MIDI 1");
  EXPECT_EQ(midi->InName(2), "");
  Seen seen;
  MidiHandle in = 0, again = 0;
  ASSERT_EQ(midi->InOpen(in, 1, Remember, reinterpret_cast<uintptr_t>(&seen)), MMSYSERR_NOERROR);
  // The refused open must not call Remember, which would write through the zero instance value.
  EXPECT_EQ(midi->InOpen(again, 1, Remember, 0), MMSYSERR_ALLOCATED);
  ASSERT_EQ(midi->InStart(in), MMSYSERR_NOERROR);
  EXPECT_TRUE(seq.Inject(1, 0x643C90, 5));
  EXPECT_EQ(midi->InStop(in), MMSYSERR_NOERROR);
  EXPECT_EQ(midi->InClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{MIM_OPEN, MIM_DATA, MIM_CLOSE}));
  EXPECT_EQ(seen.handles, std::vector<MidiHandle>(3, in));
  ASSERT_EQ(midi->InOpen(again, 1, Remember, reinterpret_cast<uintptr_t>(&seen)), MMSYSERR_NOERROR);
  EXPECT_EQ(midi->InClose(again), MMSYSERR_NOERROR);
}

TEST(MidiSystemDefault, FailuresOfABackendComeThrough) {
  auto seqOwned = std::make_unique<VirtualMidiSystem>(8, 8);
  seqOwned->AddOutput("Keys", Technology(MOD_MIDIPORT));
  seqOwned->AddInput("Keys");
  // Failures are set before the backend is moved away, since no reference to it is kept here.
  seqOwned->InjectFailure(VirtualOp::OutOpen, 0, MMSYSERR_ALLOCATED);
  seqOwned->InjectFailure(VirtualOp::InOpen, 0, MMSYSERR_NOMEM);
  auto midi = ComposeMidiSystems(std::move(seqOwned), nullptr);
  MidiHandle h = 0;
  EXPECT_EQ(midi->OutOpen(h, 0), MMSYSERR_ALLOCATED);
  EXPECT_EQ(midi->InOpen(h, 0, Remember, 0), MMSYSERR_NOMEM);
  // Neither failed open may leave a handle behind.
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(midi->OutOpen(h, 1), MMSYSERR_BADDEVICEID);
}

TEST(MidiSystemDefault, OnThisMachineTheSynthIsListed) {
  auto midi = MidiSystem::CreateDefault();
  ASSERT_NE(midi, nullptr);
  const auto names = OutNames(*midi);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Zelbrin GM Synth"), 1);
  if (access("/dev/snd/seq", F_OK) != 0) {
    EXPECT_EQ(names, std::vector<std::string>{"Zelbrin GM Synth"});
    EXPECT_EQ(midi->InCount(), 0u);
  }
}

}  // namespace
}  // namespace zelbrin
