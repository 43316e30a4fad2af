#pragma once
// A song with what the listener chose for it (transposition, tempo, mutes and solos) put into
// its events, so that a copy written from it sounds as the player plays it.
#include "song/ReadWriteSMF.h"

namespace zelbrin {

/// Moves the song's Transpose, TempoPercent, Mute, Solo and AnySolo into its stored events and
/// tempo map by the playback rules: a track that would not be heard loses its channel events,
/// a note that transposition would move out of 0..127 is left out, tempos are scaled. The
/// choices are then reset, so that playing the result does not apply them twice. The times of
/// the events are not recomputed; the song is meant to be written, not played.
void ApplyPlaybackChoices(TSMF& song);

}  // namespace zelbrin
