#pragma once
// Which reset a port gets before a song plays, and the bytes of each.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

enum class ResetKind : uint8_t { None, Gm, Gm2, Gs, Xg, FromFile };

/// Roland and Yamaha modules want 50 to 300 ms after a reset before they take more.
constexpr int32_t kDefaultResetDelayMs = 200;

/// The choice as the player keeps it; read by the thread that resets, set by any other.
struct ResetSetting {
  std::atomic<ResetKind> kind{ResetKind::Gm};
  std::atomic<int32_t> delayMs{kDefaultResetDelayMs};
};

/// The kind named none, gm, gm2, gs, xg or file; nothing for any other name.
std::optional<ResetKind> ResetKindNamed(std::string_view name);
const char* ResetKindName(ResetKind kind);

/// Which reset a SysEx message (F0 ... F7) is; None when it is no reset.
ResetKind ResetKindOf(const uint8_t* data, uint32_t size);

/// The reset the song sends first, None when it sends none.
ResetKind FirstResetOf(const TSMF& song);

/// The SysEx message of kind (F0 ... F7); empty for None and FromFile.
std::vector<uint8_t> ResetBytes(ResetKind kind);

/// What a port is reset with for kind and song: FromFile becomes the song's first reset, and
/// GM when the song sends none.
ResetKind EffectiveReset(ResetKind kind, const TSMF& song);

}  // namespace zelbrin
