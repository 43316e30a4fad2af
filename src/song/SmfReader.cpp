// PLACEHOLDER: replaced by the file reader.
#include "song/ReadWriteSMF.h"
namespace zelbrin {
int TSMF::SMF_ReadFile(const std::string&) { return kSmfFileMissing; }
int TSMF::ReadImage(const uint8_t*, uint32_t, const std::string&) { return kSmfEmptyImage; }
int TSMF::iReadHeader(const uint8_t*&) { return kSmfEmptyImage; }
uint8_t TSMF::iFindProgChange(const R_ONE_TRACK&) const { return 0; }
}  // namespace zelbrin
