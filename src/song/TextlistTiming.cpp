// PLACEHOLDER: replaced by the text chains' time pass.
#include "song/SongTypes.h"
#include "song/Textlist.h"
namespace zelbrin {
void TTextList::ChainSetTime(R_TEXT_NODE*&, const R_TEMPO*, uint16_t) {}
void TTextList::iListSetTime(R_TEXT_NODE*, const R_TEMPO&, uint16_t) {}
}  // namespace zelbrin
