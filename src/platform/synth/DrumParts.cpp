#include "platform/synth/DrumParts_p.h"
#include "platform/synth/Ports_p.h"

namespace zelbrin::synth {
namespace {

constexpr int kRhythmChannel = 9;

// A part changed to or from drums plays its kit or voice at once, as on the module: FluidSynth
// picks the preset only at a program change.
void SetDrums(fluid_synth_t* synth, int channel, bool drums) {
  int font = 0, bank = 0, program = 0;
  fluid_synth_get_program(synth, channel, &font, &bank, &program);
  fluid_synth_set_channel_type(synth, channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
  fluid_synth_program_change(synth, channel, program);
}

// GS numbers its part blocks 1..9 for channels 1..9, 0 for channel 10 and A..F for 11..16.
int ChannelOfGsBlock(int block) {
  if (block == 0) return kRhythmChannel;
  return block <= 9 ? block - 1 : block;
}

bool IsGsReset(const uint8_t* d, uint32_t n) {
  return n >= 11 && d[1] == 0x41 && d[3] == 0x42 && d[4] == 0x12 &&
         ((d[5] == 0x40 && d[6] == 0x00 && d[7] == 0x7F) || (d[5] == 0x00 && d[6] == 0x00 && d[7] == 0x7F));
}

}  // namespace

void DrumParts::AfterSysEx(fluid_synth_t* synth, const uint8_t* d, uint32_t n) {
  if (n < 6) return;
  if (d[1] == 0x7E && d[3] == 0x09) {  // GM, GM2 System On/Off: FluidSynth resets the parts
    xg = false;
  } else if (IsGsReset(d, n)) {
    xg = false;
    for (int channel = 0; channel < kChannels; ++channel)
      SetDrums(synth, channel, channel % 16 == kRhythmChannel);
  } else if (n >= 9 && d[1] == 0x43 && (d[2] & 0xF0) == 0x10 && d[3] == 0x4C && d[4] == 0x00 &&
             d[5] == 0x00 && (d[6] == 0x7E || d[6] == 0x7F)) {  // XG System On, All Parameter Reset
    xg = true;
    for (int channel = 0; channel < kChannels; ++channel)
      SetDrums(synth, channel, channel % 16 == kRhythmChannel);
  } else if (n == 11 && d[1] == 0x41 && d[3] == 0x42 && d[4] == 0x12 && d[5] == 0x40 &&
             (d[6] & 0xF0) == 0x10 && d[7] == 0x15) {
    // Use for rhythm part: 0 is a normal part, 1 and 2 the two drum maps.
    SetDrums(synth, ChannelOfGsBlock(d[6] & 0x0F), d[8] != 0);
  }
}

void DrumParts::BeforeShort(fluid_synth_t* synth, uint32_t packed) {
  if (!xg || (packed & 0xF0) != 0xB0 || ((packed >> 8) & 0x7F) != 0) return;
  const int channel = ChannelOf(packed);
  const int msb = static_cast<int>((packed >> 16) & 0x7F);
  // The kit or voice follows at the program change that comes after the bank select.
  fluid_synth_set_channel_type(synth, channel,
                               msb == 127 || msb == 126 ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
}

}  // namespace zelbrin::synth
