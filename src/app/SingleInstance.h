#pragma once
// One running player per user: a lock file names the running instance, a local socket carries a
// later start's arguments to it. A lock or socket left behind by a crashed instance is taken over.
#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

namespace zelbrin {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  /// key names the instance ("ZelbrinMutex" in the program); folder holds the lock file (empty:
  /// the user's runtime folder).
  explicit SingleInstance(const QString& key = QStringLiteral("ZelbrinMutex"), const QString& folder = {},
                          QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Role { First, HandedOver, Alone };
  /// First: no other instance runs; this one now listens. HandedOver: another instance runs and
  /// has received arguments (without the program path); end this process. Alone: another
  /// instance holds the lock but does not answer; run without the service rather than not at all.
  /// The arguments are bytes, as the command line gave them (file names need not be UTF-8).
  Role Start(const QList<QByteArray>& arguments, int answerTimeoutMs = 3000);

 signals:
  /// A later start's arguments, on the thread that owns this object.
  void OtherInstance(const QList<QByteArray>& arguments);

 private:
  void OnConnection();
  QString ServerName() const;

  QString key;
  QString folder;
  std::unique_ptr<QLockFile> lock;
  QLocalServer server;
};

}  // namespace zelbrin
