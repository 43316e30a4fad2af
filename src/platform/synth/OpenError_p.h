#pragma once
// The words of a failed open: what was tried, and what each one said.
#include <string>
#include <vector>

namespace zelbrin::synth {

/// The items, ", "-separated.
inline std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

}  // namespace zelbrin::synth
