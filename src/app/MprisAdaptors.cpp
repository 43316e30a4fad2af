#include "app/MprisAdaptors.h"

#include <QDBusError>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "app/FileNameBytes.h"
#include "app/Main.h"
#include "app/MprisService.h"
#include "engine/Transport.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {
const QString kBusyError = QStringLiteral("org.zelbrin.Zelbrin.Error.Busy");
}

MprisRoot::MprisRoot(QObject* object, MprisService& service_)
    : QDBusAbstractAdaptor(object), service(service_) {}

QStringList MprisRoot::SupportedMimeTypes() const {
  return {QStringLiteral("audio/midi"), QStringLiteral("audio/x-midi"), QStringLiteral("audio/x-rmid")};
}

void MprisRoot::Raise() {
  TMainForm* form = service.Form();
  form->show();
  if (form->isMinimized()) form->showNormal();
  form->raise();
  form->activateWindow();
}

void MprisRoot::Quit() {
  // As the menu's "Beenden", which a dialog that is open keeps out of reach.
  if (service.Busy()) {
    service.ReplyError(kBusyError, QStringLiteral("Zelbrin shows a dialog; close it first"));
    return;
  }
  service.Form()->close();
}

MprisPlayer::MprisPlayer(QObject* object, MprisService& service_)
    : QDBusAbstractAdaptor(object), service(service_) {
  // Properties are announced by the service; only Seeked comes from here.
  setAutoRelaySignals(true);
}

bool MprisPlayer::Ready() {
  if (!service.Busy()) return true;
  service.ReplyError(kBusyError,
                     QStringLiteral("Zelbrin shows a dialog or runs a stress test; try again later"));
  return false;
}

QString MprisPlayer::PlaybackStatus() const {
  return service.State().PlaybackStatus;
}

QString MprisPlayer::LoopStatus() const {
  return service.State().LoopStatus;
}

void MprisPlayer::SetLoopStatus(const QString& status) {
  if (status != QStringLiteral("None") && status != QStringLiteral("Track") &&
      status != QStringLiteral("Playlist"))
    return;
  if (service.Busy()) return;
  // One loop button serves the song and the playlist: it repeats the list while the list plays,
  // the song otherwise. The other kind is left alone (a property set cannot answer with an
  // error), so that what is set reads back.
  TMainForm* form = service.Form();
  const bool wanted = status != QStringLiteral("None");
  const QString offered = form->AutoPlay ? QStringLiteral("Playlist") : QStringLiteral("Track");
  if (wanted && status != offered) return;
  if (form->LoopMode != wanted) form->LoopBtnClick();
}

double MprisPlayer::Rate() const {
  return service.State().Rate;
}

void MprisPlayer::SetRate(double rate) {
  // Outside the range the control offers it is refused; within it, to the control's steps.
  if (!(rate >= MinimumRate() && rate <= MaximumRate()) || service.Busy()) return;
  const int step = static_cast<int>(kTempoStepPercent);
  service.Form()->PlayTransport().SetTempo(static_cast<uint32_t>(std::lround(rate * 100 / step) * step));
}

double MprisPlayer::MinimumRate() const {
  return kTempoMinPercent / 100.0;
}

double MprisPlayer::MaximumRate() const {
  return kTempoMaxPercent / 100.0;
}

QVariantMap MprisPlayer::Metadata() const {
  return service.State().Metadata;
}

qlonglong MprisPlayer::Position() const {
  return service.PositionUs();
}

bool MprisPlayer::CanGoNext() const {
  return service.State().CanGoNext;
}

bool MprisPlayer::CanGoPrevious() const {
  return service.State().CanGoPrevious;
}

bool MprisPlayer::CanPlay() const {
  return service.State().CanPlay;
}

bool MprisPlayer::CanPause() const {
  return service.State().CanPause;
}

bool MprisPlayer::CanSeek() const {
  return service.State().CanSeek;
}

qint64 MprisPlayer::LengthUs() const {
  return service.State().Metadata.value(QStringLiteral("mpris:length")).toLongLong();
}

void MprisPlayer::Next() {
  if (!Ready()) return;
  // The load may show a box: the call returns first, the load runs from the event loop.
  QMetaObject::invokeMethod(service.Form(), &TMainForm::PlaylistNext, Qt::QueuedConnection);
}

void MprisPlayer::Previous() {
  if (!Ready()) return;
  QMetaObject::invokeMethod(service.Form(), &TMainForm::PlaylistPrevious, Qt::QueuedConnection);
}

void MprisPlayer::Pause() {
  if (!Ready()) return;
  if (service.State().PlaybackStatus == QStringLiteral("Playing")) PauseOrEnd();
}

void MprisPlayer::PauseOrEnd() {
  Transport& transport = service.Form()->PlayTransport();
  // A song that has played to its end (its tail may still ring) stops, as the window's Stop does.
  if (Playing.load(std::memory_order_acquire))
    transport.Pause();
  else
    transport.Stop();
}

void MprisPlayer::PlayPause() {
  if (!Ready()) return;
  if (service.State().PlaybackStatus == QStringLiteral("Playing"))
    PauseOrEnd();
  else
    Play();
}

void MprisPlayer::Stop() {
  if (!Ready()) return;
  if (service.State().PlaybackStatus == QStringLiteral("Stopped")) return;
  service.Form()->PlayTransport().Stop();
}

void MprisPlayer::Play() {
  if (!Ready()) return;
  if (service.State().PlaybackStatus == QStringLiteral("Playing")) return;
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  Transport& transport = service.Form()->PlayTransport();
  // As the window's Play: a song the reader made up without a file does not start from the top.
  if (song == nullptr || (transport.State() == PlayState::Stopped && song->FileName.empty())) return;
  transport.Play();
}

void MprisPlayer::Seek(qlonglong offset) {
  if (!Ready() || !CanSeek()) return;
  const qint64 target = std::max<qint64>(0, service.PositionUs() + offset);
  // Beyond the end the song is over: as the interface asks, that is the next one, where there is one.
  if (target > LengthUs()) {
    Next();
    return;
  }
  SeekAndPlay(static_cast<uint32_t>(target / 1000));
}

void MprisPlayer::SeekAndPlay(uint32_t ms) {
  Transport& transport = service.Form()->PlayTransport();
  transport.Seek(ms);
  transport.Play();
}

void MprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
  if (!Ready() || !CanSeek()) return;
  // A position meant for another song, or outside this one, is ignored.
  if (trackId != service.TrackId() || position < 0 || position > LengthUs()) return;
  SeekAndPlay(static_cast<uint32_t>(position / 1000));
}

void MprisPlayer::OpenUri(const QString& uri) {
  if (!Ready()) return;
  const QUrl url(uri);
  const QString path = url.toLocalFile();
  const std::string name = LocalFileBytes(url);
  if (!url.isLocalFile() || !IsMidiFileName(name)) {
    service.ReplyError(
        QDBusError::InvalidArgs,
        QStringLiteral("Not a file:// URI of a MIDI file (.mid, .midi, .kar, .rmi, .smf): ") + uri);
    return;
  }
  if (!QFileInfo(QFile::decodeName(QByteArray::fromStdString(name))).isFile()) {
    service.ReplyError(QDBusError::InvalidArgs, QStringLiteral("No such file: ") + path);
    return;
  }
  // As a second start of the program with this file; the load may show a box, so the call
  // returns first.
  QMetaObject::invokeMethod(
      service.Form(), [form = service.Form(), name] { form->UniqueInstance1OtherInstance({name}); },
      Qt::QueuedConnection);
}

}  // namespace zelbrin
