/*
 * Checks the three name lookups through one table of function pointers, with ids at both ends of
 * each table, so that an entry added or lost at the end shows up as a failure.
 */
#include "song/DeviceNames.h"

#include <gtest/gtest.h>

#include <string>

namespace zelbrin {
namespace {

// The capability lines tell "no entry" (0 or beyond the table) from an unassigned entry ("").
TEST(DeviceNames, TablesEndWhereTheRegistriesEnd) {
  struct Case {
    const char* (*lookUp)(uint32_t);
    uint32_t id;
    const char* name;  // nullptr: no entry
  };
  // The last id with a name stands beside the first without one: 266 gives a name, 267 gives
  // nullptr. Id 122 lies inside the table but has an empty name.
  const Case cases[] = {
      {MMManufacturerName, 0, nullptr},
      {MMManufacturerName, 1, "Microsoft Corporation"},
      {MMManufacturerName, 122, ""},
      {MMManufacturerName, 266, "Algo Vision Systems GmbH"},
      {MMManufacturerName, 267, nullptr},
      {MMProductName, 0, nullptr},
      {MMProductName, 1, "Midi Mapper"},
      {MMProductName, 105, "Generic id for WDM Audio drivers"},
      {MMProductName, 106, nullptr},
      {DeviceTypeName, 0, nullptr},
      {DeviceTypeName, 1, "MIDI hardware port"},
      {DeviceTypeName, 7, "Software synthesizer"},
      {DeviceTypeName, 8, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = c.lookUp(c.id);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << c.id;
    } else {
      // Must stop the test on null, since building a std::string from a null pointer is undefined.
      ASSERT_NE(name, nullptr) << c.id;
      EXPECT_EQ(std::string(name), c.name) << c.id;
    }
  }
}

}  // namespace
}  // namespace zelbrin
