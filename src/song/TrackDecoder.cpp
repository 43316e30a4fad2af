// PLACEHOLDER: replaced by the track chunk decoder.
#include "song/ReadWriteSMF.h"
namespace zelbrin {
int TSMF::iReadTrack(const uint8_t*&, int) { return kSmfNoTrackChunk; }
int TSMF::iCheckMetaEvent(const uint8_t*&, uint32_t, int, uint8_t) { return 0; }
bool TSMF::iReadMetaText(const uint8_t*&, uint8_t, std::string&) { return false; }
std::string TSMF::iFilePosText(const uint8_t*) const { return {}; }
void ReportError(const std::string&) {}
int iStatusLength(uint8_t) { return -1; }
}  // namespace zelbrin
