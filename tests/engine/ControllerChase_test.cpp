// After a jump the port must hold what the song set before the position: every controller,
// pressure, bend, the RPN and NRPN values, the SysEx setup, each as the song left it.
#include "engine/ControllerChase.h"

#include <map>
#include <tuple>

#include "EngineFixture.h"
#include "engine/PlayFrom.h"
#include "engine/Transport.h"

namespace zelbrin::test {
namespace {

// A General MIDI module as far as the chase concerns it: what each message leaves set.
class Module {
 public:
  void Short(uint32_t m) {
    const uint32_t status = m & 0xF0, c = m & 0x0F, d1 = (m >> 8) & 0x7F, d2 = (m >> 16) & 0x7F;
    if (status == 0xC0) {
      set[{c, 'P', 0}] = static_cast<int>(bankMsb[c] << 14 | bankLsb[c] << 7 | d1);
    } else if (status == 0xD0) {
      set[{c, 'D', 0}] = static_cast<int>(d1);
    } else if (status == 0xE0) {
      set[{c, 'E', 0}] = static_cast<int>(d1 | d2 << 7);
    } else if (status == 0xB0) {
      if (d1 == 0) bankMsb[c] = d2;
      if (d1 == 32) bankLsb[c] = d2;
      if (d1 == 101 || d1 == 100) rpn[c] = {true, d1 == 101 ? d2 : rpn[c].msb, d1 == 100 ? d2 : rpn[c].lsb};
      if (d1 == 99 || d1 == 98) nrpn[c] = {true, d1 == 99 ? d2 : nrpn[c].msb, d1 == 98 ? d2 : nrpn[c].lsb};
      if (d1 == 101 || d1 == 100) nrpnActive[c] = false;
      if (d1 == 99 || d1 == 98) nrpnActive[c] = true;
      if (d1 == 6 || d1 == 38) {
        const Param& p = nrpnActive[c] ? nrpn[c] : rpn[c];
        if (p.selected && !(p.msb == 127 && p.lsb == 127)) {
          const char kind = nrpnActive[c] ? 'N' : 'R';
          int& v = params[{c, kind, p.msb << 7 | p.lsb}];
          v = d1 == 6 ? static_cast<int>(d2 << 7) | (v & 0x7F) : (v & ~0x7F) | static_cast<int>(d2);
        }
      } else if (d1 < 96 || d1 > 101) {
        if (d1 == 121) {
          for (uint32_t cc : {1u, 11u, 64u}) set.erase({c, 'C', cc});
          set.erase({c, 'E', 0});
          set.erase({c, 'D', 0});
        } else if (d1 < 120) {
          set[{c, 'C', d1}] = static_cast<int>(d2);
        }
      }
    }
  }
  void Long(const std::vector<uint8_t>& bytes) {
    if (bytes.size() > 3 && bytes[1] == 0x7E && bytes[3] == 0x09) {
      *this = Module{};
    } else {
      // A Roland parameter is known by its address, a universal device control by its kind.
      const size_t key = bytes[1] == 0x7F ? 5 : 8;
      sysEx[std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(bytes.size(), key))] = bytes;
    }
  }
  /// What the selected parameter is (the song's next data entry goes there).
  std::tuple<bool, uint32_t, uint32_t> Selected(uint32_t c) const {
    const Param& p = nrpnActive[c] ? nrpn[c] : rpn[c];
    return {nrpnActive[c], p.msb, p.lsb};
  }

  std::map<std::tuple<uint32_t, char, uint32_t>, int> set;
  std::map<std::tuple<uint32_t, char, uint32_t>, int> params;
  std::map<std::vector<uint8_t>, std::vector<uint8_t>> sysEx;

 private:
  struct Param {
    bool selected = false;
    uint32_t msb = 127, lsb = 127;
  };
  std::array<Param, 16> rpn{}, nrpn{};
  std::array<bool, 16> nrpnActive{};
  std::array<uint32_t, 16> bankMsb{}, bankLsb{};
};

Module Apply(Module module, const ChaseState& chase) {
  for (const ChaseStep& step : chase.steps) {
    if (step.sysEx != nullptr) {
      module.Long({step.sysEx->Data, step.sysEx->Data + step.sysEx->Size});
    } else {
      module.Short(step.message);
    }
  }
  return module;
}

class ControllerChaseTest : public EngineFixture {
 protected:
  void SetUp() override { StartEngine(1); }

