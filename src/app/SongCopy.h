#pragma once
// The loaded song written again as a MIDI file: as it is, or with what the listener chose for
// it (transposition, tempo, mutes, solos) put into its events.
#include <string>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// Writes song to path; withChanges reads song's file afresh and applies song's transposition,
/// mutes and solos and the playing tempo and solo state to that copy, leaving song and the
/// playback untouched. Returns an empty text, or what went wrong.
std::string SaveSongCopy(const TSMF& song, const std::string& path, bool withChanges);

}  // namespace zelbrin
