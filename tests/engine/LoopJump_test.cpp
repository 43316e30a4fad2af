// An A-B stretch played over and over on virtual ports: the jump from B back to A with the
// controller chase, as the window and the command line do it on kStatusLoopEnd.
#include <algorithm>

#include "EngineFixture.h"
#include "engine/PlayFrom.h"
#include "engine/Transport.h"

namespace zelbrin::test {
namespace {

class LoopJumpTest : public EngineFixture {
 protected:
  void SetUp() override { StartEngine(); }
  void TearDown() override {
    engine->LoopEndMs.store(-1);
    TransportState.store(2);
    EngineFixture::TearDown();
  }
};

// Note 40 + n at n * 100 ms, each 50 ms long, on channel 0.
constexpr uint32_t NoteOnAt(uint32_t ms) {
  return 0x640090 | (40 + ms / 100) << 8;
}

TEST_F(LoopJumpTest, EveryPassStartsWithTheChaseAndTheFirstNoteAfterAAndSendsNothingFromB) {
  // Program 5 and volume 90 at the start; program 20 and volume 50 at 1000 ms, inside the stretch.
  std::vector<TimedEvent> track = {{0, 0x05C0}, {0, 0x5A07B0}, {1000, 0x14C0}, {1000, 0x3207B0}};
  for (uint32_t ms = 0; ms < 3000; ms += 100) {
    track.push_back({ms, NoteOnAt(ms)});
    track.push_back({ms + 50, NoteOnAt(ms) & 0xFFFF});
  }
  std::sort(track.begin(), track.end(), [](const TimedEvent& a, const TimedEvent& b) { return a.ms < b.ms; });
  MakeSong({track});
  AddSysEx(600, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
  constexpr uint32_t kA = 500, kB = 1300;
  engine->LoopEndMs.store(kB);
  TSMF::Rewind();
  Transport(*engine).PlayFrom(kA);
  int jumps = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (CountNotes(WM_ENGINE_STATUS, kStatusLoopEnd) > jumps) {
          ++jumps;
          if (jumps < 3) Transport(*engine).PlayFrom(kA);
        }
        return jumps == 3;
      },
      10000));
  LetTicksPass(50);
  EXPECT_FALSE(Playing.load()) << "stopped at B";
  EXPECT_EQ(CountNotes(WM_ENGINE_STATUS, kStatusSongEnded), 0);

  // Each pass: a reset, the chase (program 5, volume 90 as at A), then the notes from A to B.
  const std::vector<RecordedMessage> sent = midi->Recorded(0);
  std::vector<std::vector<uint32_t>> passes;
  for (const RecordedMessage& m : sent) {
    if (m.kind == RecordedKind::Reset) {
      passes.emplace_back();
    } else if (!passes.empty()) {
      passes.back().push_back(m.kind == RecordedKind::Long ? 0xF0 : m.packed);
    }
  }
  // Every start at A begins with the reset of its pause.
  ASSERT_EQ(passes.size(), 3u);
  for (size_t p = 0; p < 3; ++p) {
    SCOPED_TRACE(testing::Message() << "pass " << p);
    const std::vector<uint32_t>& pass = passes[p];
    const auto at = [&](uint32_t message) {
      const auto it = std::find(pass.begin(), pass.end(), message);
      return it == pass.end() ? -1 : static_cast<int>(it - pass.begin());
    };
    const int program = at(0x05C0), volume = at(0x5A07B0), first = at(NoteOnAt(kA));
    ASSERT_GE(first, 0) << "the note at A sounds";
    EXPECT_GE(program, 0);
    EXPECT_GE(volume, 0);
    EXPECT_LT(program, first);
    EXPECT_LT(volume, first);
    EXPECT_GE(at(0x14C0), first) << "the later program comes at its time within the stretch";
    EXPECT_GE(at(0xF0), 0) << "the SysEx message inside the stretch, every pass";
    for (uint32_t ms = 0; ms < 3000; ms += 100) {
      const bool inside = ms >= kA && ms < kB;
      EXPECT_EQ(std::count(pass.begin(), pass.end(), NoteOnAt(ms)), inside ? 1 : 0) << ms << " ms";
    }
  }
}

}  // namespace
}  // namespace zelbrin::test
