#include "app/MprisService.h"

#include <QApplication>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include "app/Main.h"
#include "app/MprisAdaptors.h"
#include "song/LoadLog.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"
#include "song/TextEncoding.h"

namespace zelbrin {

namespace {

// A text of the song, in the song's code page as the window reads it.
QString FromFile(const TSMF& song, const std::string& text) {
  return QString::fromStdString(SongText(song, text)).trimmed();
}

// The marker of a song without a track, as the interface defines it.
const QDBusObjectPath kNoTrack(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));

}  // namespace

QString MprisTitle(const QString& karaokeTitleTags, const QString& firstTrackName, const QString& fileName) {
  // The title tags are kept as read, "@T" in front of each line, joined by " - ".
  QStringList lines = karaokeTitleTags.split(QStringLiteral(" - @T"));
  if (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("@T"))) lines.first().remove(0, 2);
  QStringList kept;
  for (const QString& line : lines)
    if (!line.trimmed().isEmpty()) kept.append(line.trimmed());
  if (!kept.isEmpty()) return kept.join(QStringLiteral(" - "));
  if (!firstTrackName.trimmed().isEmpty()) return firstTrackName.trimmed();
  return QFileInfo(fileName).fileName();
}

MprisService::MprisService(TMainForm* form_, QDBusConnection bus_)
    : QObject(form_), form(form_), bus(std::move(bus_)), trackId(kNoTrack) {
  if (!bus.isConnected()) return;
  root = new MprisRoot(this, *this);
  player = new MprisPlayer(this, *this);
  if (!bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) return;
  // A second player window of the same user cannot exist (single instance); a name held by
  // someone else leaves this one off the bus rather than taking it over.
  if (!bus.registerService(QString::fromLatin1(kServiceName))) {
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    return;
  }
  registered = true;
  announced = State();
  connect(form, &TMainForm::TransportChanged, this, &MprisService::ScheduleCheck);
  connect(form, &TMainForm::PositionJumped, this, [this](qint64 t) { emit player->Seeked(t * 1000); });
}

MprisService::~MprisService() {
  if (!registered) return;
  bus.unregisterService(QString::fromLatin1(kServiceName));
  bus.unregisterObject(QString::fromLatin1(kObjectPath));
}

bool MprisService::Busy() const {
  return QApplication::activeModalWidget() != nullptr || StressTestRunning;
}

void MprisService::ReplyError(const QString& name, const QString& text) const {
  if (calledFromDBus()) sendErrorReply(name, text);
}

void MprisService::ReplyError(QDBusError::ErrorType type, const QString& text) const {
  if (calledFromDBus()) sendErrorReply(type, text);
}

void MprisService::UpdateTrackId() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) {
    trackKey.clear();
    trackId = kNoTrack;
    return;
  }
  const QString key = QString::fromStdString(song->FileName) + u'\n' + QString::number(song->FileLength) +
                      u'\n' + QString::number(song->TotalTime);
  if (key == trackKey) return;
  // A new id for every other song: a SetPosition meant for the song before is ignored.
  trackKey = key;
  trackId = QDBusObjectPath(QStringLiteral("/org/zelbrin/Zelbrin/Track/%1").arg(++trackNumber));
}

qint64 MprisService::PositionUs() const {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || form->PlayTransport().State() == PlayState::Stopped) return 0;
  const int64_t elapsed = std::clamp<int64_t>(Elapsed.load(std::memory_order_acquire), 0, song->TotalTime);
  return elapsed * 1000;
}

MprisState MprisService::State() {
  MprisState s;
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  switch (form->PlayTransport().State()) {
    case PlayState::Playing:
      s.PlaybackStatus = QStringLiteral("Playing");
      break;
    case PlayState::Paused:
      s.PlaybackStatus = QStringLiteral("Paused");
      break;
    case PlayState::Stopped:
      s.PlaybackStatus = QStringLiteral("Stopped");
      break;
  }
  // No song: nothing plays whatever the transport says.
  if (song == nullptr) s.PlaybackStatus = QStringLiteral("Stopped");
  s.LoopStatus = !form->LoopMode  ? QStringLiteral("None")
                 : form->AutoPlay ? QStringLiteral("Playlist")
                                  : QStringLiteral("Track");
  s.Rate = TempoPercent.load(std::memory_order_acquire) / 100.0;
  UpdateTrackId();
  s.Metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId));
  if (song != nullptr) {
    const QString file = QString::fromStdString(song->FileName);
    s.Metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(song->TotalTime) * 1000);
    // A format-0 song's track 1 carries a name of the reader's; the file's own is kept aside.
    QString firstTrack;
    if (song->MIDIfileFormat == 0)
      firstTrack =
          song->Format0TrackNames.empty() ? QString() : FromFile(*song, song->Format0TrackNames.front());
    else if (song->NumTracks >= 1)
      firstTrack = FromFile(*song, song->Tracks[1].TrackName);
    s.Metadata.insert(QStringLiteral("xesam:title"),
                      MprisTitle(FromFile(*song, song->MyTextList.KaraokeTags.TTag), firstTrack, file));
    s.Metadata.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded));
  }
  s.CanPlay = s.CanPause = s.CanSeek = song != nullptr;
  s.CanGoNext = form->CanPlaylistNext();
  s.CanGoPrevious = form->CanPlaylistPrevious();
  return s;
}

void MprisService::ScheduleCheck() {
  if (checkPending) return;
  checkPending = true;
  // The window announces a change in the middle of its handler (the transport state is set after
  // the buttons): the comparison waits until the handler is through.
  QMetaObject::invokeMethod(this, &MprisService::Check, Qt::QueuedConnection);
}

void MprisService::Check() {
  checkPending = false;
  const MprisState now = State();
  QVariantMap changed;
  auto compare = [&changed](const char* name, const QVariant& before, const QVariant& after) {
    if (before != after) changed.insert(QString::fromLatin1(name), after);
  };
  compare("PlaybackStatus", announced.PlaybackStatus, now.PlaybackStatus);
  compare("LoopStatus", announced.LoopStatus, now.LoopStatus);
  compare("Rate", announced.Rate, now.Rate);
  compare("CanPlay", announced.CanPlay, now.CanPlay);
  compare("CanPause", announced.CanPause, now.CanPause);
  compare("CanSeek", announced.CanSeek, now.CanSeek);
  compare("CanGoNext", announced.CanGoNext, now.CanGoNext);
  compare("CanGoPrevious", announced.CanGoPrevious, now.CanGoPrevious);
  if (announced.Metadata != now.Metadata) changed.insert(QStringLiteral("Metadata"), now.Metadata);
  announced = now;
  if (changed.isEmpty()) return;
  QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                   QStringLiteral("org.freedesktop.DBus.Properties"),
                                                   QStringLiteral("PropertiesChanged"));
  signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
  bus.send(signal);
}

}  // namespace zelbrin
