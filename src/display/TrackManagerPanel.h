#pragma once
// The header bar above the track rows, which also builds, sizes and recolours the rows.
//
// How the main window uses it:
//   - Creation: left column `PanelForTrackInfo` (maximum width ScaleS(280), minimum 30, width
//     ScaleS(280)) and right column `PanelForClips`, then
//       TrackView = new TTrackManagerPanel(PanelForTrackInfo, PanelForClips, engine);
//     The manager makes itself a child of the left column at (0, 0); the ruler `BarPanel` is a
//     child of the right column at (0, 0). Rows are children of the two columns; the manager
//     frees them (and the ruler) when it is destroyed.
//   - After every successful load: BuildTrackView(PanelForTrackInfo, PanelForClips); then
//     TimeSigLabel->setText("4/4") and TempoLabel->setText("120 BPM"). The columns must be tall
//     enough for NumTracks rows of 40 pixels below the header (RowsHeight()).
//   - Right column resized: SetClipWidths(PanelForClips->width()).
//   - Splitter between the columns changed: GrowInfoWidths(PanelForTrackInfo->width()).
//   - Splitter moved: if a song is loaded, SetClipWidths(PanelForClips->width()); then if
//     InfoPanels exist and InfoPanels[0]->SoloButton's right edge exceeds the left column's
//     maximum width, raise that maximum to the right edge + ScaleS(10).
//   - Every 100 ms tick while Playing with a song: RepaintClips(), then BarPanel->repaint();
//     new tempo entry: TempoLabel->setText(BPM + " BPM"); new time-signature entry:
//     TimeSigLabel->setText(TimeSigText(entry.TimeSig)).
//   - Solo and mute need nothing from the window: the buttons ask the transport to mute or solo
//     the track (it writes the flags and silences the output) and recolour the strips themselves.
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <vector>

#include "display/BarPanel.h"
#include "display/SizeablePanel.h"
#include "display/TrackClipPanel.h"
#include "display/TrackInfoPanel.h"

namespace zelbrin {

class Transport;

class TTrackManagerPanel : public TSizeablePanel {
  Q_OBJECT
 public:
  /// Event type of the self-posted recolouring request (the solo buttons post it).
  static constexpr QEvent::Type kUpdateClipColorsEvent = static_cast<QEvent::Type>(QEvent::User + 2400);
  static constexpr int kRowHeight = 40;
  /// Rows shown at most. A song may have up to 65535 tracks, and a row is a dozen widgets: tens
  /// of thousands of rows would take the window minutes to lay out. Tracks behind the last row
  /// play all the same.
  static constexpr int kMaxRows = 1024;

  /// transport: what the solo and mute buttons ask to mute and solo tracks (nullptr: the buttons
  /// only show their state).
  TTrackManagerPanel(QWidget* infoParent, QWidget* clipParent, Transport* transport = nullptr);
  ~TTrackManagerPanel() override;

  QWidget* ClipParent;
  /// One per track, index 0 = track 1.
  std::vector<QPointer<TTrackInfoPanel>> InfoPanels;
  std::vector<QPointer<TTrackClipPanel>> ClipPanels;
  QLabel* TempoLabel = nullptr;
  QLabel* TimeSigLabel = nullptr;
  QPointer<TBarPanel> BarPanel;

  /// Clears every track's Mute and Solo and AnySolo, then builds the clip and info rows.
  void BuildTrackView(QWidget* infoParent, QWidget* clipParent);
  void BuildClipPanels(QWidget* clipParent);
  void BuildInfoPanels(QWidget* infoParent);
  /// With a song: every clip panel's width := w - 2; always the ruler's width := w - 2.
  void SetClipWidths(int w);
  /// With a song: the header's width := w - 2, and info panels narrower than that grow to it.
  void GrowInfoWidths(int w);
  /// Repaints every clip panel at once.
  void RepaintClips();
  /// Height the columns need for the current rows, header included.
  int RowsHeight() const;
  /// Recolours the strips from the Solo and Mute flags and sets AnySolo.
  void UpdateClipColors();
  /// The mute buttons and strips as the tracks' Mute flags are now (a mute set elsewhere, such
  /// as the guide melody's).
  void ShowMuteFlags();
  /// Asks for UpdateClipColors after the current event handler.
  void PostUpdateClipColors();
  /// Mutes or solos track (1-based) through the transport, which silences what it must.
  void SetTrackMuted(int track, bool muted);
  void SetTrackSoloed(int track, bool soloed);

  /// "4/4" for the entry {4, 2, ...}, "6/8" for {6, 3, ...}.
  static QString TimeSigText(uint32_t timeSig);

 protected:
  void customEvent(QEvent* event) override;

 private:
  void FreeInfoPanels();
  void FreeClipPanels();
  Transport* transport_;
};

}  // namespace zelbrin
