#pragma once
// The player on the session bus as org.mpris.MediaPlayer2.zelbrin, so that media keys, the
// desktop's player controls, phones and playerctl can drive it. Every call runs the code of the
// window's own button or menu item; without a session bus nothing is registered.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

namespace zelbrin {

class TMainForm;
class MprisRoot;
class MprisPlayer;

/// What the Player interface shows; compared after each change to announce what differs.
struct MprisState {
  QString PlaybackStatus;
  QString LoopStatus;
  double Rate = 1.0;
  QVariantMap Metadata;
  bool CanPlay = false;
  bool CanPause = false;
  bool CanSeek = false;
  bool CanGoNext = false;
  bool CanGoPrevious = false;
};

// The calls arrive here (the adaptors belong to this object): it answers them with errors.
class MprisService : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.zelbrin";
  static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

  /// Registers on bus (the session bus by default) as a child of form, whose life it shares.
  explicit MprisService(TMainForm* form, QDBusConnection bus = QDBusConnection::sessionBus());
  ~MprisService() override;

  /// True when the name and the object are on the bus.
  bool Registered() const { return registered; }

  MprisState State();
  qint64 PositionUs() const;
  /// True while a dialog or a stress run has the window: its buttons cannot be pressed then.
  bool Busy() const;
  TMainForm* Form() const { return form; }
  /// Answers the call being handled with an error; nothing when the call came from elsewhere.
  void ReplyError(const QString& name, const QString& text) const;
  void ReplyError(QDBusError::ErrorType type, const QString& text) const;
  QDBusObjectPath TrackId() const { return trackId; }

 private:
  /// Runs the comparison once the change that asked for it has finished.
  void ScheduleCheck();
  void Check();
  void UpdateTrackId();

  TMainForm* form;
  QDBusConnection bus;
  MprisRoot* root = nullptr;
  MprisPlayer* player = nullptr;
  bool registered = false;
  bool checkPending = false;
  MprisState announced;
  QString trackKey;  // file name, size and length of the song that trackId names
  QDBusObjectPath trackId;
  quint32 trackNumber = 0;
};

/// The title shown by the desktop: the karaoke title without its tags, else the first track's
/// name, else the file name.
QString MprisTitle(const QString& karaokeTitleTags, const QString& firstTrackName, const QString& fileName);

}  // namespace zelbrin
