/*
 * Draws the song's lyrics full screen and turns key presses into transport calls or signals. A
 * frame is not stored: CurrentFrame works it out anew from the script, the song position plus the
 * lyric offset and the window size, and both paintEvent and TextLines read it. While the transport
 * plays, a timer asks for repaints; otherwise each change asks for one itself. The font size is
 * the one layout result carried from frame to frame, so whatever alters the text's widths has to
 * reset it.
 */
#include "display/LyricsScreen.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "display/DisplayAccessibility.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

constexpr int kRepaintMs = 20;  // 50 frames a second: a syllable's fill moves smoothly
constexpr int64_t kSeekStepMs = 5000;
constexpr int32_t kOffsetStepMs = 50;
constexpr int32_t kMaxOffsetMs = 5000;
constexpr qint64 kNoteShownMs = 2000;

// Measuring and painting both get their font here, so the sung width matches the drawn glyphs. Qt
// refuses a pixel size below 1, and an empty frame carries 0, hence the floor.
QFont ScreenFont(const LyricsScreenLook& look, int pixelSize) {
  QFont font(look.fontFamily);
  font.setBold(look.bold);
  font.setPixelSize(std::max(1, pixelSize));
  return font;
}

// Outlined text: a dark rim keeps it legible on a background picture.
void DrawOutlined(QPainter& painter, const QPainterPath& path, const QColor& fill, int pixelSize) {
  // The pen is centred on the outline and the fill then covers its inner half: at 70 pixels the
  // pen is 5 wide and 2.5 of it stay visible as the rim.
  painter.setPen(QPen(QColor(0, 0, 0, 220), std::max(2.0, pixelSize / 14.0), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
  painter.fillPath(path, fill);
}

}  // namespace

TLyricsScreen::TLyricsScreen(Transport& transport, std::function<int64_t()> positionMs, QWidget* parent)
    : QWidget(parent, Qt::Window), transport_(transport), positionMs_(std::move(positionMs)) {
  setWindowTitle(tr("Karaoke-Vollbild"));
  // Qt no longer clears the window before a paint, so PaintBackground has to cover all of it
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::BlankCursor);
  repaint_.setInterval(kRepaintMs);
  connect(&repaint_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  transport_.AddListener(*this);
  // The listener hears only of later changes; a screen opened in mid-song has to start its timer
  // here.
  if (transport_.State() == PlayState::Playing) repaint_.start();
  InstallDisplayAccessibility();
}

TLyricsScreen::~TLyricsScreen() {
  // The transport holds a reference to this object, so it must outlive the screen and be told
  // before the screen goes.
  transport_.RemoveListener(*this);
}

void TLyricsScreen::SetScript(LyricScript script) {
  script_ = std::move(script);
  // 0 makes the next lyric frame fit its size to the new song's widest line.
  keptPixelSize_ = 0;
  update();
}

void TLyricsScreen::SetLyricOffsetMs(int32_t ms) {
  offsetMs_ = std::clamp(ms, -kMaxOffsetMs, kMaxOffsetMs);
  update();
}

void TLyricsScreen::SetLook(const LyricsScreenLook& look) {
  // Compared before look_ is overwritten. Colours and picture do not change text widths, so they
  // leave the size alone.
  if (look.fontFamily != look_.fontFamily || look.bold != look_.bold) keptPixelSize_ = 0;
  look_ = look;
  picture_ = QImage();
  // PaintBackground compares only sizes, so without this a new picture would leave the old one
  // showing.
  scaledPicture_ = QPixmap();
  // A picture that cannot be read leaves the plain background; the dialog said why.
  if (!look_.picture.isEmpty()) picture_.load(look_.picture);
  update();
}

LyricFrame TLyricsScreen::CurrentFrame() const {
  LyricLayoutOptions options;
  options.pixelSize = keptPixelSize_;
  if (script_.titleCard.isEmpty()) return {};
  // Text measured with the font the screen draws it in.
  const LyricsScreenLook& look = look_;
  const TextWidth width = [&look](const QString& text, int pixelSize) {
    return QFontMetricsF(ScreenFont(look, pixelSize)).horizontalAdvance(text);
  };
  // A positive offset runs the lyrics ahead: at 10000 ms with +50 the frame is that of 10050. A
  // negative sum is fine and counts as before the first line.
  return LayOutLyrics(script_, positionMs_() + offsetMs_, size(), width, options);
}

void TLyricsScreen::PaintBackground(QPainter& painter) {
  painter.fillRect(rect(), look_.background);
  if (picture_.isNull()) return;
  // Scaled once per size, not in every frame: the screen repaints 50 times a second.
  if (scaledPicture_.size() != size()) {
    // Fills the window and crops the overhang evenly: a 1600x1200 picture on 1920x1080 becomes
    // 1920x1440 and loses 180 rows at the top and at the bottom.
    const QImage cover = picture_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    scaledPicture_ = QPixmap::fromImage(
        cover.copy((cover.width() - width()) / 2, (cover.height() - height()) / 2, width(), height()));
  }
  painter.drawPixmap(0, 0, scaledPicture_);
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
  // Needed when the position moves while the timer is stopped; the time itself is read through
  // positionMs_ when painting.
  update();
}

void TLyricsScreen::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  PaintBackground(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  const LyricFrame frame = CurrentFrame();
  // The lines keep the size the song's first frame chose, so they never jump.
  if (!frame.titleCard && frame.pixelSize > 0) keptPixelSize_ = frame.pixelSize;
  const QFont font = ScreenFont(look_, frame.pixelSize);
  const QFontMetricsF metrics(font);
  for (const LaidOutLine& line : frame.lines) {
    QPainterPath path;
    // Centres ascent plus descent in the slot: with line height 130, ascent 90 and descent 25 the
    // baseline lies 97.5 below the top, leaving 7.5 free above and below.
    const double baseline = line.top + (frame.lineHeight + metrics.ascent() - metrics.descent()) / 2;
    path.addText(line.x, baseline, font, line.text);
    if (line.preview) {
      DrawOutlined(painter, path, look_.preview, frame.pixelSize);
      continue;
    }
    DrawOutlined(painter, path, look_.text, frame.pixelSize);
    if (line.sungWidth > 0) {
      painter.save();
      // The same glyphs are filled again in the sung colour, cut off at sungWidth, so the edge can
      // run through a letter. Without the save and restore the clip would also cut the lines and
      // dots drawn later.
      painter.setClipRect(QRectF(line.x, line.top, line.sungWidth, frame.lineHeight));
      painter.fillPath(path, look_.sung);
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
    // At pixel size 60 the radius is 10 and the centres lie 10, 40 and 70 right of the line's left
    // edge; as the count falls, the rightmost dot goes first.
    const double r = std::max(4, frame.pixelSize / 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.sung);
    for (int i = 0; i < frame.countInDots; ++i)
      painter.drawEllipse(QPointF(next.x + r + i * 3 * r, next.top - 2 * r), r, r);
  }
  if (noteShown_.isValid() && noteShown_.elapsed() < kNoteShownMs) {
    painter.setFont(ScreenFont(look_, std::max(16, height() / 30)));
    painter.setPen(look_.text);
    painter.drawText(rect().adjusted(0, 0, -20, -20), Qt::AlignRight | Qt::AlignBottom, note_);
  }
}

void TLyricsScreen::ShowNote() {
  // Restarts the time for each note. A timer left from an earlier note merely repaints, since
  // paintEvent decides by the elapsed time.
  noteShown_.start();
  update();
  // The note goes away by itself once its time is up, also while paused.
  QTimer::singleShot(kNoteShownMs + 50, this, qOverload<>(&QWidget::update));
}

void TLyricsScreen::SeekBy(int64_t deltaMs) {
  // Stepping back 5000 from 3000 gives 0; a negative value would wrap to a huge one in the
  // unsigned cast below.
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
      // The note below reads Transpose after this returns, so it shows the new value only if the
      // receiver has set it by then, as a directly connected slot can.
      emit TransposeRequested(event->key() == Qt::Key_PageUp ? 1 : -1);
      // The singer looks at the screen, not at the transpose control: it says where the song is now.
      if (const TSMF* song = CurrentSong.load(std::memory_order_acquire)) {
        const int semitones = song->Transpose.load(std::memory_order_relaxed);
        note_ = tr("Transponiert: %1")
                    .arg(semitones > 0 ? QStringLiteral("+%1").arg(semitones) : QString::number(semitones));
        ShowNote();
      }
      return;
    case Qt::Key_E:
      emit LookRequested();
      return;
    case Qt::Key_M:
      // The song has a melody part or not; either way the singer sees what M did.
      note_ = transport_.SetMelodyMuted(!transport_.MelodyMuted())
                  ? (transport_.MelodyMuted() ? tr("Melodie aus") : tr("Melodie an"))
                  : tr("Keine Melodiestimme gefunden");
      ShowNote();
      return;
    case Qt::Key_Plus:
    case Qt::Key_Minus: {
      SetLyricOffsetMs(offsetMs_ + (event->key() == Qt::Key_Plus ? kOffsetStepMs : -kOffsetStepMs));
      // Reads the offset back after clamping: a step up from 5000 still shows and reports 5000.
      // SetLyricOffsetMs emits nothing itself, so only these keys raise the signal.
      note_ = tr("Lyrics-Versatz: %1 ms").arg(offsetMs_);
      ShowNote();
      emit LyricOffsetChanged(offsetMs_);
      return;
    }
    default:
      QWidget::keyPressEvent(event);
  }
}

}  // namespace zelbrin
