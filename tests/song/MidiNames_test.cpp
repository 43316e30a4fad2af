/*
 * Checks the lookups that turn MIDI numbers into names: programs, drum kits, drum notes and SysEx
 * manufacturers. The tests sit mainly on the edges of the ranges, where the answer changes to an
 * empty text or, for some manufacturer ids, to a fixed phrase.
 */
#include "song/MidiNames.h"

#include <gtest/gtest.h>

#include <set>

namespace zelbrin {
namespace {

TEST(MidiNames, ProgramNamesAtBothEndsAndBetween) {
  EXPECT_EQ(GMProgramName(0), "Acoustic Grand Piano");
  EXPECT_EQ(GMProgramName(33), "Electric Bass fingered");
  EXPECT_EQ(GMProgramName(87), "Bass & Lead");
  EXPECT_EQ(GMProgramName(127), "Gunshot");
  // A set drops duplicates, so 128 entries after 128 inserts prove that no two programs share a
  // name.
  std::set<std::string> distinct;
  for (int p = 0; p < 128; ++p) distinct.insert(GMProgramName(static_cast<uint8_t>(p)));
  EXPECT_EQ(distinct.size(), 128u);
  EXPECT_EQ(distinct.count(""), 0u);
  EXPECT_EQ(GMProgramName(128), "");
  EXPECT_EQ(GMProgramName(255), "");
}

TEST(MidiNames, DrumKitsByGroupsOfEightPrograms) {
  // The kit follows from program / 8: 0 to 7 are group 0, 25 falls into group 3, 64 to 71 into
  // group 8. From 72 on these cases have no name.
  const std::pair<uint8_t, const char*> cases[] = {
      {0, "Standard Drums"},
      {7, "Standard Drums"},
      {8, "Room Drums"},
      {25, "Electronic Drums"},
      {56, "Orchestra Set"},
      {64, "Sound FX Set"},
      {71, "Sound FX Set"},
      {72, ""},
      {95, ""},
      {96, ""},
      {255, ""},
  };
  for (const auto& [program, name] : cases) EXPECT_EQ(DrumKitName(program), name) << int{program};
}

TEST(MidiNames, DrumNotesOnlyInsideTheirRange) {
  const std::pair<uint8_t, const char*> cases[] = {
      {27, "High Q"},
      {35, "Acoustic Bass Drum"},
      {36, "Bass Drum 1"},
      {44, "Pedal Hihat"},
      {81, "Open Triangle"},
      {87, "Taiko Drum Low"},
      {26, ""},
      {88, ""},
      {0, ""},
      {255, ""},
  };
  for (const auto& [note, name] : cases) EXPECT_EQ(DrumNoteName(note), name) << int{note};
}

// Message bytes F0 id b2 b3 as the little-endian number the callers pass.
uint32_t Head(uint8_t id, uint8_t b2 = 0, uint8_t b3 = 0) {
  // Head(0x41, 0x10, 0x42) gives 0x421041F0. The bytes are widened to uint32_t first, since a
  // shift by 24 on a promoted int could reach the sign bit.
  return 0xF0u | uint32_t{id} << 8 | uint32_t{b2} << 16 | uint32_t{b3} << 24;
}

TEST(MidiNames, SysExManufacturerDecidedByTheIdByte) {
  const std::pair<uint32_t, const char*> cases[] = {
      {Head(0x41, 0x10, 0x42), "Roland Corporation"},
      {Head(0x43), "Yamaha Corporation"},
      {Head(0x01), "Sequential"},
      {Head(0x50), "Matsushita Electric Industrial Co. , Ltd"},
      {Head(0x5F), "SD Card Association"},
      {Head(0x45), ""},
      {Head(0x7E, 0x7F, 0x09), "Turn General Midi System On"},
      {Head(0x7E, 0x00, 0x06), "Turn General Midi System On"},
      {Head(0x7F, 0x7F, 0x04), "unknown event"},
      {Head(0x60), "unknown event"},
      {Head(0x7D), "unknown event"},
      {Head(0xFF), "unknown event"},
      {Head(0x00, 0x20, 0x33), "3-Byte-Manufacturer - not jet implemented"},
  };
  for (const auto& [head, name] : cases) EXPECT_EQ(SysExManufacturerName(head), name) << std::hex << head;
}

TEST(MidiNames, ExactlySixManufacturerIdsHaveNoName) {
  // The loop ends at 0x5F because 0x60 already answers with the phrase unknown event, which is not
  // empty.
  const std::set<int> unnamed = {0x45, 0x4F, 0x58, 0x5B, 0x5D, 0x5E};
  for (int id = 0x01; id <= 0x5F; ++id) {
    EXPECT_EQ(SysExManufacturerName(Head(static_cast<uint8_t>(id))).empty(), unnamed.count(id) == 1)
        << std::hex << id;
  }
}

}  // namespace
}  // namespace zelbrin
