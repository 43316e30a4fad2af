#pragma once
// The bottom panel of the main window: five karaoke lines while a song with lyrics plays, the
// song information (file, copyright, format, resolution, a table of tracks) otherwise.
//
// How the main window uses it:
//   KaraokeView = new TKaraokePanel(BottomPanel, LyricLines);  // LyricLines: the window's TLyricLines
//   and lays it out to fill what the transport panel leaves free in BottomPanel. It only paints:
//   the window calls KaraokeView->update() after the open dialog's load (successful or not);
//   StepLyrics repaints it after each lyric node. After every successful load the window makes
//   BottomPanel as tall as the transport panel, plus kLyricsHeight when the song HasLyrics.
#include "display/LyricLines.h"
#include "display/SizeablePanel.h"

namespace zelbrin {

class TKaraokePanel : public TSizeablePanel {
  Q_OBJECT
 public:
  /// Extra height of the bottom area for a song with lyrics.
  static constexpr int kLyricsHeight = 238;

  TKaraokePanel(QWidget* parent, const TLyricLines& lines);

  enum class Page { None, Karaoke, Information };
  /// The page the panel shows: karaoke lines while a song with lyrics plays, else its information.
  Page ShownPage() const;
  /// What the page says, one entry a line, for screen readers: the karaoke lines that are not
  /// empty (the sung part only as the whole line), or the song's information.
  QStringList TextLines() const;
  /// The line of TextLines a screen reader reads from, 0-based; Up and Down move it.
  int ReadingLine() const;
  void SetReadingLine(int line);
  /// Where that line starts in TextLines joined by line breaks.
  int ReadingOffset() const;

 signals:
  /// A double click: the user asks for the lyrics screen.
  void DoubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void Paint(QPainter& painter) override;

 private:
  void PaintKaraoke(QPainter& painter);
  void PaintInformation(QPainter& painter);
  /// The desktop's palette, not the one the panel inherits from the grey bottom area.
  QPalette Desktop() const;

  const TLyricLines& lines_;
  Page page_ = Page::None;
  QStringList toldLines_;  // what screen readers were last told
  int readingLine_ = 0;
};

}  // namespace zelbrin
