#pragma once
// The five karaoke lines and the step that fills them from the song's lyric chain as playback
// time passes.
//
// How the main window uses it: it holds one `TLyricLines LyricLines;` and gives the karaoke
// panel a reference to it (new TKaraokePanel(BottomPanel, LyricLines)). Then:
//   - after a successful load, and when Play starts from the stopped state (after the song's
//     Rewind): LyricLines.ClearLyricLines();
//   - in its pause operation: LyricLines.EmptyAllLines();
//   - on every 100 ms tick while Playing, with a song that HasLyrics, after time, progress,
//     tempo and time signature:
//       if (LyricLines.StepLyrics(*CurrentSong, Elapsed.load(), KaraokeView)) return;  // tick ends
//   - after a seek (the song's track cursors moved to ms):
//       LyricLines.SeekLyrics(*CurrentSong, ms, KaraokeView);
#include <array>
#include <cstdint>
#include <string>

class QWidget;

namespace zelbrin {

class TSMF;

class TLyricLines {
 public:
  /// Lines 1..5 as Lines[0..4], UTF-8: two lines sung before, the sung part of the current
  /// line, the current line in full, the next line. A line starts with its first visible
  /// character: leading blanks are left out.
  std::array<std::string, 5> Lines;

  /// Line n, 1..5.
  const std::string& Line(int n) const { return Lines[static_cast<size_t>(n - 1)]; }

  /// Processes every lyric node that is due at elapsed (the first node of the chain at once),
  /// moving the song's LyricChain cursor on; repaintTarget (may be null) is asked to repaint
  /// after each node. Returns true when the cursor stands on the last node of the chain (which
  /// is never shown) or there is no chain: the caller's tick ends there.
  bool StepLyrics(TSMF& song, int64_t elapsed, QWidget* repaintTarget);

  /// Puts the lyric cursor on the line break two lines before ms (or the chain's first node) and
  /// steps from there, so that the lines show the place of ms at once; repaints.
  void SeekLyrics(TSMF& song, int64_t ms, QWidget* repaintTarget);

  /// Empties lines 1 to 4; line 5 keeps its text.
  void ClearLyricLines();
  /// Empties all five lines (pausing does this).
  void EmptyAllLines();

 private:
  // The lines as the song's bytes: a character split over two syllables is read whole once both
  // halves are in, whatever the code page.
  std::array<std::string, 5> raw_;
  void Convert(size_t line, const TSMF& song);
};

}  // namespace zelbrin
