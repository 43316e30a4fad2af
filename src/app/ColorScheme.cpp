#include "app/ColorScheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QStyleFactory>

namespace zelbrin {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kPortalSettings = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
// The portal's values: 0 no preference, 1 prefers dark, 2 prefers light.
constexpr uint kPrefersDark = 1;

// The portal wraps the value in one variant, older versions in two.
uint Unwrapped(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
    value = value.value<QDBusVariant>().variant();
  return value.toUInt();
}

}  // namespace

// Receives the portal's change notices: the D-Bus connection needs a slot to call.
class ColorSchemeFollower : public QObject {
  Q_OBJECT
 public:
  explicit ColorSchemeFollower(QApplication& app) : QObject(&app), app_(app), own_(app.palette()) {}

  void Apply(bool dark) {
    // A platform theme that gave a dark palette of its own knows the desktop better.
    if (dark == IsDarkPalette(app_.palette())) return;
    if (dark) {
      own_ = app_.palette();
      // The dark palette is made for this style; other styles draw parts in fixed light colours.
      if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app_.setStyle(fusion);
      app_.setPalette(DarkPalette());
    } else {
      app_.setPalette(own_);
    }
  }

 public slots:
  void SettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    if (args.size() == 3 && args[0].toString() == QLatin1String(kAppearance) &&
        args[1].toString() == QLatin1String(kColorSchemeKey))
      Apply(Unwrapped(args[2]) == kPrefersDark);
  }

 private:
  QApplication& app_;
  QPalette own_;
};

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QPalette DarkPalette() {
  QPalette p;
  const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), disabled(127, 127, 127);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
  p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, disabled);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, window);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, QColor(255, 80, 80));
  p.setColor(QPalette::Light, QColor(75, 75, 75));
  p.setColor(QPalette::Midlight, QColor(64, 64, 64));
  p.setColor(QPalette::Mid, QColor(40, 40, 40));
  p.setColor(QPalette::Dark, QColor(25, 25, 25));
  p.setColor(QPalette::Shadow, QColor(10, 10, 10));
  p.setColor(QPalette::Highlight, QColor(42, 130, 218));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // Links lighter than on a light palette, so that they read on the dark window.
  p.setColor(QPalette::Link, QColor(110, 170, 255));
  p.setColor(QPalette::LinkVisited, QColor(180, 140, 255));
  for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, disabled);
  p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabled);
  p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
  return p;
}

void FollowColorScheme(QApplication& app) {
  auto* follower = new ColorSchemeFollower(app);
  const QByteArray chosen = qgetenv("ZELBRIN_COLOR_SCHEME").trimmed().toLower();
  if (chosen == "dark" || chosen == "light") {
    follower->Apply(chosen == "dark");
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalSettings),
              QStringLiteral("SettingChanged"), follower, SLOT(SettingChanged(QDBusMessage)));
  QDBusMessage read =
      QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                     QLatin1String(kPortalSettings), QStringLiteral("Read"));
  read << QLatin1String(kAppearance) << QLatin1String(kColorSchemeKey);
  // Asked without waiting: a slow or missing portal must not hold up the window.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read), follower);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, follower,
                   [follower](QDBusPendingCallWatcher* w) {
                     const QDBusPendingReply<QVariant> reply = *w;
                     if (!reply.isError()) follower->Apply(Unwrapped(reply.value()) == kPrefersDark);
                     w->deleteLater();
                   });
}

}  // namespace zelbrin

#include "ColorScheme.moc"
