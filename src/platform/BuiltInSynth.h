#pragma once
// The built-in General MIDI synthesizer: one output port, "Zelbrin GM Synth", played by
// FluidSynth with the first General MIDI sound font found on the system.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/MidiSystem.h"

namespace zelbrin {

struct BuiltInSynthOptions {
  /// Sound fonts to try at open, in order of preference.
  std::vector<std::string> soundFonts = {"/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                         "/usr/share/sounds/sf2/default-GM.sf2",
                                         "/usr/share/sounds/sf2/TimGM6mb.sf2"};
  /// Play through FluidSynth's default audio driver; without it, Render() pulls the sound.
  bool audio = true;
};

class BuiltInSynthSystem : public MidiSystem {
 public:
  static constexpr const char* kPortName = "Zelbrin GM Synth";

  /// Sets up nothing heavy: the sound font and the audio device are taken at open.
  explicit BuiltInSynthSystem(BuiltInSynthOptions options = {});
  ~BuiltInSynthSystem() override;

  /// Renders frames of sound of the open synth into left and right; returns the frames rendered,
  /// 0 when the port is not open or an audio driver plays it.
  int Render(float* left, float* right, int frames);
  /// Frames per second of the sound.
  double SampleRate() const;

  uint32_t OutCount() override;
  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override;
  /// Loads the sound font and starts the audio driver; MMSYSERR_ERROR when no sound font can be
  /// loaded, MMSYSERR_NODRIVER when there is no audio device.
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override;
  /// Plays a channel message; system messages other than System Reset are accepted and ignored.
  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override;
  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override;
  /// All Notes Off and All Sound Off on every channel.
  uint32_t OutReset(MidiHandle handle) override;
  /// Stops the sound; the handle must no longer be used by any thread.
  uint32_t OutClose(MidiHandle handle) override;

  /// The synth has no inputs.
  uint32_t InCount() override;
  uint32_t InOpen(MidiHandle& handle, uint32_t device, MidiInCallback callback, uintptr_t instance) override;
  uint32_t InStart(MidiHandle handle) override;
  uint32_t InStop(MidiHandle handle) override;
  uint32_t InClose(MidiHandle handle) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// A synth port without an audio driver whose sound a test takes with Render().
std::unique_ptr<BuiltInSynthSystem> CreateOfflineSynthSystem();

}  // namespace zelbrin
