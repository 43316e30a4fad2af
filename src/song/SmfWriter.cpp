// PLACEHOLDER: replaced by the file writer.
#include "song/ReadWriteSMF.h"
namespace zelbrin {
int TSMF::WriteFile(const std::string&) { return -1; }
}  // namespace zelbrin
