#pragma once
#include <string>

namespace zelbrin {

/// The program's build date as shown in the caption and the stress-test report names: 2021-04-16.
std::string BuildDateText();

}  // namespace zelbrin
