#pragma once
// Reader diagnostics collected for the stress test.
#include <string>
#include <vector>

namespace zelbrin {

extern std::vector<std::string> LoadLog;
/// While true, most reader diagnostics go to LoadLog.
extern bool StressTestRunning;

}  // namespace zelbrin
