#pragma once
// Where playback is decided: every front (the window, the desktop controls, the command line)
// plays, pauses, stops and moves the song through here, and hears of every change from here.
#include <cstdint>
#include <vector>

#include "engine/MixerSettings.h"
#include "engine/PlayState.h"

namespace zelbrin {

class TMidiEngine;

/// Told of every change the transport makes, on the thread that asked for it (the main thread).
class TransportListener {
 public:
  virtual ~TransportListener() = default;
  virtual void PlayStateChanged(PlayState /*state*/) {}
  /// Playing goes on from ms (a seek, the jump of an A-B loop).
  virtual void PositionMoved(uint32_t /*ms*/) {}
  virtual void TempoChanged(uint32_t /*percent*/) {}
  /// A track was muted, unmuted, soloed or unsoloed, or the transposition changed.
  virtual void TracksChanged() {}
};

class Transport {
 public:
  /// The engine must outlive the transport. Starts stopped, unmixed.
  explicit Transport(TMidiEngine& engine);
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  PlayState State() const;
  /// listener is told of changes until it is removed; it must be removed before it is destroyed.
  void AddListener(TransportListener& listener);
  void RemoveListener(TransportListener& listener);

  /// Plays the current song from the top when stopped, or goes on from the pause when paused
  /// (the channels first get what the song set before the cursors). False when there is no song
  /// or it plays already.
  bool Play();
  /// After the song ended: plays it again from the top at once, so that its last notes ring on.
  void PlayAgain();
  /// Stops where the sound stops, silencing the port once; Play goes on from there. Only while
  /// playing (or after the song ended, which leaves the state at playing).
  void Pause();
  /// Stops, silences the port and rewinds to the top.
  void Stop();
  /// Moves to song time ms, paused there: Play goes on from ms, with the song's SysEx messages
  /// before ms sent first. A song that plays is paused first.
  void Seek(uint32_t ms);
  /// Plays on from song time ms at once, as the jump of an A-B loop does: the channels set as the
  /// song has them there, nothing left sounding from before.
  void PlayFrom(uint32_t ms);
  /// Plays at percent (25..200) of the song's own tempo from now on.
  void SetTempo(uint32_t percent);
  /// Song ms at which playing stops with kStatusLoopEnd (the B of an A-B loop); -1: none.
  void SetLoopEnd(int64_t ms);
  /// Selects output device (see TMidiEngine::SelectOutput); the next resume sends the song's
  /// SysEx setup again, which the new port lacks. Returns the open result.
  uint32_t SelectOutput(int32_t device);
  /// Transposes what the song sends from now on by semitones (-12..12).
  void SetTranspose(int semitones);
  /// Mutes or unmutes track (1..NumTracks): while no track is soloed, what the track had sounding
  /// stops at once, and what an unmuted track was passed over for is handed over again.
  void SetTrackMuted(int track, bool muted);
  /// Solos track or lifts its solo; the port is silenced, so that only what is now heard sounds.
  void SetTrackSoloed(int track, bool soloed);
  /// The engine loaded a song (it stops the tick itself): stopped at the top.
  void SongLoaded();
  /// What the mixer sets goes out after every chase and before a start from the top, so that
  /// no jump undoes it; the strips that differ from the last mix go out at once as well. The
  /// song's own messages go out through it (PlayedMix): a channel muted or not soloed stops
  /// sounding at once, and what an unmuted one was passed over for is handed over again; a
  /// changed master volume is the port's gain where it has one, else every channel's volume.
  void SetMixer(const MixerSettings& mixer);
  const MixerSettings& Mixer() const { return mixer_; }

  /// The track that sings the lyrics in the current song (for a format-0 song its channel's
  /// track); 0 when none was found.
  int MelodyTrack() const;
  /// True while the guide melody is muted (its track's mute, whoever set it).
  bool MelodyMuted() const;
  /// Mutes the guide melody or lets it be heard again, as SetTrackMuted does for its track;
  /// false, and nothing changed, when the song has no melody part.
  bool SetMelodyMuted(bool muted);

 private:
  void SetState(PlayState state);
  /// Song time ms stands at the clock's now, as a pause there leaves it; returns now.
  uint32_t ClockStandsAt(uint32_t ms);
  void Jumped(uint32_t ms);
  void TracksChanged();
  void ChaseControllers();
  void SendMixer(int32_t port);
  /// Puts the mix on PlayedMix and the master volume on the selected port; true when the port
  /// took it as its gain.
  bool ApplyMix();

  TMidiEngine& engine_;
  std::vector<TransportListener*> listeners_;
  // The port lacks the song's SysEx setup before the cursors (after a seek or a port change).
  bool chaseSysEx_ = false;
  MixerSettings mixer_;
  // Found once per song: the load it was found for.
  mutable int melodyTrack_ = 0;
  mutable uint32_t melodyLoad_ = 0;
  mutable bool melodyFound_ = false;
};

}  // namespace zelbrin
