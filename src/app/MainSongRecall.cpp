// Per-song recall in the main window: what the user sets for a song (transposition, tempo, the
// mutes, the guide melody) is remembered for its file and comes back when the file is loaded
// again; a menu entry forgets it.
#include <QSpinBox>
#include <QTimer>

#include "app/Main.h"
#include "app/SongSettings.h"
#include "song/LoadLog.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

// A held arrow of the transpose or tempo control is one write, not one per step: the settings
// file also holds the playlist, which may be long.
constexpr int kRememberDelayMs = 500;

}  // namespace

void TMainForm::RememberSongChoices() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  // A load's own resets and a stress run's songs are nobody's choice.
  if (recalling > 0 || loading > 0 || StressTestRunning || song == nullptr || song->FileName.empty()) return;
  if (songChoicesFile != song->FileName) SaveSongChoicesNow();
  SongChoices now;
  now.transpose = song->Transpose.load(std::memory_order_relaxed);
  now.tempoPercent = static_cast<int>(TempoPercent.load(std::memory_order_acquire));
  now.melodyMuted = transport->MelodyMuted();
  // The melody's track counts as the melody's state, so that a later finder's choice of another
  // track does not leave this one muted.
  const int melody = transport->MelodyTrack();
  for (int n = 1; n <= song->NumTracks; ++n)
    if (n != melody && song->Tracks[n].Mute.load(std::memory_order_acquire)) now.mutedTracks.push_back(n);
  songChoices = std::move(now);
  songChoicesFile = song->FileName;
  if (songChoicesTimer == nullptr) {
    songChoicesTimer = new QTimer(this);
    songChoicesTimer->setSingleShot(true);
    songChoicesTimer->setInterval(kRememberDelayMs);
    connect(songChoicesTimer, &QTimer::timeout, this, &TMainForm::SaveSongChoicesNow);
  }
  songChoicesTimer->start();
}

void TMainForm::SaveSongChoicesNow() {
  if (songChoicesFile.empty()) return;
  if (songChoicesTimer != nullptr) songChoicesTimer->stop();
  const std::string file = std::move(songChoicesFile);
  songChoicesFile.clear();
  // The lyric offset and the mix are remembered by their own controls and stay as they are.
  const std::optional<SongSettings> kept = LoadSongSettings(settingsPath, file);
  SongSettings settings = kept.value_or(SongSettings{});
  settings.transpose = songChoices.transpose;
  settings.tempoPercent = songChoices.tempoPercent;
  settings.melodyMuted = songChoices.melodyMuted;
  settings.mutedTracks = songChoices.mutedTracks;
  // A song played as it is needs no entry.
  if (settings == SongSettings{}) {
    if (kept) ForgetSongSettings(settingsPath, file);
    return;
  }
  SaveSongSettings(settingsPath, file, settings);
}

void TMainForm::RecallSongChoices() {
  ShowSingerControls();
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const std::optional<SongSettings> kept = LoadSongSettings(settingsPath, song->FileName);
  if (!kept) return;
  ++recalling;
  // Through the controls, which keep the values within what they offer.
  SpinEditTranspose->setValue(kept->transpose);
  SpinEditTempo->setValue(kept->tempoPercent);
  // A track the file no longer has is passed over by the transport.
  for (int track : kept->mutedTracks) transport->SetTrackMuted(track, true);
  if (kept->melodyMuted) transport->SetMelodyMuted(true);
  --recalling;
}

void TMainForm::ForgetSongClick() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || song->FileName.empty()) return;
  // What waits to be written goes first, or it would bring back what is forgotten.
  SaveMixerNow();
  SaveSongChoicesNow();
  ForgetSongSettings(settingsPath, song->FileName);
  ++recalling;
  SpinEditTranspose->setValue(0);
  SpinEditTempo->setValue(100);
  for (int n = 1; n <= song->NumTracks; ++n)
    if (song->Tracks[n].Mute.load(std::memory_order_acquire)) transport->SetTrackMuted(n, false);
  if (LyricsScreen) LyricsScreen->SetLyricOffsetMs(0);
  MixerSongLoaded();
  --recalling;
}

}  // namespace zelbrin