  // The module as the song leaves it at ms, played straight from the start.
  Module PlayedTo(uint32_t ms, const std::vector<std::vector<TimedEvent>>& tracks,
                  const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& sysEx) {
    // Time order, track by track at equal times, SysEx after the tracks: as the tick sends.
    std::vector<std::tuple<uint32_t, size_t, size_t>> order;
    for (size_t t = 0; t < tracks.size(); ++t)
      for (size_t i = 0; i < tracks[t].size(); ++i)
        if (tracks[t][i].ms < ms) order.emplace_back(tracks[t][i].ms, t, i);
    for (size_t i = 0; i < sysEx.size(); ++i)
      if (sysEx[i].first < ms) order.emplace_back(sysEx[i].first, tracks.size(), i);
    std::stable_sort(order.begin(), order.end());
    Module module;
    for (const auto& [at, t, i] : order) {
      if (t == tracks.size()) {
        std::vector<uint8_t> bytes = {0xF0};
        bytes.insert(bytes.end(), sysEx[i].second.begin(), sysEx[i].second.end());
        module.Long(bytes);
      } else {
        module.Short(tracks[t][i].message);
      }
    }
    return module;
  }

  void Load(const std::vector<std::vector<TimedEvent>>& tracks,
            const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& sysEx) {
    MakeSong(tracks);
    for (const auto& [ms, body] : sysEx) AddSysEx(ms, body);
  }

  ChaseState ChaseAt(uint32_t ms) {
    engine->Song.SetPlayPosition(ms);
    return ComputeChase(engine->Song, FirstSysExFrom(engine->Song, ms));
  }
};

// Channel 0: modulation, effect sends, pressure, a brightness controller, bend range ±12, fine
// and coarse tuning, an NRPN; a GS part setup and master volume after a GM reset that wipes
// what came before it. Channel 1 on a second track selects an NRPN that stays selected.
const std::vector<std::vector<TimedEvent>> kSetupSong = {
    {{0, 0x2007B0},  {0, 0x7F01B0},  {10, 0x3201B0}, {10, 0x1E01B0}, {10, 0x465BB0}, {10, 0x1E5DB0},
     {20, 0x28D0},   {20, 0x144AB0}, {30, 0x0065B0}, {30, 0x0064B0}, {30, 0x0C06B0}, {30, 0x0026B0},
     {40, 0x0065B0}, {40, 0x0164B0}, {40, 0x4606B0}, {40, 0x0A26B0}, {50, 0x0065B0}, {50, 0x0264B0},
     {50, 0x4206B0}, {60, 0x0163B0}, {60, 0x0862B0}, {60, 0x2106B0}, {70, 0x0065B0}, {70, 0x0064B0},
     {80, 0x1000E0}, {80, 0x0800B0}, {80, 0x0220B0}, {80, 0x19C0},   {90, 0x643C90}, {2000, 0x3C80}},
    {{0, 0x0063B1}, {0, 0x2062B1}, {0, 0x4006B1}, {5, 0x5007B1}, {2000, 0x6007B1}},
};
const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> kSetupSysEx = {
    {0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0x19, 0xF7}},   // before the reset: gone
    {5, {0x7E, 0x7F, 0x09, 0x01, 0xF7}},                                 // GM System On
    {15, {0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 0x02, 0x18, 0xF7}},  // part setup
    {25, {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x40, 0xF7}},                    // master volume
    {26, {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x60, 0xF7}},                    // and again: this one holds
};

TEST_F(ControllerChaseTest, AJumpLeavesThePortAsPlayingThereWould) {
  Load(kSetupSong, kSetupSysEx);
  for (uint32_t at : {3u, 12u, 35u, 45u, 65u, 75u, 1000u}) {
    SCOPED_TRACE(testing::Message() << "at " << at << " ms");
    const Module expected = PlayedTo(at, kSetupSong, kSetupSysEx);
    // Onto a fresh module and onto one that has heard the whole song: the same result.
    const ChaseState chase = ChaseAt(at);
    for (const Module& before : {Module{}, PlayedTo(5000, kSetupSong, kSetupSysEx)}) {
      const Module after = Apply(before, chase);
      // What a SysEx message set later cannot be taken back without a reset of the song's own.
      if (before.sysEx.empty()) {
        EXPECT_EQ(after.sysEx, expected.sysEx);
      }
      for (uint32_t c : {0u, 1u}) EXPECT_EQ(after.Selected(c), expected.Selected(c)) << "channel " << c;
      // Every setting the song made before the position holds (the module from the end may
      // hold more: defaults the chase sent, settings no one can undo).
      for (const auto& [key, value] : expected.set)
        EXPECT_EQ(after.set.count(key) ? after.set.at(key) : -1, value);
      for (const auto& [key, value] : expected.params)
        EXPECT_EQ(after.params.count(key) ? after.params.at(key) : -1, value);
    }
  }
}

