#include "app/BuildDate.h"

#include <cstdio>

namespace zelbrin {

std::string BuildDateText() {
  // The release date of this version, not the compiler's date: reports stay comparable.
  const int year = 2021, month = 4, day = 16;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace zelbrin
