#pragma once
// A song with what the listener chose for it (transposition, tempo, mutes and solos) put into
// its events, so that a copy written from it sounds as the player plays it.
#include <cstdint>

#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// Moves the song's Transpose, Mute and Solo, with tempoPercent and anySolo (TempoPercent and
/// AnySolo of the song that plays), into its stored events and tempo map by the playback rules:
/// a track that would not be heard loses its channel events, a note that transposition would
/// move out of 0..127 is left out, tempos are scaled. The song's own choices are then reset, so
/// that playing it does not apply them twice; the globals are left to the song that plays. The
/// times of the events are not recomputed: the song is meant to be written, not played.
void ApplyPlaybackChoices(TSMF& song, uint32_t tempoPercent, bool anySolo);

}  // namespace zelbrin
