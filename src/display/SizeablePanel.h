#pragma once
// The plain panel that the track view and the karaoke panel are built from, and a panel that
// acts as a two-state toggle button.
#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>

class QPainter;

namespace zelbrin {

/// A panel with a raised one-pixel bevel and a background colour of its own. Subclasses draw
/// their content in Paint, after the background and the bevel.
class TSizeablePanel : public QFrame {
  Q_OBJECT
 public:
  explicit TSizeablePanel(QWidget* parent = nullptr);

  /// Background colour; an invalid colour shows the toolkit's default background.
  QColor Color() const { return color_; }
  void SetColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  /// The panel's own content; the default draws nothing.
  virtual void Paint(QPainter& painter);
  /// Sets the colour without asking for a repaint (for use while painting).
  void StoreColor(const QColor& color) { color_ = color; }

 private:
  QColor color_;
};

/// A panel that toggles between pressed (Down) and released on a click.
class TMyPanelAsButton : public TSizeablePanel {
  Q_OBJECT
 public:
  explicit TMyPanelAsButton(QWidget* parent = nullptr);

  bool Down = false;
  QColor DownColor{255, 255, 0};
  QColor UpColor{192, 192, 192};
  QString Caption;
  /// Click handler; Toggle at creation. A replacement calls Toggle itself.
  std::function<void()> OnClick;

  /// Down := not Down, then repaint.
  void Toggle();
  /// What a mouse click does.
  void Click();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void Paint(QPainter& painter) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool pressed_ = false;
};

}  // namespace zelbrin
