#include "display/KaraokePanel.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "display/DisplayAccessibility.h"
#include "display/DisplayScale.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"

namespace zelbrin {

namespace {

// Song texts keep the file's bytes; they are read in the song's code page.
QString FromSong(const TSMF& song, const std::string& text) {
  return QString::fromStdString(SongText(song, text));
}

QString FromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Lyrics in any script: behind the desktop's face, a face with the CJK and Cyrillic letters (the
// package recommends Noto CJK), the song's own variant of the Han characters first.
QFont LyricFont(TextCodec codec) {
  QFont font = DesktopFont(FontKind::SansSerif, 28);
  QStringList families = font.families();
  QStringList cjk = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK SC"),
                     QStringLiteral("Noto Sans CJK TC"), QStringLiteral("Noto Sans CJK KR")};
  const int first = codec == TextCodec::GBK     ? 1
                    : codec == TextCodec::Big5  ? 2
                    : codec == TextCodec::EUCKR ? 3
                                                : 0;
  cjk.move(first, 0);
  families << cjk << QStringLiteral("DejaVu Sans");
  font.setFamilies(families);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

// The font for a row of room pixels: the lyric font, or a smaller size of it where the text is
// wider, so that every syllable stays on the panel.
QFont FittingFont(const QFont& font, const QString& text, int room) {
  const int width = QFontMetrics(font).horizontalAdvance(text);
  if (width <= room || room <= 0) return font;
  QFont smaller = font;
  qreal size = font.pointSizeF() * room / width;
  smaller.setPointSizeF(std::max<qreal>(size, 1.0));
  // Text width does not shrink exactly in proportion (hinting): step down until it fits.
  while (size > 1.0 && QFontMetrics(smaller).horizontalAdvance(text) > room) {
    size -= 0.5;
    smaller.setPointSizeF(size);
  }
  return smaller;
}

// Texts are placed by their top-left corner, as the page's coordinates are given.
void DrawAt(QPainter& painter, int x, int y, const QString& text) {
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

}  // namespace

TKaraokePanel::TKaraokePanel(QWidget* parent, const TLyricLines& lines)
    : TSizeablePanel(parent), lines_(lines) {
  // Reached by Tab, so that a screen reader can read the lines and Enter opens the lyrics screen.
  setFocusPolicy(Qt::StrongFocus);
  InstallDisplayAccessibility();
}

QPalette TKaraokePanel::Desktop() const {
  return QApplication::palette(this);
}

TKaraokePanel::Page TKaraokePanel::ShownPage() const {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return Page::None;
  if (Playing.load(std::memory_order_acquire) && song->HasLyrics()) return Page::Karaoke;
  return Page::Information;
}

QStringList TKaraokePanel::TextLines() const {
  QStringList shown;
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const Page page = ShownPage();
  if (page == Page::Karaoke) {
    // Line 3 is the sung part of line 4: read once, as the whole line.
    for (const int n : {1, 2, 4, 5})
      if (!lines_.Line(n).empty()) shown << FromUtf8(lines_.Line(n));
  } else if (page == Page::Information) {
    shown << QString::fromStdString(ConvertToUTF8(song->FileName));
    if (!song->Copyright.empty()) shown << tr("Copyright: %1").arg(FromSong(*song, song->Copyright));
    shown << tr("Format: %1").arg(song->MIDIfileFormat);
    shown << tr("Auflösung: %1 Ticks per Quarter").arg(song->Division);
    const auto orDash = [&](const std::string& text) {
      return text.empty() ? QStringLiteral("-") : FromSong(*song, text);
    };
    for (int i = 1; i <= song->NumTracks; ++i) {
      const R_ONE_TRACK& track = song->Tracks[i];
      shown << tr("Spur %1: %2, Instrument %3, %4 Bytes")
                   .arg(i)
                   .arg(orDash(track.TrackName), orDash(track.InstrName))
                   .arg(track.NumBytes);
    }
  }
  return shown;
}

int TKaraokePanel::ReadingLine() const {
  return std::clamp(readingLine_, 0, std::max(0, static_cast<int>(TextLines().size()) - 1));
}

void TKaraokePanel::SetReadingLine(int line) {
  readingLine_ = line;
  QAccessibleTextCursorEvent moved(this, ReadingOffset());
  QAccessible::updateAccessibility(&moved);
}

int TKaraokePanel::ReadingOffset() const {
  const QStringList lines = TextLines();
  int offset = 0;
  for (int i = 0; i < ReadingLine(); ++i) offset += static_cast<int>(lines[i].size()) + 1;
  return offset;
}

void TKaraokePanel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      emit DoubleClicked();
      return;
    // A screen reader reads the line it is moved to.
    case Qt::Key_Up:
      SetReadingLine(ReadingLine() - 1);
      return;
    case Qt::Key_Down:
      SetReadingLine(std::min(ReadingLine() + 1, static_cast<int>(TextLines().size()) - 1));
      return;
    case Qt::Key_Home:
      SetReadingLine(0);
      return;
    default:
      TSizeablePanel::keyPressEvent(event);
  }
}

void TKaraokePanel::resizeEvent(QResizeEvent* event) {
  TSizeablePanel::resizeEvent(event);
  // A song without lyrics leaves the panel no room: Tab would stop on nothing to be seen.
  setFocusPolicy(height() > 0 ? Qt::StrongFocus : Qt::NoFocus);
  if (height() == 0 && hasFocus()) focusNextChild();
}

void TKaraokePanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit DoubleClicked();
  TSizeablePanel::mouseDoubleClickEvent(event);
}

