/*
 * A button that shows one half of a two-part picture, and the functions that paint such pictures.
 * Mouse, keyboard and screen reader all end in the same two signals, MouseDown and Clicked. Input
 * never changes the look: only ShowPressed does, so the owner decides how long the button appears
 * pressed.
 */
#include "app/ImageButton.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/AppAccessibility.h"

namespace zelbrin {

ImageButton::ImageButton(QWidget* parent) : QWidget(parent) {
  // The size of one half of the picture from MakeTwoHalfPicture, which is therefore drawn
  // unscaled.
  setFixedSize(90, 34);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  InstallAppAccessibility();
}

// Sends both signals in the order a mouse click does, so listeners to either one also notice keys
// and screen readers.
void ImageButton::Activate() {
  emit MouseDown();
  emit Clicked();
}

void ImageButton::SetPicture(const QPixmap& twoHalves) {
  picture = twoHalves;
  update();
}

void ImageButton::ShowPressed(bool pressed_) {
  pressed = pressed_;
  // Drawn at once: the pressed look is the user's only feedback before playback starts.
  repaint();
}

void ImageButton::paintEvent(QPaintEvent*) {
  if (picture.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const int half = picture.width() / 2;
  // The left half is the normal look, the right half the pressed one: in a picture 180 wide, the
  // pressed source starts at x = 90.
  p.drawPixmap(rect(), picture, QRect(pressed ? half : 0, 0, half, picture.height()));
  if (hasFocus()) {
    // The picture fills the button: the focus ring goes inside it, in the highlight colour that
    // stands out on both halves.
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
  }
}

void ImageButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit MouseDown();
}

// Letting go outside the button sends no Clicked, although MouseDown has already gone out.
void ImageButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit Clicked();
}

void ImageButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // A held key repeats; without this check it would activate the button again and again.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !event->isAutoRepeat()) {
    Activate();
    return;
  }
  QWidget::keyPressEvent(event);
}

namespace {

void DrawFace(QPainter& p, const QRect& r, bool pressed) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, pressed ? QColor(40, 40, 40) : QColor(120, 120, 120));
  g.setColorAt(1, pressed ? QColor(70, 70, 70) : QColor(60, 60, 60));
  p.setPen(QPen(pressed ? QColor(20, 20, 20) : QColor(150, 150, 150), 1));
  p.setBrush(g);
  // The half-pixel inset puts the one-pixel outline on pixel centres and keeps it inside r.
  p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void DrawSymbol(QPainter& p, const QRect& r, ButtonSymbol symbol, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // QRectF gives the true centre, (45, 17) for a 90 x 34 face; the integer QRect would give (44,
  // 16).
  const QPointF c = QRectF(r).center();
  if (symbol == ButtonSymbol::Play) {
    QPainterPath path;
    path.moveTo(c.x() - 7, c.y() - 9);
    path.lineTo(c.x() + 9, c.y());
    path.lineTo(c.x() - 7, c.y() + 9);
    path.closeSubpath();
    p.drawPath(path);
  } else if (symbol == ButtonSymbol::Stop) {
    p.drawRect(QRectF(c.x() - 8, c.y() - 8, 16, 16));
  } else {
    // Two arrows chasing each other round a loop.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(c.x() - 16, c.y() - 8, 32, 16);
    // Angles count in sixteenths of a degree, counterclockwise from three o'clock. The arcs run
    // from 20 to 160 and from 200 to 340 degrees, leaving gaps at both sides for the arrowheads.
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath head;
    // The left head points down and the right one up, so both follow the same counterclockwise
    // turn.
    head.moveTo(c.x() - 20, c.y() - 4);
    head.lineTo(c.x() - 10, c.y() - 4);
    head.lineTo(c.x() - 15, c.y() + 3);
    head.closeSubpath();
    QPainterPath tail;
    tail.moveTo(c.x() + 20, c.y() + 4);
    tail.lineTo(c.x() + 10, c.y() + 4);
    tail.lineTo(c.x() + 15, c.y() - 3);
    tail.closeSubpath();
    p.drawPath(head);
    p.drawPath(tail);
  }
}

}  // namespace

QPixmap MakeTwoHalfPicture(ButtonSymbol symbol) {
  QPixmap pm(180, 34);
  // A new pixmap has undefined content, which would show at the rounded corners.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor lit = symbol == ButtonSymbol::Play ? QColor(60, 230, 60) : QColor(240, 60, 50);
  DrawFace(p, QRect(0, 0, 90, 34), false);
  DrawSymbol(p, QRect(0, 0, 90, 34), symbol, QColor(225, 225, 225));
  DrawFace(p, QRect(90, 0, 90, 34), true);
  // Shifted by one pixel right and down against the face, so that the symbol seems to sink with
  // it.
  DrawSymbol(p, QRect(91, 1, 90, 34), symbol, lit);
  return pm;
}

// Yields a single face for one state, not two halves side by side; the on state borrows the
// pressed face.
QPixmap MakeLoopPicture(bool on) {
  QPixmap pm(90, 34);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  DrawFace(p, QRect(0, 0, 90, 34), on);
  DrawSymbol(p, QRect(0, 0, 90, 34), ButtonSymbol::Loop, on ? QColor(255, 200, 40) : QColor(200, 200, 200));
  return pm;
}

}  // namespace zelbrin
