#include "engine/Transport.h"

#include <algorithm>

#include "engine/ControllerChase.h"
#include "engine/MidiEngine.h"
#include "engine/OutgoingMix.h"
#include "engine/PlayFrom.h"
#include "engine/TickHold.h"
#include "engine/TrackAudible.h"
#include "platform/MsClock.h"
#include "song/MelodyPart.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

Transport::Transport(TMidiEngine& engine) : engine_(engine) {
  TransportState.store(static_cast<uint8_t>(PlayState::Stopped), std::memory_order_release);
  PlayedMix.Set(mixer_, false);
  PlayedMix.SongRestarts();
}

PlayState Transport::State() const {
  return static_cast<PlayState>(TransportState.load(std::memory_order_acquire));
}

void Transport::AddListener(TransportListener& listener) {
  listeners_.push_back(&listener);
}

void Transport::RemoveListener(TransportListener& listener) {
  std::erase(listeners_, &listener);
}

void Transport::SetState(PlayState state) {
  TransportState.store(static_cast<uint8_t>(state), std::memory_order_release);
  // A copy: a listener may remove itself while it is told.
  const std::vector<TransportListener*> told = listeners_;
  for (TransportListener* listener : told) listener->PlayStateChanged(state);
}

uint32_t Transport::ClockStandsAt(uint32_t ms) {
  const uint32_t now = timeGetTime();
  StartTime.store(StartTimeFor(now, ms, TempoPercent.load(std::memory_order_acquire)),
                  std::memory_order_release);
  StopTime.store(now, std::memory_order_release);
  return now;
}

void Transport::Jumped(uint32_t ms) {
  const std::vector<TransportListener*> told = listeners_;
  for (TransportListener* listener : told) listener->PositionMoved(ms);
}

void Transport::TracksChanged() {
  const std::vector<TransportListener*> told = listeners_;
  for (TransportListener* listener : told) listener->TracksChanged();
}

void Transport::SetTranspose(int semitones) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const auto kept = static_cast<int8_t>(std::clamp(semitones, -12, 12));
  const bool moved = song->Transpose.exchange(kept, std::memory_order_relaxed) != kept;
  // A key sounding now would get its note-off at the new pitch and sound on: the reset ends it,
  // and what the port held ahead is handed over again at the new pitch.
  if (moved && State() == PlayState::Playing)
    engine_.ResetPort(engine_.CurrentOut.load(std::memory_order_acquire));
  TracksChanged();
}

void Transport::SetTrackMuted(int track, bool muted) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || track < 1 || track > song->NumTracks) return;
  // The flag before the reset: a note of the track being muted must not start in between.
  song->Tracks[track].Mute.store(muted, std::memory_order_release);
  if (!AnySolo.load(std::memory_order_acquire)) {
    if (muted)
      engine_.ResetPort(engine_.CurrentOut.load(std::memory_order_acquire));
    else
      engine_.HandOverAgain();
  }
  TracksChanged();
}

int Transport::MelodyTrack() const {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return 0;
  // A load the transport was not told of (a stress run's) finds the melody anew.
  if (!melodyFound_ || melodyLoad_ != engine_.SongLoads) {
    const std::optional<MelodyPart> melody = FindMelodyPart(*song);
    melodyTrack_ = melody ? melody->Track : 0;
    melodyLoad_ = engine_.SongLoads;
    melodyFound_ = true;
  }
  return melodyTrack_;
}

bool Transport::MelodyMuted() const {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const int track = MelodyTrack();
  if (song == nullptr || track < 1 || track > song->NumTracks) return false;
  return song->Tracks[track].Mute.load(std::memory_order_acquire);
}

bool Transport::SetMelodyMuted(bool muted) {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const int track = MelodyTrack();
  if (song == nullptr || track < 1 || track > song->NumTracks) return false;
  SetTrackMuted(track, muted);
  return true;
}

void Transport::SetTrackSoloed(int track, bool soloed) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || track < 1 || track > song->NumTracks) return;
  song->Tracks[track].Solo.store(soloed, std::memory_order_release);
  AnySolo.store(AnyTrackSoloed(*song), std::memory_order_release);
  engine_.ResetPort(engine_.CurrentOut.load(std::memory_order_acquire));
  TracksChanged();
}

