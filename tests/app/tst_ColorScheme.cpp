// Light and dark palettes: the windows follow a change of the desktop's palette, and nothing
// becomes harder to read on a dark one than it is on a light one.
#include <QAbstractItemView>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>

#include "AppTestSupport.h"
#include "app/ColorScheme.h"
#include "app/Main.h"
#include "app/PlaylistWin.h"
#include "display/KaraokePanel.h"
#include "display/SizeablePanel.h"
#include "display/TrackInfoPanel.h"
#include "display/TrackManagerPanel.h"
#include "song/Messages.h"
#include "windows/EventWin.h"
#include "windows/TextWindow.h"

using namespace zelbrin;
using test::SmfBuilder;
using test::TrackBuilder;

namespace {

double Luminance(const QColor& c) {
  const auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What lies behind w: the nearest widget that fills its background.
QColor BackgroundOf(const QWidget* w) {
  for (; w != nullptr; w = w->parentWidget()) {
    if (const auto* panel = qobject_cast<const TSizeablePanel*>(w); panel && panel->Color().isValid())
      return panel->Color();
    if (w->autoFillBackground() || w->isWindow()) return w->palette().color(w->backgroundRole());
  }
  return Qt::magenta;
}

// The most contrasting pixel against the picture's most frequent colour, inside inner.
double DrawnContrast(QWidget* w, const QRect& inner) {
  const QImage image = w->grab().toImage();
  std::map<QRgb, int> counts;
  for (int y = inner.top(); y <= inner.bottom(); ++y)
    for (int x = inner.left(); x <= inner.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) most = n, background = colour;
  double best = 1;
  for (const auto& entry : counts) best = std::max(best, Contrast(QColor(entry.first), QColor(background)));
  return best;
}

// How well each text of the windows reads, keyed by what it is.
std::map<QString, double> Legibility(TMainForm& form) {
  std::map<QString, double> said;
  QList<QWidget*> windows{&form};
  if (form.PlaylistForm) windows << form.PlaylistForm;
  if (form.EventForm) windows << form.EventForm;
  if (form.TextListsForm) windows << form.TextListsForm;
  for (QWidget* window : windows) {
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      said["label " + label->text()] =
          Contrast(label->palette().color(label->foregroundRole()), BackgroundOf(label));
    }
    for (QAbstractItemView* grid : window->findChildren<QAbstractItemView*>())
      if (grid->isVisible())
        said["grid " + grid->accessibleName()] =
            Contrast(grid->palette().color(QPalette::Text), grid->palette().color(QPalette::Base));
  }
  said["status bar"] = Contrast(form.StatusPanels[3]->palette().color(QPalette::WindowText),
                                BackgroundOf(form.StatusPanels[3]));
  said["information page"] = DrawnContrast(form.KaraokeView, form.KaraokeView->rect().adjusted(4, 4, -4, -4));
  TMyPanelAsButton* solo = form.TrackView->InfoPanels[0]->SoloButton;
  said["solo caption"] = DrawnContrast(solo, solo->rect().adjusted(2, 2, -2, -2));
  return said;
}

// The desktop portal's settings, as far as the colour scheme goes; it answers as the portal's
// first version does, with the value wrapped twice.
class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  uint scheme = 1;

 public slots:
  QDBusVariant Read(const QString& group, const QString& key) {
    const uint value = group == "org.freedesktop.appearance" && key == "color-scheme" ? scheme : 0;
    return QDBusVariant(QVariant::fromValue(QDBusVariant(value)));
  }

 signals:
  void SettingChanged(const QString& group, const QString& key, const QDBusVariant& value);
};

}  // namespace

