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
  /// FluidSynth's own reverb and chorus levels and polyphony, which the synth has by default.
  static constexpr double kOwnReverbLevel = 0.9;
  static constexpr double kOwnChorusLevel = 2.0;
  static constexpr int kOwnPolyphony = 256;
  /// A font named by a setting, tried before the usual places (SoundFontCandidates).
  std::string soundFont;
  /// When not empty, exactly these fonts are tried, in order, instead of the search.
  std::vector<std::string> soundFonts;
  /// When not empty, all of these fonts are loaded in order, each over those before (its presets
  /// take precedence, as a drum font over a GM font), instead of soundFonts or the search.
  std::vector<std::string> fontStack;
  /// A stack that fails to load gives way to the search (a remembered font that was deleted)
  /// instead of failing the open; the library log says why.
  bool searchAfterStack = false;
  /// A FluidSynth audio driver to use alone; empty: $ZELBRIN_AUDIO_DRIVER, else AudioDriverOrder.
  std::string audioDriver;
  /// The device the ALSA driver plays to, a PCM name such as "null"; empty: ALSA's default.
  std::string alsaDevice;
  /// Reverb and chorus on or off, and their levels (reverb 0 to 1, chorus 0 to 10); a level
  /// below 0 keeps FluidSynth's own (0.9 and 2), the sound the synth always had.
  bool reverb = true;
  double reverbLevel = -1;
  bool chorus = true;
  double chorusLevel = -1;
  /// Voices at most, 1 to 65535; 0 keeps FluidSynth's own 256.
  int polyphony = 0;
  /// The buffer the audio device starts with and the largest underruns grow it to, in frames.
  static constexpr int kDefaultBufferFrames = 256;  // 5.8 ms at 44.1 kHz
  static constexpr int kLargestBufferFrames = 8192;
  /// The audio device's first buffer in frames, rounded up to whole 64-frame periods, at most
  /// kLargestBufferFrames; 0: kDefaultBufferFrames. Underruns double it.
  int bufferFrames = 0;
  /// Play through an audio driver; without one, Render() pulls the sound.
  bool audio = true;
  double sampleRate = 44100.0;
};

class BuiltInSynthSystem : public MidiSystem {
 public:
  static constexpr const char* kPortName = "Zelbrin GM Synth";

  BuiltInSynthSystem* BuiltInSynth() override { return this; }

  /// Sets up nothing heavy: the sound font and the audio device are taken at open.
  explicit BuiltInSynthSystem(BuiltInSynthOptions options = {});
  ~BuiltInSynthSystem() override;

  /// Renders frames of sound of the open synth into left and right; returns the frames rendered,
  /// 0 when the port is not open or an audio driver plays it.
  int Render(float* left, float* right, int frames);
  /// Renders as the audio callback of a driver would at the clock time callbackNs: the clock
  /// follows these calls. For tests and timing runs of a simulated sound card.
  int RenderAt(float* left, float* right, int frames, int64_t callbackNs);
  /// The clock time at which a callback that came at callbackNs renders: later than callbackNs
  /// only on a device that takes sound without keeping time. Ask before RenderAt.
  int64_t PaceAt(int64_t callbackNs);
  /// Frames rendered since the port was opened.
  int64_t FramesRendered() const;
  /// Called on the rendering thread for every message applied, with the frame it takes effect at.
  using ApplyProbe = void (*)(void* context, uint32_t message, int64_t frame);
  void SetApplyProbe(ApplyProbe probe, void* context);
  /// The font's preset that channel plays (its own bank and program, the drum kits in bank 128),
  /// on the synth without an audio driver between Render calls on the thread that renders.
  /// False while closed, on a driver, or with no preset.
  struct ChannelPreset {
    int bank = 0;
    int program = 0;
    std::string name;
    std::string font;  // the file it comes from
  };
  bool PresetOf(int channel, ChannelPreset& preset) const;
  /// Underruns of the audio device found so far.
  uint32_t Underruns() const;
  /// Frames per second of the sound.
  double SampleRate() const;