void TKaraokePanel::paintEvent(QPaintEvent* event) {
  // The page decides the background, so it is chosen before the background is filled.
  page_ = ShownPage();
  // The panel has a colour of its own rather than its parent's grey: the desktop's window colour.
  StoreColor(page_ == Page::Karaoke ? QColor(Qt::black) : Desktop().color(QPalette::Window));
  TSizeablePanel::paintEvent(event);
  if (hasFocus()) {
    // A solid ring: the style's own focus look is lost on the black karaoke page.
    QPainter painter(this);
    painter.setPen(
        QPen(page_ == Page::Karaoke ? QColor(Qt::white) : Desktop().color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
  }
  // Screen readers learn of each new line as it is shown (a braille line follows it); the lines are
  // painted when they change.
  if (QAccessible::isActive()) {
    const QStringList now = TextLines();
    if (now != toldLines_) {
      QAccessibleTextUpdateEvent update(this, 0, toldLines_.join(u'\n'), now.join(u'\n'));
      toldLines_ = now;
      QAccessible::updateAccessibility(&update);
    }
  }
}

void TKaraokePanel::Paint(QPainter& painter) {
  if (page_ == Page::Karaoke)
    PaintKaraoke(painter);
  else if (page_ == Page::Information)
    PaintInformation(painter);
}

void TKaraokePanel::PaintKaraoke(QPainter& painter) {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  const QFont font = LyricFont(song != nullptr ? song->MyTextList.Encoding : TextCodec::UTF8);
  const int room = width() - 20;
  const QColor white(255, 255, 255);
  const QColor green(0, 255, 0);
  // Lines 3 and 4 share one font, so that the sung part covers the line exactly.
  auto draw = [&](int y, const QString& text, const QColor& colour, const QString& sizedBy) {
    painter.setFont(FittingFont(font, sizedBy, room));
    painter.setPen(colour);
    // A smaller font keeps its row: the text sits on the same baseline as a full-size line.
    const int baseline = y + QFontMetrics(font).ascent();
    painter.drawText(QPoint(10, baseline), text);
  };
  const QString line4 = FromUtf8(lines_.Line(4));
  draw(18, FromUtf8(lines_.Line(1)), white, FromUtf8(lines_.Line(1)));
  draw(122, line4, white, line4);
  draw(174, FromUtf8(lines_.Line(5)), white, FromUtf8(lines_.Line(5)));
  draw(70, FromUtf8(lines_.Line(2)), green, FromUtf8(lines_.Line(2)));
  draw(122, FromUtf8(lines_.Line(3)), green, line4);
}

void TKaraokePanel::PaintInformation(QPainter& painter) {
  constexpr int LH = 17;
  const int w = width();
  QFont font = this->font();
  font.setPointSize(LH - 9);
  painter.setFont(font);
  painter.setBackgroundMode(Qt::TransparentMode);
  // The page lies on the desktop's window colour: its text is the desktop's text colour (black on
  // a light palette), so that it stays legible on a dark one.
  const QColor black = Desktop().color(QPalette::WindowText);
  painter.setPen(black);

  TSMF* current = CurrentSong.load(std::memory_order_acquire);
  if (current == nullptr) return;
  TSMF& song = *current;
  DrawAt(painter, 10, 32, QString::fromStdString(ConvertToUTF8(song.FileName)));
  DrawAt(painter, 10, LH + 32, QStringLiteral("_"));
  if (!song.Copyright.empty()) {
    painter.setPen(QColor(255, 0, 0));
    DrawAt(painter, 150, LH * 3 / 2 + 32, QStringLiteral("Copyright:"));
    painter.setPen(QColor(255, 50, 50));
    DrawAt(painter, 210, LH * 3 / 2 + 32, FromSong(song, song.Copyright));
    painter.setPen(black);
  }
  DrawAt(painter, 10, 2 * LH + 32, tr("Format"));
  DrawAt(painter, 75, 2 * LH + 32, QStringLiteral(":  ") + QString::number(song.MIDIfileFormat));
  DrawAt(painter, 10, 3 * LH + 32, tr("Auflösung"));
  DrawAt(painter, 75, 3 * LH + 32,
         QStringLiteral(":  ") + QString::number(song.Division) + QStringLiteral("   Ticks per Quarter"));
  DrawAt(painter, 10, 4 * LH + 32, tr("Spur"));
  DrawAt(painter, 58, 4 * LH + 32, tr("Spurname"));
  DrawAt(painter, 270, 4 * LH + 32, tr("Instrument"));
  DrawAt(painter, 430, 4 * LH + 32, tr("Track-Länge in Bytes"));
  painter.drawLine(10, 5 * LH + 31, w - 10, 5 * LH + 31);

  for (int i = 1; i <= song.NumTracks; ++i) {
    const int y = (i + 4) * LH + 32;
    R_ONE_TRACK& track = song.Tracks[i];
    // The song keeps the "-" for empty names: the other windows show it from now on.
    if (track.TrackName.empty()) track.TrackName = "-";
    if (track.InstrName.empty()) track.InstrName = "-";
    // Rows below the panel are not drawn: a song may have thousands of tracks.
    if (y - LH > height()) continue;
    painter.setPen(Desktop().color(QPalette::Link));
    DrawAt(painter, 10, y, QString::number(i));
    painter.setPen(black);
    DrawAt(painter, 58, y, FromSong(song, track.TrackName));
    DrawAt(painter, 270, y, FromSong(song, track.InstrName));
    DrawAt(painter, 430, y, QString::number(track.NumBytes));
    painter.drawLine(10, (i + 5) * LH + 31, w - 10, (i + 5) * LH + 31);
  }
}

}  // namespace zelbrin
