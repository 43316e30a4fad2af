/*
 * Gives screen readers an interface to two widgets that draw themselves. Qt asks Factory by class
 * name, and it wraps an ImageButton as a button and a LoopMarksBar as a slider that counts in
 * seconds. The wrappers keep no state of their own: they read the widget when asked and act
 * through it, by Activate or by emitting SeekRequested.
 */
#include "app/AppAccessibility.h"

#include <QAccessibleWidget>

#include "app/ImageButton.h"
#include "app/LoopMarksBar.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

class AccessibleImageButton : public QAccessibleWidget {
 public:
  explicit AccessibleImageButton(ImageButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    // The pressed half stays shown while the button's state holds (playing, stopped).
    s.pressed = static_cast<const ImageButton*>(object())->ShowsPressed();
    return s;
  }

  QStringList actionNames() const override {
    return QStringList(pressAction()) + QAccessibleWidget::actionNames();
  }

  // A press takes the same path as a key press, so listeners get MouseDown and then Clicked. On a
  // disabled button the action goes to the base class and Activate is not called.
  void doAction(const QString& action) override {
    auto* button = static_cast<ImageButton*>(object());
    if (action == pressAction() && button->isEnabled())
      button->Activate();
    else
      QAccessibleWidget::doAction(action);
  }
};

class AccessibleSongPosition : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit AccessibleSongPosition(LoopMarksBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}

  // Qt finds the value interface through this call. The cast matters: with two base classes, the
  // value part lies at another address than this.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    const auto time = [](int64_t ms) { return QString::fromStdString(FormatMinSec(ms / 1000)); };
    QString said = LoopMarksBar::tr("%1 von %2").arg(time(PositionMs()), time(LengthMs()));
    // The marks are drawn on the bar: they are said with it.
    if (Bar()->MarkA() >= 0) said += LoopMarksBar::tr(", A bei %1").arg(time(Bar()->MarkA()));
    // A negative mark is unset, while 0 is a real mark at the start of the song.
    if (Bar()->MarkB() >= 0) said += LoopMarksBar::tr(", B bei %1").arg(time(Bar()->MarkB()));
    return said;
  }

  // Whole seconds: what the status bar shows, and fine enough to find a place again.
  QVariant currentValue() const override { return static_cast<int>(PositionMs() / 1000); }
  // Takes seconds and asks for a seek in milliseconds, held inside the song: in a song of 200000
  // ms, 250 becomes 250000 and is cut to 200000, and -5 becomes 0. Without a length there is
  // nowhere to seek.
  void setCurrentValue(const QVariant& value) override {
    if (LengthMs() == 0) return;
    const int64_t ms = static_cast<int64_t>(value.toDouble() * 1000);
    emit Bar()->SeekRequested(static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, LengthMs())));
  }
  QVariant maximumValue() const override { return static_cast<int>(LengthMs() / 1000); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  LoopMarksBar* Bar() const { return static_cast<LoopMarksBar*>(object()); }
  // PositionMs and LengthMs on the bar are callbacks that may be unset; they then count as 0.
  int64_t PositionMs() const { return Bar()->PositionMs ? Bar()->PositionMs() : 0; }
  int64_t LengthMs() const { return Bar()->LengthMs ? Bar()->LengthMs() : 0; }
};

// The class name match is what makes the static_cast valid. A null return lets Qt go on looking
// for another interface.
QAccessibleInterface* Factory(const QString& key, QObject* object) {
  if (key == QLatin1String(ImageButton::staticMetaObject.className()))
    return new AccessibleImageButton(static_cast<ImageButton*>(object));
  if (key == QLatin1String(LoopMarksBar::staticMetaObject.className()))
    return new AccessibleSongPosition(static_cast<LoopMarksBar*>(object));
  return nullptr;
}

}  // namespace

void InstallAppAccessibility() {
  // The static's initializer runs on the first call only; the comma gives the void call a value to
  // store.
  static const bool installed = (QAccessible::installFactory(&Factory), true);
  (void)installed;
}

}  // namespace zelbrin
