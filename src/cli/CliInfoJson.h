#pragma once
// zelbrin-cli info --json: what the reader found in one file, for scripts.
#include <string>
#include <vector>

#include "song/ReadWriteSMF.h"

namespace zelbrin::cli {

/// Prints the song as one JSON object on standard output. Texts are converted to UTF-8 as the
/// windows show them; bytes that still are not UTF-8 become U+FFFD.
void PrintInfoJson(const TSMF& song, const std::string& path, int result,
                   const std::vector<std::string>& diagnostics);

}  // namespace zelbrin::cli
