#pragma once
// Names of multimedia manufacturers, products and device types, as port capabilities give them
// by number.
#include <cstdint>

namespace zelbrin {

/// The registered name of manufacturer identifier id; "" for the unassigned ones, nullptr for 0
/// and for identifiers beyond the table.
const char* MMManufacturerName(uint32_t id);
/// The registered name of product identifier id of manufacturer 1; as MMManufacturerName otherwise.
const char* MMProductName(uint32_t id);
/// The name of device type (technology) 1..7; nullptr for 0 and beyond.
const char* DeviceTypeName(uint32_t technology);

}  // namespace zelbrin