namespace {

// A chase goes out as the song's own messages do: a locked instrument stays, volumes are scaled.
ChaseState Mixed(ChaseState chase) {
  std::erase_if(chase.steps,
                [](ChaseStep& step) { return step.sysEx == nullptr && !PlayedMix.Pass(step.message); });
  return chase;
}

}  // namespace

void Transport::ChaseControllers() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  // After a plain pause the port still holds the song's SysEx setup; after a jump or on another
  // port it does not, and the SysEx before the position go with the chase, in the song's order.
  const int32_t out = engine_.CurrentOut.load();
  SendChase(engine_, out,
            Mixed(ComputeChase(*song, SavedSysExCursor.load(std::memory_order_acquire), chaseSysEx_)));
  chaseSysEx_ = false;
  SendMixer(out);
}

void Transport::SendMixer(int32_t port) {
  for (const uint32_t message : MixerMessages(mixer_)) engine_.SendShortMsg(port, PlayedMix.Scaled(message));
  // Channels the song and the user leave at their volume still play below the master volume.
  if (PlayedMix.VolumeScale() < kFullMasterVolume)
    for (const uint32_t message : PlayedMix.VolumeMessages()) engine_.SendShortMsg(port, message);
}

bool Transport::ApplyMix() {
  const int32_t out = engine_.CurrentOut.load();
  const double level = mixer_.Master() / 127.0;
  // Squared: the loudness a GM module gives controller 7, so that both ways sound alike.
  const bool portGain =
      out >= 0 && engine_.System().OutMasterGain(engine_.MidiOutHandles.Get(out), level * level);
  PlayedMix.Set(mixer_, portGain);
  return portGain;
}

void Transport::SetMixer(const MixerSettings& mixer) {
  // Only the strips that changed go out now, so that a moved slider is heard while the song
  // plays (the port takes sends from several threads, as MIDI thru does); a strip given back to
  // the song gets the song's settings with the next chase.
  MixerSettings changed;
  for (size_t c = 0; c < mixer.channels.size(); ++c)
    if (!(mixer.channels[c] == mixer_.channels[c])) changed.channels[c] = mixer.channels[c];
  const bool masterChanged = mixer.Master() != mixer_.Master();
  const uint16_t wasHeard = PlayedMix.Heard();
  mixer_ = mixer;
  // The channels heard before anything is handed over again, as for a track mute.
  const bool portGain = ApplyMix();
  if (CurrentSong.load(std::memory_order_acquire) == nullptr) return;
  const int32_t out = engine_.CurrentOut.load();
  if (const uint16_t heard = PlayedMix.Heard(); heard != wasHeard) {
    // What was handed over ahead goes again under the new channels, then what the silenced
    // ones still sound ends, held by the pedal or not; the other channels play on untouched.
    engine_.HandOverAgain();
    for (uint32_t c = 0; c < 16; ++c) {
      if ((wasHeard & ~heard & 1u << c) == 0) continue;
      engine_.SendShortMsg(out, 0x7BB0 | c);  // All Notes Off
      engine_.SendShortMsg(out, 0x78B0 | c);  // All Sound Off
    }
  }
  for (const uint32_t message : MixerMessages(changed)) engine_.SendShortMsg(out, PlayedMix.Scaled(message));
  if (masterChanged && !portGain)
    for (const uint32_t message : PlayedMix.VolumeMessages()) engine_.SendShortMsg(out, message);
}

bool Transport::Play() {
  if (CurrentSong.load(std::memory_order_acquire) == nullptr) return false;
  const PlayState state = State();
  if (state == PlayState::Playing) return false;
  if (state == PlayState::Paused) {
    ChaseControllers();
    engine_.PlayResume();
  } else {
    // From the top the tick sends every SysEx message itself.
    chaseSysEx_ = false;
    TSMF::Rewind();
    PlayedMix.SongRestarts();
    SendMixer(engine_.CurrentOut.load());
    engine_.PlayStart();
  }
  engine_.LastPlayTime.store(timeGetTime());
  SetState(PlayState::Playing);
  return true;
}

