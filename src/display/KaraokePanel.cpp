#include "display/KaraokePanel.h"

#include <QPainter>

#include "display/DisplayScale.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

// Texts are placed by their top-left corner, as the page's coordinates are given.
void DrawAt(QPainter& painter, int x, int y, const QString& text) {
  painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

}  // namespace

TKaraokePanel::TKaraokePanel(QWidget* parent, const TLyricLines& lines)
    : TSizeablePanel(parent), lines_(lines) {}

void TKaraokePanel::paintEvent(QPaintEvent* event) {
  // The page decides the background, so it is chosen before the background is filled.
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr)
    page_ = Page::None;
  else if (Playing.load(std::memory_order_acquire) && song->HasLyrics())
    page_ = Page::Karaoke;
  else
    page_ = Page::Information;
  StoreColor(page_ == Page::Karaoke ? QColor(Qt::black) : QColor());
  TSizeablePanel::paintEvent(event);
}

void TKaraokePanel::Paint(QPainter& painter) {
  if (page_ == Page::Karaoke)
    PaintKaraoke(painter);
  else if (page_ == Page::Information)
    PaintInformation(painter);
}

void TKaraokePanel::PaintKaraoke(QPainter& painter) {
  QFont font = DesktopFont(FontKind::SansSerif, 28);
  font.setStyleStrategy(QFont::PreferAntialias);
  painter.setFont(font);
  painter.setPen(Qt::white);
  DrawAt(painter, 10, 18, FromStd(lines_.Line(1)));
  DrawAt(painter, 10, 122, FromStd(lines_.Line(4)));
  DrawAt(painter, 10, 174, FromStd(lines_.Line(5)));
  painter.setPen(QColor(0, 255, 0));
  DrawAt(painter, 10, 70, FromStd(lines_.Line(2)));
  DrawAt(painter, 10, 122, FromStd(lines_.Line(3)));
}

void TKaraokePanel::PaintInformation(QPainter& painter) {
  constexpr int LH = 17;
  const int w = width();
  QFont font = this->font();
  font.setPointSize(LH - 9);
  painter.setFont(font);
  painter.setBackgroundMode(Qt::TransparentMode);
  const QColor black(0, 0, 0);
  painter.setPen(black);

  TSMF* current = CurrentSong.load(std::memory_order_acquire);
  if (current == nullptr) return;
  TSMF& song = *current;
  DrawAt(painter, 10, 32, FromStd(song.FileName));
  DrawAt(painter, 10, LH + 32, QStringLiteral("_"));
  if (!song.Copyright.empty()) {
    painter.setPen(QColor(255, 0, 0));
    DrawAt(painter, 150, LH * 3 / 2 + 32, QStringLiteral("Copyright:"));
    painter.setPen(QColor(255, 50, 50));
    DrawAt(painter, 210, LH * 3 / 2 + 32, FromStd(song.Copyright));
    painter.setPen(black);
  }
  DrawAt(painter, 10, 2 * LH + 32, QStringLiteral("Format"));
  DrawAt(painter, 75, 2 * LH + 32, QStringLiteral(":  ") + QString::number(song.MIDIfileFormat));
  DrawAt(painter, 10, 3 * LH + 32, QStringLiteral("Auflösung"));
  DrawAt(painter, 75, 3 * LH + 32,
         QStringLiteral(":  ") + QString::number(song.Division) + QStringLiteral("   Ticks per Quarter"));
  DrawAt(painter, 10, 4 * LH + 32, QStringLiteral("Spur"));
  DrawAt(painter, 58, 4 * LH + 32, QStringLiteral("Spurname"));
  DrawAt(painter, 270, 4 * LH + 32, QStringLiteral("Instrument"));
  DrawAt(painter, 430, 4 * LH + 32, QStringLiteral("Track-Länge in Bytes"));
  painter.drawLine(10, 5 * LH + 31, w - 10, 5 * LH + 31);

  for (int i = 1; i <= song.NumTracks; ++i) {
    const int y = (i + 4) * LH + 32;
    R_ONE_TRACK& track = song.Tracks[i];
    // The song keeps the "-" for empty names: the other windows show it from now on.
    if (track.TrackName.empty()) track.TrackName = "-";
    if (track.InstrName.empty()) track.InstrName = "-";
    painter.setPen(QColor(0, 0, 255));
    DrawAt(painter, 10, y, QString::number(i));
    painter.setPen(black);
    DrawAt(painter, 58, y, FromStd(track.TrackName));
    DrawAt(painter, 270, y, FromStd(track.InstrName));
    DrawAt(painter, 430, y, QString::number(track.NumBytes));
    painter.drawLine(10, (i + 5) * LH + 31, w - 10, (i + 5) * LH + 31);
  }
}

}  // namespace zelbrin
