// The about box and the help window.
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "windows/AboutDialog.h"
#include "windows/helpwin.h"

using namespace zelbrin;

// Stands in for the web browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Opened;
 public slots:
  // The URL handler is registered with the string "Open", so Qt finds this by name: it has to stay
  // a slot taking one QUrl.
  void Open(const QUrl& url) { Opened.push_back(url); }
};

class AboutHelpTest : public QObject {
  Q_OBJECT

 private slots:
  void aboutShowsItsTexts();
  void emptySettingsHideTheirEntries();
  void donationButtonOpensOnlyWebPages();
  void okCloses();
  void helpListsTheOptions();
};

void AboutHelpTest::aboutShowsItsTexts() {
  TAboutForm about("hilfe@example.org", "https://example.org/spenden");
  QCOMPARE(about.windowTitle(), QString("About this Program"));
  QCOMPARE(about.size(), QSize(424, 244));
  QCOMPARE(about.Label7->text(), QString("Software written by"));
  QCOMPARE(about.StaticText2->text(),
           QString("This software is free so please donate to help support the software and site costs."));
  QCOMPARE(about.StaticText3->text(), QString("For support and questions"));
  QCOMPARE(about.StaticText4->text(), QString("please write to hilfe@example.org"));
  QCOMPARE(about.ButtonClose->text(), QString("OK"));
  QCOMPARE(about.LabelLicence->text(), QString("Free software under the GNU GPL, version 3 or later"));
  // The dialog is not shown in this test, so isVisible() would be false for every child.
  // isHidden() tells whether an entry itself was hidden.
  QVERIFY(!about.LabelLicence->isHidden());
  QVERIFY(!about.Image2->pixmap().isNull());
  QVERIFY(!about.BitBtn1->icon().isNull());
  for (QWidget* entry : {static_cast<QWidget*>(about.StaticText2), static_cast<QWidget*>(about.StaticText3),
                         static_cast<QWidget*>(about.StaticText4), static_cast<QWidget*>(about.BitBtn1)})
    QVERIFY(!entry->isHidden());
}

// Covers both arguments empty, then only the page empty, which shows that the support address and
// the donation button are judged separately.
void AboutHelpTest::emptySettingsHideTheirEntries() {
  TAboutForm none("", "");
  QVERIFY(none.StaticText3->isHidden());
  QVERIFY(none.StaticText4->isHidden());
  QVERIFY(none.StaticText2->isHidden());
  QVERIFY(none.BitBtn1->isHidden());
  QVERIFY(!none.Label7->isHidden());
  QVERIFY(!none.ButtonClose->isHidden());

  TAboutForm supportOnly("hilfe@example.org", "");
  QVERIFY(!supportOnly.StaticText4->isHidden());
  QVERIFY(supportOnly.BitBtn1->isHidden());
}

void AboutHelpTest::donationButtonOpensOnlyWebPages() {
  UrlCatcher catcher;
  // Schemes that must be refused get the handler too: a page opened by mistake then lands in the
  // catcher and fails the count, and no real program starts.
  for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
    QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
  const struct {
    const char* page;
    bool opened;
  } cases[] = {
      {"https://example.org/spenden", true}, {"http://example.org/", true},
      {"file:///etc/passwd", false},         {"/usr/bin/xterm", false},
      {"ftp://example.org/x", false},        {"https://", false},
  };
  for (const auto& c : cases) {
    catcher.Opened.clear();
    TAboutForm about("", c.page);
    about.show();
    QTest::mouseClick(about.BitBtn1, Qt::LeftButton);
    QCOMPARE(catcher.Opened.size(), c.opened ? 1 : 0);
    if (c.opened) QCOMPARE(catcher.Opened.front(), QUrl(c.page));
    QVERIFY(about.isVisible());  // the about box stays open
  }
  // The handlers point at the local catcher, so they are taken out before it goes out of scope.
  for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
    QDesktopServices::unsetUrlHandler(scheme);
}

void AboutHelpTest::okCloses() {
  QWidget main;
  main.setGeometry(100, 100, 800, 600);
  main.show();
  TAboutForm about("", "", &main);
  // exec() blocks until the dialog closes, so the click has to be queued beforehand; the zero
  // timer fires once exec() runs its event loop.
  QTimer::singleShot(0, &about, [&about] { QTest::mouseClick(about.ButtonClose, Qt::LeftButton); });
  QCOMPARE(about.exec(), int(QDialog::Accepted));
  QVERIFY(!about.isVisible());
}

void AboutHelpTest::helpListsTheOptions() {
  QWidget main;
  // Created with a parent and not deleted here: main owns the window and destroys it at the end of
  // the test.
  auto* help = new THelpForm(&main);
  QCOMPARE(help->windowTitle(), QString("Help"));
  QCOMPARE(help->size(), QSize(609, 388));
  // Having a parent would normally embed the widget in main; this holds it to being a window of
  // its own.
  QVERIFY(help->isWindow());
  QStringList texts;
  for (const QLabel* label : help->findChildren<QLabel*>()) texts << label->text();
  // The comparison includes the order, which follows the order of the labels among the form's
  // children, so rearranging their creation breaks it. The heading has to come first for the bold
  // check below as well.
  QCOMPARE(texts, QStringList({"1) Command Line Options", "Zelbrin can be started from a batch file. ",
                               "Available options are :",
                               "-f   followed by a Filename (full path required !)", "-h", "-?"}));
  QVERIFY(help->findChildren<QLabel*>().front()->font().bold());
  help->show();
  help->close();
  QVERIFY(!help->isVisible());
  QCOMPARE(main.findChildren<THelpForm*>().size(), 1);  // closing only hides it
}

QTEST_MAIN(AboutHelpTest)
#include "tst_AboutHelp.moc"