class TestColorScheme : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir;
  test::MainFormFixture window;
  QPalette light;

 private slots:
  void initTestCase() { light = QApplication::palette(); }
  void init() {
    dir = std::make_unique<QTemporaryDir>();
    SetMessageHook([](const std::string&) {});
  }
  void cleanup() {
    window.Close();
    QApplication::setPalette(light);
    SetMessageHook(nullptr);
  }

  void PaletteIsToldDarkOrLight() {
    QVERIFY(!IsDarkPalette(light));
    QVERIFY(IsDarkPalette(DarkPalette()));
    // The dark palette is legible in itself: text, buttons, links and highlights.
    const QPalette dark = DarkPalette();
    QVERIFY(Contrast(dark.color(QPalette::WindowText), dark.color(QPalette::Window)) >= 7);
    QVERIFY(Contrast(dark.color(QPalette::Text), dark.color(QPalette::Base)) >= 7);
    QVERIFY(Contrast(dark.color(QPalette::ButtonText), dark.color(QPalette::Button)) >= 7);
    QVERIFY(Contrast(dark.color(QPalette::Link), dark.color(QPalette::Window)) >= 4.5);
    QVERIFY(Contrast(dark.color(QPalette::HighlightedText), dark.color(QPalette::Highlight)) >= 3);
  }

  void ChosenSchemeIsTaken() {
    qputenv("ZELBRIN_COLOR_SCHEME", "dark");
    FollowColorScheme(*qApp);
    QVERIFY(IsDarkPalette(QApplication::palette()));
    QApplication::setPalette(light);
    qputenv("ZELBRIN_COLOR_SCHEME", "light");
    FollowColorScheme(*qApp);
    QVERIFY(!IsDarkPalette(QApplication::palette()));
    qunsetenv("ZELBRIN_COLOR_SCHEME");
  }

  void DesktopPortalIsFollowed() {
    if (!QDBusConnection::sessionBus().isConnected())
      QSKIP("no session bus: run under dbus-run-session (ctest does)");
    // A connection of its own, as the portal is another program on the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal");
    FakePortal portal;
    QVERIFY(bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    QVERIFY(bus.registerService("org.freedesktop.portal.Desktop"));
    FollowColorScheme(*qApp);
    QTRY_VERIFY(IsDarkPalette(QApplication::palette()));
    // The user turns the desktop light again, and dark once more: the window follows each time.
    emit portal.SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(2u));
    QTRY_VERIFY(!IsDarkPalette(QApplication::palette()));
    QCOMPARE(QApplication::palette().color(QPalette::Window), light.color(QPalette::Window));
    emit portal.SettingChanged("org.freedesktop.appearance", "color-scheme", QDBusVariant(1u));
    QTRY_VERIFY(IsDarkPalette(QApplication::palette()));
    // Another setting changing is not a change of scheme.
    emit portal.SettingChanged("org.freedesktop.appearance", "accent-color", QDBusVariant(2u));
    QTest::qWait(100);
    QVERIFY(IsDarkPalette(QApplication::palette()));
    bus.unregisterService("org.freedesktop.portal.Desktop");
    bus.unregisterObject("/org/freedesktop/portal/desktop");
    QDBusConnection::disconnectFromBus("portal");
  }

  // The windows as they are on a light desktop, then after it turns dark: every text reads at
  // least as well as on the light one, or well (3:1, what large text needs).
  void NothingReadsWorseOnADarkPalette() {
    QVERIFY(window.Open(dir->filePath("Zelbrin.ini")));
    TrackBuilder t;
    // With lyrics, so that the information page has its room while the song does not play.
    t.Tempo(0, 500000).TrackName(0, "Melodie").Lyric(0, "La").NoteOn(0, 0, 60, 90).NoteOff(480, 0, 60);
    t.EndOfTrack();
    const std::string song =
        test::WriteSongFile(dir->filePath("lied.mid").toStdString(), SmfBuilder(1, 480).AddTrack(t).Build());
    TMainForm& form = *window.form;
    QCOMPARE(form.LoadFile(song), 0);
    form.StopBtnClick();
    form.StopBtnClick();
    form.Playlist.SetEntries({song});
    form.OpenPlaylistClick();
    form.OpenEventListClick();
    form.OpenLyricListClick();
    QVERIFY(form.PlaylistForm && form.EventForm && form.TextListsForm);
    QTRY_VERIFY(form.KaraokeView->height() > 100);

    const std::map<QString, double> onLight = Legibility(form);
    QApplication::setPalette(DarkPalette());
    // The widgets hear of the new palette through the event loop.
    QCoreApplication::processEvents();
    QVERIFY(IsDarkPalette(form.StatusPanels[3]->palette()));
    const std::map<QString, double> onDark = Legibility(form);
    QStringList worse;
    for (const auto& [what, ratio] : onDark) {
      const double before = onLight.count(what) ? onLight.at(what) : 21;
      if (ratio < std::min(3.0, before) - 0.01)
        worse
            << QString("%1: %2 on dark, %3 on light").arg(what).arg(ratio, 0, 'f', 2).arg(before, 0, 'f', 2);
    }
    QVERIFY2(worse.isEmpty(), qPrintable(worse.join("; ")));
    // The information page lies on the desktop's own window colour, not on the grey around it.
    QVERIFY(onLight.at("information page") >= 7);
    QVERIFY(onDark.at("information page") >= 7);
    // The window and the status bar took the dark palette: they follow the desktop.
    QVERIFY(IsDarkPalette(form.StatusBar->palette()));
    QCOMPARE(form.StatusBar->palette().color(QPalette::Button), DarkPalette().color(QPalette::Button));
  }
};

QTEST_MAIN(TestColorScheme)
#include "tst_ColorScheme.moc"