// Backwards past what the song sets later: each goes back to its General MIDI value.
TEST_F(ControllerChaseTest, AJumpBackwardsUndoesWhatTheSongSetsLater) {
  const std::vector<std::vector<TimedEvent>> song = {{{0, 0x643C90},
                                                      {10, 0x3C80},
                                                      {500, 0x5001B0},
                                                      {500, 0x7F5BB0},
                                                      {500, 0x30D0},
                                                      {500, 0x6000E0},
                                                      {500, 0x0065B0},
                                                      {500, 0x0064B0},
                                                      {500, 0x1806B0},
                                                      {500, 0x104AB0},
                                                      {600, 0x0AC0}}};
  Load(song, {});
  const Module after = Apply(PlayedTo(1000, song, {}), ChaseAt(100));
  const std::map<std::tuple<uint32_t, char, uint32_t>, int> gm = {{{0, 'C', 1}, 0},   {{0, 'C', 91}, 40},
                                                                  {{0, 'D', 0}, 0},   {{0, 'E', 0}, 8192},
                                                                  {{0, 'C', 74}, 64}, {{0, 'P', 0}, 0}};
  for (const auto& [key, value] : gm) EXPECT_EQ(after.set.at(key), value);
  EXPECT_EQ(after.params.at({0, 'R', 0}), 2 << 7) << "bend range back to ±2";
  EXPECT_EQ(after.Selected(0), std::make_tuple(false, 127u, 127u)) << "no parameter left selected";
}

// A song that sends its setup again and again: the chase sends what holds, once.
TEST_F(ControllerChaseTest, ManySysExBeforeAResetAreNotSent) {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> sysEx;
  for (uint32_t i = 0; i < 300; ++i)
    sysEx.push_back(
        {i, {0x41, 0x10, 0x42, 0x12, 0x40, 0x11, static_cast<uint8_t>(i % 100), 0x01, 0x00, 0xF7}});
  sysEx.push_back({400, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}});  // GS Reset
  for (uint32_t i = 0; i < 100; ++i)
    sysEx.push_back({401 + i, {0x7F, 0x7F, 0x04, 0x01, 0x00, static_cast<uint8_t>(i), 0xF7}});
  Load({{{0, 0x643C90}, {900, 0x3C80}}}, sysEx);
  std::vector<const R_SYSEX_NODE*> sent;
  for (const ChaseStep& step : ChaseAt(800).steps)
    if (step.sysEx != nullptr) sent.push_back(step.sysEx);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]->AbsTime, 400u);
  EXPECT_EQ(sent[1]->AbsTime, 500u);
  // Without SysEx (a resume after a plain pause) the reset still wipes what came before it.
  for (const ChaseStep& step : ComputeChase(engine->Song, FirstSysExFrom(engine->Song, 800), false).steps)
    EXPECT_EQ(step.sysEx, nullptr);
}

// The A-B jump on a port: the bend range and the SysEx before A go out with the chase, before
// the first note from A, and the tick does not send that SysEx again.
TEST_F(ControllerChaseTest, TheLoopJumpSendsTheSetupBeforeAOnceBeforeTheFirstNote) {
  Load({{{0, 0x0065B0},
         {0, 0x0064B0},
         {0, 0x0C06B0},
         {100, 0x643C90},
         {150, 0x3C80},
         {300, 0x643E90},
         {350, 0x3E80}}},
       {{0, {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x50, 0xF7}}});
  Transport(*engine).PlayFrom(200);
  ASSERT_TRUE(WaitUntil([&] { return CountNotes(WM_ENGINE_STATUS, kStatusSongEnded) > 0; }));
  std::vector<uint32_t> sent;
  for (const RecordedMessage& m : midi->Recorded(0))
    sent.push_back(m.kind == RecordedKind::Long ? 0xF0 : m.packed);
  auto at = [&](uint32_t m) { return std::find(sent.begin(), sent.end(), m) - sent.begin(); };
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0xF0u), 1);
  EXPECT_LT(at(0x0C06B0), at(0x643E90));
  EXPECT_LT(at(0xF0), at(0x643E90));
  EXPECT_EQ(std::count(sent.begin(), sent.end(), 0x643C90u), 0);
}

}  // namespace
}  // namespace zelbrin::test
