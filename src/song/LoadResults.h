#pragma once
// What a reader result means, in words a user understands: the window and the command line
// name the reason for a failed or flawed load from here.
#include <string>

namespace zelbrin {

/// The reason behind a reader result (see SmfResult) in German, for the window; empty for 0.
std::string LoadResultReason(int result);
/// The same reason in English, for the command line; empty for 0.
std::string LoadResultReasonEnglish(int result);

}  // namespace zelbrin