  uint32_t OutCount() override;
  uint32_t OutCaps(uint32_t device, MidiOutCaps& caps) override;
  /// Starts the first audio driver that opens, then loads the first sound font that loads;
  /// MMSYSERR_ERROR when no sound font can be loaded, MMSYSERR_NODRIVER when no driver opens.
  uint32_t OutOpen(MidiHandle& handle, uint32_t device) override;
  /// What the last failed open looked for and what each driver and font said.
  std::string OutOpenError(uint32_t device) override;
  /// The audio driver and sound font of the open port ("" while closed or offline).
  std::string AudioDriver() const;
  std::string SoundFont() const;
  /// The font files the open port plays, the bottom of the stack first; empty while closed.
  std::vector<std::string> SoundFontFiles() const;
  /// Reverb, chorus and polyphony as in options (the other fields are not looked at), for the
  /// synth of the next SwitchSoundFonts or open; the one that plays keeps its own.
  void SetSoundOptions(const BuiltInSynthOptions& options);
  /// Plays the stack fonts (as BuiltInSynthOptions::fontStack) from now on, loaded while the old
  /// one plays; empty, or why not, with the old font still playing. The new font starts at its
  /// defaults: the player chases the song's controllers and programs after it. Without an audio
  /// driver, only from the thread that renders; the switch takes effect at its next Render.
  std::string SwitchSoundFonts(const std::vector<std::string>& fonts);
  // Every message is applied by the thread that renders, at its next block (at once ones) or at
  // the block nearest its time (timed ones), in the order handed over.
  /// Plays a channel message; system messages other than System Reset are accepted and ignored.
  uint32_t OutShortMsg(MidiHandle handle, uint32_t packed) override;
  uint32_t OutLiveShortMsg(MidiHandle handle, uint32_t packed, int64_t arrivedNs) override;
  uint32_t OutLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length) override;
  /// Timed messages are applied by the audio callback (or Render) at the FluidSynth block nearest
  /// their time on the audio clock.
  bool OutTimed(MidiHandle handle) override;
  uint32_t OutTimedAnchor(MidiHandle handle, int64_t songNs, int64_t monotonicNs) override;
  uint32_t OutTimedShortMsg(MidiHandle handle, uint32_t packed, int64_t songNs) override;
  uint32_t OutTimedLongMsg(MidiHandle handle, const uint8_t* data, uint32_t length, int64_t songNs,
                           uintptr_t tag) override;
  uint32_t OutDropPending(MidiHandle handle, TimedDrop* dropped) override;
  bool OutTimedClock(MidiHandle handle, int64_t nowNs, TimedClock& clock) override;
  /// Long enough to ride out a timer thread held up by a loaded machine; a drop takes back what
  /// is ahead, so a mute or pause is still heard at once.
  int64_t OutTimedLookAheadNs(MidiHandle handle) override;
  /// FluidSynth's own gain times level, from the next block on and through font switches.
  bool OutMasterGain(MidiHandle handle, double level) override;
  /// The presets of the fonts loaded, a preset of an upper font hiding the one below it.
  std::vector<PortPreset> OutPresets(MidiHandle handle) override;
  /// After an underrun, restarts the audio driver with twice the buffer (up to 8192 frames, 186 ms
  /// at 44.1 kHz) and says so in the library log.
  void Service() override;
  /// Frames the audio device buffers now.
  int BufferFrames() const;
  /// The audio device's buffer as BuiltInSynthOptions::bufferFrames: a driver that plays is
  /// restarted with it at the next Service, otherwise the next open takes it.
  void SetBufferFrames(int frames);
  /// How often underruns have grown the buffer since the port was opened.
  uint32_t BufferGrowths() const;
  /// True once no audio callback has come for half a second while the driver should run.
  bool OutLost(MidiHandle handle, int64_t nowNs) override;
  /// Releases the sustain pedal and turns every note off on every channel.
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
