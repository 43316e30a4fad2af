#pragma once
// The full-screen lyrics screen the singer reads from across a room: it draws the lyric
// layout's frames and takes the singer's keys, which act through the transport.
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "display/LyricLayout.h"
#include "display/LyricsScreenLook.h"
#include "engine/Transport.h"

class QPainter;

namespace zelbrin {

class TLyricsScreen : public QWidget, public TransportListener {
  Q_OBJECT
 public:
  /// positionMs: the song time heard now. The transport must outlive the screen.
  TLyricsScreen(Transport& transport, std::function<int64_t()> positionMs, QWidget* parent = nullptr);
  ~TLyricsScreen() override;

  /// The song to show from now on; its lines get one size of their own.
  void SetScript(LyricScript script);
  /// Milliseconds the lyrics run ahead of the song time (negative: behind).
  int32_t LyricOffsetMs() const { return offsetMs_; }
  void SetLyricOffsetMs(int32_t ms);
  /// Colours, font and picture from now on.
  void SetLook(const LyricsScreenLook& look);
  const LyricsScreenLook& Look() const { return look_; }
  /// The frame the screen shows now, at its size.
  LyricFrame CurrentFrame() const;
  /// The lines of that frame from top to bottom, for screen readers.
  QStringList TextLines() const;
  /// What the last key changed, as the corner shows it for a moment.
  const QString& Note() const { return note_; }

  void PlayStateChanged(PlayState state) override;
  void PositionMoved(uint32_t ms) override;

 signals:
  /// Esc or F11: the screen is to close.
  void CloseRequested();
  /// PgUp or PgDn: the song is to play steps semitones higher (negative: lower).
  void TransposeRequested(int steps);
  /// E: the screen's settings dialog is to open over it.
  void LookRequested();
  /// The singer changed the lyric offset.
  void LyricOffsetChanged(int32_t ms);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  /// Seeks by deltaMs from where the song is heard, playing on when it played.
  void SeekBy(int64_t deltaMs);

  Transport& transport_;
  std::function<int64_t()> positionMs_;
  LyricScript script_;
  int keptPixelSize_ = 0;
  int32_t offsetMs_ = 0;
  QTimer repaint_;
  /// The background colour, and the picture over it filling the screen.
  void PaintBackground(QPainter& painter);
  /// Shows note_ in a corner for a moment.
  void ShowNote();

  LyricsScreenLook look_;
  QImage picture_;         // as read; null when there is none
  QPixmap scaledPicture_;  // at the screen's size
  QString note_;           // what the last key changed, shown briefly
  QElapsedTimer noteShown_;
  QStringList toldLines_;      // what screen readers were last told
};

}  // namespace zelbrin
