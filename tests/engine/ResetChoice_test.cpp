// The reset a port gets: the bytes of each choice, and "from the file" taking the song's own.
#include "engine/ResetChoice.h"

#include "EngineFixture.h"
#include "support/SmfBuilder.h"

namespace zelbrin::test {
namespace {

using U8 = std::vector<uint8_t>;

class ResetChoiceTest : public EngineFixture {
 protected:
  // The long messages and the count of short ones FullReset sent with kind chosen.
  void ResetWith(ResetKind kind, U8& sysEx, size_t& shorts) {
    midi->ClearRecorded(0);
    engine->Reset.kind.store(kind);
    engine->Reset.delayMs.store(0);
    engine->FullReset(0);
    sysEx.clear();
    shorts = 0;
    for (const RecordedMessage& m : midi->Recorded(0)) {
      if (m.kind == RecordedKind::Long) sysEx.insert(sysEx.end(), m.bytes.begin(), m.bytes.end());
      if (m.kind == RecordedKind::Short) ++shorts;
    }
  }
};

TEST_F(ResetChoiceTest, EachChoiceSendsItsResetAfterTheDefaultsAndNoneOnlySilences) {
  StartEngine(1, 0);
  const struct {
    ResetKind kind;
    U8 sysEx;
    size_t shorts;
  } cases[] = {
      {ResetKind::Gm, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 16 * 7},
      {ResetKind::Gm2, {0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7}, 16 * 7},
      {ResetKind::Gs, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, 16 * 7},
      {ResetKind::Xg, {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}, 16 * 7},
      // A song without a reset of its own gets today's GM reset.
      {ResetKind::FromFile, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, 16 * 7},
      // All Sound Off only: the module's own setup stays.
      {ResetKind::None, {}, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ResetKindName(c.kind));
    U8 sysEx;
    size_t shorts = 0;
    ResetWith(c.kind, sysEx, shorts);
    EXPECT_EQ(sysEx, c.sysEx);
    EXPECT_EQ(shorts, c.shorts);
  }
}

TEST_F(ResetChoiceTest, FromTheFileIsTheFirstResetTheSongSends) {
  StartEngine(1, 0);
  // A GS song that later switches a part by an XG message: the first reset counts, and a
  // SysEx that is no reset before it does not.
  const U8 gsReset = {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  const Bytes file = SmfBuilder(0, 96)
                         .AddTrack(TrackBuilder()
                                       .SysEx(0, {0x7F, 0x7F, 0x04, 0x01, 0x00, 0x64, 0xF7})  // master volume
                                       .SysEx(10, gsReset)
                                       .SysEx(10, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})
                                       .NoteOn(10, 0, 60, 100)
                                       .NoteOff(96, 0, 60)
                                       .EndOfTrack())
                         .Build();
  ASSERT_GE(engine->LoadSongFile(WriteTempFile(file, "gs-song.mid")), 0);
  EXPECT_EQ(FirstResetOf(engine->Song), ResetKind::Gs);
  U8 sysEx;
  size_t shorts = 0;
  ResetWith(ResetKind::FromFile, sysEx, shorts);
  EXPECT_EQ(sysEx, (U8{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}));
}

TEST(ResetKindNames, EveryKindIsNamedAndOtherNamesAreRefused) {
  for (ResetKind kind :
       {ResetKind::None, ResetKind::Gm, ResetKind::Gm2, ResetKind::Gs, ResetKind::Xg, ResetKind::FromFile})
    EXPECT_EQ(ResetKindNamed(ResetKindName(kind)), kind);
  EXPECT_FALSE(ResetKindNamed("GS").has_value());
  EXPECT_FALSE(ResetKindNamed("").has_value());
}

}  // namespace
}  // namespace zelbrin::test
