// PLACEHOLDER: replaced by the file-name helpers.
#include "song/FileNames.h"
namespace zelbrin {
std::string RightPart(const std::string&, size_t) { return {}; }
std::string LeftPart(const std::string& s, size_t) { return s; }
std::string StripFolder(const std::string&) { return {}; }
std::string BaseName(const std::string&) { return {}; }
std::string ChangeExtension(const std::string&, const std::string&) { return {}; }
}  // namespace zelbrin
