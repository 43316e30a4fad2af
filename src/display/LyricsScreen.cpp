#include "display/LyricsScreen.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "display/DisplayAccessibility.h"

namespace zelbrin {

namespace {

constexpr int kRepaintMs = 20;  // 50 frames a second: a syllable's fill moves smoothly
constexpr int64_t kSeekStepMs = 5000;
constexpr int32_t kOffsetStepMs = 50;
constexpr int32_t kMaxOffsetMs = 5000;
constexpr qint64 kOffsetShownMs = 2000;

const QColor kBackground(0x10, 0x10, 0x18);
const QColor kText(0xf0, 0xf0, 0xf0);
const QColor kSung(0x40, 0xe0, 0x60);
const QColor kPreview(0x90, 0x90, 0xa0);

QFont ScreenFont(int pixelSize) {
  QFont font(QStringLiteral("Sans Serif"));
  font.setBold(true);
  font.setPixelSize(std::max(1, pixelSize));
  return font;
}

// Text measured with the font the screen draws it in.
const TextWidth kScreenWidth = [](const QString& text, int pixelSize) {
  return QFontMetricsF(ScreenFont(pixelSize)).horizontalAdvance(text);
};

// Outlined text: a dark rim keeps it legible on a background picture.
void DrawOutlined(QPainter& painter, const QPainterPath& path, const QColor& fill, int pixelSize) {
  painter.setPen(QPen(QColor(0, 0, 0, 220), std::max(2.0, pixelSize / 14.0), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.fillPath(path, fill);
}

}  // namespace

TLyricsScreen::TLyricsScreen(Transport& transport, std::function<int64_t()> positionMs, QWidget* parent)
    : QWidget(parent, Qt::Window), transport_(transport), positionMs_(std::move(positionMs)) {
  setWindowTitle(QStringLiteral("Karaoke-Vollbild"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::BlankCursor);
  repaint_.setInterval(kRepaintMs);
  connect(&repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  transport_.AddListener(*this);
  if (transport_.State() == PlayState::Playing) repaint_.start();
  InstallDisplayAccessibility();
}

TLyricsScreen::~TLyricsScreen() {
  transport_.RemoveListener(*this);
}

void TLyricsScreen::SetScript(LyricScript script) {
  script_ = std::move(script);
  keptPixelSize_ = 0;
  update();
}

void TLyricsScreen::SetLyricOffsetMs(int32_t ms) {
  offsetMs_ = std::clamp(ms, -kMaxOffsetMs, kMaxOffsetMs);
  update();
}

LyricFrame TLyricsScreen::CurrentFrame() const {
  LyricLayoutOptions options;
  options.pixelSize = keptPixelSize_;
  if (script_.titleCard.isEmpty()) return {};
  return LayOutLyrics(script_, positionMs_() + offsetMs_, size(), kScreenWidth, options);
}

QStringList TLyricsScreen::TextLines() const {
  QStringList shown;
  for (const LaidOutLine& line : CurrentFrame().lines) shown << line.text;
  return shown;
}

void TLyricsScreen::PlayStateChanged(PlayState state) {
  if (state == PlayState::Playing)
    repaint_.start();
  else
    repaint_.stop();
  update();
}

void TLyricsScreen::PositionMoved(uint32_t /*ms*/) {
  update();
}

void TLyricsScreen::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
  painter.setRenderHint(QPainter::Antialiasing);
  const LyricFrame frame = CurrentFrame();
  // The lines keep the size the song's first frame chose, so they never jump.
  if (!frame.titleCard && frame.pixelSize > 0) keptPixelSize_ = frame.pixelSize;
  const QFont font = ScreenFont(frame.pixelSize);
  const QFontMetricsF metrics(font);
  for (const LaidOutLine& line : frame.lines) {
    QPainterPath path;
    const double baseline = line.top + (frame.lineHeight + metrics.ascent() - metrics.descent()) / 2;
    path.addText(line.x, baseline, font, line.text);
    if (line.preview) {
      DrawOutlined(painter, path, kPreview, frame.pixelSize);
      continue;
    }
    DrawOutlined(painter, path, kText, frame.pixelSize);
    if (line.sungWidth > 0) {
      painter.save();
      painter.setClipRect(QRectF(line.x, line.top, line.sungWidth, frame.lineHeight));
      painter.fillPath(path, kSung);
      painter.restore();
    }
  }
  // Screen readers learn of each new line once, not at each of the fifty frames a second.
  if (QAccessible::isActive()) {
    QStringList now;
    for (const LaidOutLine& line : frame.lines) now << line.text;
    if (now != toldLines_) {
      QAccessibleTextUpdateEvent told(this, 0, toldLines_.join(u'\n'), now.join(u'\n'));
      toldLines_ = now;
      QAccessible::updateAccessibility(&told);
    }
  }
  if (frame.countInDots > 0 && !frame.lines.empty()) {
    const LaidOutLine& next = frame.lines.front();
    const double r = std::max(4, frame.pixelSize / 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSung);
    for (int i = 0; i < frame.countInDots; ++i)
      painter.drawEllipse(QPointF(next.x + r + i * 3 * r, next.top - 2 * r), r, r);
  }
  if (offsetShown_.isValid() && offsetShown_.elapsed() < kOffsetShownMs) {
    painter.setFont(ScreenFont(std::max(16, height() / 30)));
    painter.setPen(kText);
    painter.drawText(rect().adjusted(0, 0, -20, -20), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("Lyrics-Versatz: %1 ms").arg(offsetMs_));
  }
}

void TLyricsScreen::SeekBy(int64_t deltaMs) {
  const int64_t to = std::max<int64_t>(0, positionMs_() + deltaMs);
  if (transport_.State() == PlayState::Playing)
    transport_.PlayFrom(static_cast<uint32_t>(to));
  else
    transport_.Seek(static_cast<uint32_t>(to));
}

void TLyricsScreen::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F11:
      emit CloseRequested();
      return;
    case Qt::Key_Space:
      if (transport_.State() == PlayState::Playing)
        transport_.Pause();
      else
        transport_.Play();
      return;
    case Qt::Key_Left:
      SeekBy(-kSeekStepMs);
      return;
    case Qt::Key_Right:
      SeekBy(kSeekStepMs);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      emit TransposeRequested(event->key() == Qt::Key_PageUp ? 1 : -1);
      return;
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
      SetLyricOffsetMs(offsetMs_ + (event->key() == Qt::Key_Plus ? kOffsetStepMs : -kOffsetStepMs));
      offsetShown_.start();
      // The note goes away by itself once its time is up, also while paused.
      QTimer::singleShot(kOffsetShownMs + 50, this, qOverload<>(&QWidget::update));
      emit LyricOffsetChanged(offsetMs_);
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace zelbrin
