/*
 * Defines the reader's diagnostic log and the stress-test switch, which starts off.
 */
#include "song/LoadLog.h"

namespace zelbrin {

std::vector<std::string> LoadLog;
bool StressTestRunning = false;

}  // namespace zelbrin
