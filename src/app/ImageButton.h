#pragma once
// A picture used as a button: the picture holds two halves side by side, the released look on the
// left and the pressed look on the right, and the button shows one of them stretched to its size.
#include <QPixmap>
#include <QWidget>

namespace zelbrin {

class ImageButton : public QWidget {
  Q_OBJECT
 public:
  explicit ImageButton(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& twoHalves);
  /// Shows the right (pressed) or the left (released) half.
  void ShowPressed(bool pressed);
  bool ShowsPressed() const { return pressed; }
  /// What a click does, for the keyboard and screen readers: MouseDown, then Clicked.
  void Activate();

 signals:
  void MouseDown();
  /// The mouse was released over the button.
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPixmap picture;
  bool pressed = false;
};

enum class ButtonSymbol { Play, Stop, Loop };
/// A 180 x 34 picture: left half released, right half pressed; lit shows the symbol in colour.
QPixmap MakeTwoHalfPicture(ButtonSymbol symbol);
/// A 90 x 34 picture of the loop button, off or on.
QPixmap MakeLoopPicture(bool on);

}  // namespace zelbrin