void Transport::PlayAgain() {
  if (CurrentSong.load(std::memory_order_acquire) == nullptr) return;
  chaseSysEx_ = false;
  TSMF::Rewind();
  PlayedMix.SongRestarts();
  SendMixer(engine_.CurrentOut.load());
  engine_.PlayStart();
  engine_.LastPlayTime.store(timeGetTime());
  SetState(PlayState::Playing);
}

void Transport::Pause() {
  if (State() != PlayState::Playing) return;
  engine_.PlayPause();
  SetState(PlayState::Paused);
}

void Transport::Stop() {
  engine_.PlayStop();
  if (TSMF* song = CurrentSong.load(std::memory_order_acquire)) {
    for (int n = 1; n <= song->NumTracks; ++n)
      song->Tracks[n].PlayPos.store(song->Tracks[n].FirstEvent, std::memory_order_release);
  }
  PlayedMix.ClearMeters();
  SetState(PlayState::Stopped);
}

void Transport::Seek(uint32_t ms) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  if (State() == PlayState::Playing) engine_.PlayPause();
  if (State() != PlayState::Stopped) {
    // Not resumed where it stopped: nothing the pause let the port keep may sound.
    engine_.DropHandedOver();
  } else {
    TickHold hold(engine_);
    hold.StayStopped();
    TSMF::Rewind();
    SysExCursor.store(nullptr, std::memory_order_release);
  }
  song->SetPlayPosition(ms);
  // The SysEx messages before ms go with the chase, those from ms on at their time.
  SavedSysExCursor.store(FirstSysExFrom(*song, ms), std::memory_order_release);
  chaseSysEx_ = true;
  PlayedMix.ClearMeters();
  ClockStandsAt(ms);
  SetState(PlayState::Paused);
  Jumped(ms);
}

void Transport::PlayFrom(uint32_t ms) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  // Written before the pause, so that the tick (and SetTempo) see a paused clock, not a stopped one.
  TransportState.store(static_cast<uint8_t>(PlayState::Paused), std::memory_order_release);
  engine_.PlayPause();
  engine_.DropHandedOver();
  const int32_t out = engine_.CurrentOut.load();
  song->SetPlayPosition(ms);
  // The SysEx messages of the stretch come again on every pass, those before it do not.
  R_SYSEX_NODE* sysEx = FirstSysExFrom(*song, ms);
  SendChase(engine_, out, Mixed(ComputeChase(*song, sysEx)));
  chaseSysEx_ = false;
  SendMixer(out);
  PlayedMix.ClearMeters();
  SavedSysExCursor.store(nullptr, std::memory_order_release);
  SysExCursor.store(sysEx, std::memory_order_release);
  const uint32_t now = ClockStandsAt(ms);
  engine_.LastPlayTime.store(now);
  engine_.PlayStart();
  SetState(PlayState::Playing);
  Jumped(ms);
}

void Transport::SetTempo(uint32_t percent) {
  engine_.SetTempo(percent);
  // As the engine took it: clamped to the range it plays.
  const uint32_t playing = TempoPercent.load(std::memory_order_acquire);
  const std::vector<TransportListener*> told = listeners_;
  for (TransportListener* listener : told) listener->TempoChanged(playing);
}

void Transport::SetLoopEnd(int64_t ms) {
  engine_.LoopEndMs.store(ms, std::memory_order_release);
}

uint32_t Transport::SelectOutput(int32_t device) {
  const uint32_t result = engine_.SelectOutput(device);
  chaseSysEx_ = true;
  // The master volume moves to the new port: its gain, or the volumes it gets.
  ApplyMix();
  return result;
}

void Transport::SongLoaded() {
  chaseSysEx_ = false;
  // Found again at the next ask: the song may not have come through LoadSongFile.
  melodyFound_ = false;
  PlayedMix.SongRestarts();
  SetState(PlayState::Stopped);
}

}  // namespace zelbrin
