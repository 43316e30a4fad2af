// The tempo box keeps a wrong typed tempo for correcting and says that it is wrong.
#include <QLineEdit>
#include <QtTest>

#include "app/TempoBox.h"

using namespace zelbrin;

// Drives the box by keyboard inside a shown window and checks its text, its mark and its value
// separately after each key that matters. Prepare fixes the range 25 to 200 and the value 100 that
// wrong input must leave alone; Type then replaces the number for each case.
class TestTempoBox : public QObject {
  Q_OBJECT

  // Set up as the main window sets it up.
  static void Prepare(TTempoBox& box) {
    box.setRange(25, 200);
    box.setSingleStep(5);
    box.setValue(100);
    box.setSuffix(QStringLiteral(" %"));
    // Without keyboard tracking the spin box does not announce values while digits are still being
    // typed.
    box.setKeyboardTracking(false);
  }
  // QSpinBox::selectAll leaves the suffix out, so Backspace removes only the number and " %" stays
  // behind. That is why the checks use startsWith.
  static void Type(TTempoBox& box, const QString& text) {
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, text);
  }

 private slots:
  void WrongTempoIsKeptAndMarkedUntilEsc_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("too fast") << "300";
    QTest::newRow("too slow") << "10";
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("no number") << "abc";
  }
  void WrongTempoIsKeptAndMarkedUntilEsc() {
    QFETCH(QString, typed);
    QWidget window;
    auto* box = new TTempoBox(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    Prepare(*box);
    // Attached after Prepare, so that setting the value to 100 is not counted; the last check
    // expects no change at all.
    QSignalSpy changes(box, &QSpinBox::valueChanged);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    Type(*box, typed);
    QVERIFY2(box->text().startsWith(typed), qPrintable(box->text()));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(box->ShowsWrongInput());
    QVERIFY(box->text().startsWith(typed));
    QCOMPARE(box->value(), 100);
    // Leaving the box does not put the old tempo back silently either.
    other->setFocus();
    QVERIFY(box->text().startsWith(typed));
    QVERIFY(box->ShowsWrongInput());
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!box->ShowsWrongInput());
    QCOMPARE(box->text(), QString("100 %"));
    QCOMPARE(changes.count(), 0);
  }

  void ValidTempoIsTakenAndClearsTheMark() {
    QWidget window;
    auto* box = new TTempoBox(&window);
    Prepare(*box);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();
    Type(*box, "300");
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(box->ShowsWrongInput());
    Type(*box, "150");
    // The mark goes while typing, before Return has taken the 150.
    QVERIFY(!box->ShowsWrongInput());
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->value(), 150);
    QVERIFY(!box->ShowsWrongInput());
    QTest::keyClick(box, Qt::Key_Up);  // the arrows still step
    QCOMPARE(box->value(), 155);
  }
};

QTEST_MAIN(TestTempoBox)
#include "tst_TempoBox.moc"
