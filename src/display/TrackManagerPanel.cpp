/*
 * Builds the header bar, the ruler and a pair of panels per track from CurrentSong, and keeps
 * their sizes and colours current. BuildTrackView resets the flags, then makes the strips before
 * the info rows, because each info row is handed a pointer to its strip. Button clicks come back
 * through SetTrackMuted and SetTrackSoloed and go on to the transport, while UpdateClipColors
 * derives the colours from the song's flags. Tracks count from 1 and the panel lists from 0, so
 * track i is entry i - 1.
 */
#include "display/TrackManagerPanel.h"

#include <QCoreApplication>
#include <algorithm>

#include "display/DisplayScale.h"
#include "engine/TrackAudible.h"
#include "engine/Transport.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"

namespace zelbrin {

namespace {

QLabel* MakeHeaderLabel(QWidget* parent, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setFont(DesktopFont(FontKind::SansSerif, 9));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(palette);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

QString FromStd(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TTrackManagerPanel::TTrackManagerPanel(QWidget* infoParent, QWidget* clipParent, Transport* transport)
    : TSizeablePanel(infoParent), ClipParent(clipParent), transport_(transport) {
  const double ppi = ScreenPPI(this);
  SetColor(QColor(42, 42, 42));
  setGeometry(0, 0, ScaleS(280, ppi), ScaleS(26, ppi));

  // The tempo text ends at S(272) whatever its length; the time signature starts at S(192).
  TempoLabel = MakeHeaderLabel(this, Qt::AlignRight);
  // Both labels use the same font, so one height serves for both.
  const int labelHeight = TempoLabel->sizeHint().height();
  const int tempoWidth = ScaleS(80, ppi);
  TempoLabel->setGeometry(ScaleS(272, ppi) - tempoWidth, ScaleS(6, ppi), tempoWidth, labelHeight);
  // This label lies inside the area of the tempo label, which is S(80) wide and so also starts
  // near S(192). Left against right alignment keeps the two short texts apart.
  TimeSigLabel = MakeHeaderLabel(this, Qt::AlignLeft);
  TimeSigLabel->setGeometry(ScaleS(192, ppi), ScaleS(6, ppi), ScaleS(40, ppi), labelHeight);

  BarPanel = new TBarPanel(clipParent);
  // The geometry set above already makes height() the scaled header height, so ruler and header
  // are equally tall. Without a right column the ruler has no parent and zero width.
  BarPanel->setGeometry(0, 0, clipParent != nullptr ? clipParent->width() - 2 : 0, height());
}

// Rows and ruler are children of the columns, so Qt does not delete them along with this panel. If
// a column was destroyed first, its QPointers are null and delete does nothing.
TTrackManagerPanel::~TTrackManagerPanel() {
  FreeInfoPanels();
  FreeClipPanels();
  delete BarPanel.data();
}

void TTrackManagerPanel::FreeInfoPanels() {
  for (auto& panel : InfoPanels) delete panel.data();
  InfoPanels.clear();
}

void TTrackManagerPanel::FreeClipPanels() {
  for (auto& panel : ClipPanels) delete panel.data();
  ClipPanels.clear();
}

void TTrackManagerPanel::BuildTrackView(QWidget* infoParent, QWidget* clipParent) {
  TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song != nullptr) {
    // This loop also covers tracks past kMaxRows, which get no row. Newly built buttons start
    // released, so buttons and flags agree afterwards.
    for (int n = 1; n <= song->NumTracks; ++n) {
      song->Tracks[n].Mute.store(false, std::memory_order_release);
      song->Tracks[n].Solo.store(false, std::memory_order_release);
    }
  }
  AnySolo.store(false, std::memory_order_release);
  BuildClipPanels(clipParent);
  BuildInfoPanels(infoParent);
}

// BuildInfoPanels has to follow, because the info rows keep plain pointers to the strips freed
// here.
void TTrackManagerPanel::BuildClipPanels(QWidget* clipParent) {
  FreeClipPanels();
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || clipParent == nullptr) return;
  const int rows = std::min<int>(song->NumTracks, kMaxRows);
  ClipPanels.reserve(static_cast<size_t>(rows));
  for (int i = 1; i <= rows; ++i) {
    auto* panel = new TTrackClipPanel(clipParent);
    // The strip keeps a pointer into the song, so the song must stay alive as long as the strip
    // can paint.
    panel->Track = &song->Tracks[i];
    // Rows start below the header: with a header of 26 pixels, row 3 begins at 2 * 40 + 26 = 106.
    panel->setGeometry(0, (i - 1) * kRowHeight + height(), clipParent->width() - 3, kRowHeight);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    panel->show();
    ClipPanels.emplace_back(panel);
  }
}

void TTrackManagerPanel::BuildInfoPanels(QWidget* infoParent) {
  FreeInfoPanels();
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr || infoParent == nullptr) return;
  const int panelWidth = ScaleS(280, ScreenPPI(this));
  const int rows = std::min<int>(song->NumTracks, kMaxRows);
  InfoPanels.reserve(static_cast<size_t>(rows));
  for (int i = 1; i <= rows; ++i) {
    const R_ONE_TRACK& track = song->Tracks[i];
    auto* panel = new TTrackInfoPanel(infoParent);
    panel->setGeometry(0, (i - 1) * kRowHeight + height(), panelWidth, kRowHeight);
    // A row without a matching strip gets nullptr, which MuteClick checks for.
    panel->ClipPanel = static_cast<size_t>(i) <= ClipPanels.size() ? ClipPanels[i - 1].data() : nullptr;
    panel->Manager = this;
    panel->SetTrackID(static_cast<uint32_t>(i));
    panel->SetTrackName(FromStd(SongText(*song, track.TrackName)));
    panel->SetInstrName(FromStd(SongText(*song, track.InstrName)));
    panel->SetNumMIDImessages(QString::number(track.NumMIDImessages));
    panel->SetNumBytes(QString::number(track.NumBytes));
    panel->SetProgChangeValue(QString::number(track.ProgChangeValue));
    panel->show();
    InfoPanels.emplace_back(panel);
  }
}

void TTrackManagerPanel::SetClipWidths(int w) {
  if (CurrentSong.load(std::memory_order_acquire) != nullptr) {
    for (auto& panel : ClipPanels)
      if (panel) panel->resize(w - 2, panel->height());
  }
  if (BarPanel) BarPanel->resize(w - 2, BarPanel->height());
}

// The header follows the column in both directions, but the rows only ever grow here, so a
// narrower column cuts them off instead of squeezing them.
void TTrackManagerPanel::GrowInfoWidths(int w) {
  if (CurrentSong.load(std::memory_order_acquire) == nullptr) return;
  resize(w - 2, height());
  for (auto& panel : InfoPanels)
    if (panel && panel->width() < w - 2) panel->resize(w - 2, panel->height());
}

// repaint() draws before it returns, whereas update() would wait for the event loop.
void TTrackManagerPanel::RepaintClips() {
  for (auto& panel : ClipPanels)
    if (panel) panel->repaint();
}

// The longer list counts, in case only one side has been built. A 26 pixel header with 3 rows
// gives 26 + 3 * 40 = 146.
int TTrackManagerPanel::RowsHeight() const {
  return height() + static_cast<int>(std::max(InfoPanels.size(), ClipPanels.size())) * kRowHeight;
}

// The solo state is worked out once for the whole song and stored before any strip is drawn,
// because TrackAudible needs it for each track and MuteClick reads AnySolo later.
void TTrackManagerPanel::UpdateClipColors() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const bool anySolo = AnyTrackSoloed(*song);
  AnySolo.store(anySolo, std::memory_order_release);
  // Taking the smaller count keeps both indexes in range when the rows and the current song differ
  // in number, as they do beyond kMaxRows.
  const int rows = std::min(static_cast<int>(ClipPanels.size()), static_cast<int>(song->NumTracks));
  for (int i = 1; i <= rows; ++i) {
    TTrackClipPanel* panel = ClipPanels[i - 1];
    if (panel == nullptr) continue;
    const R_ONE_TRACK& track = song->Tracks[i];
    const bool sounds = TrackAudible(track, anySolo);
    panel->BackColor = sounds ? QColor(53, 53, 53) : QColor(96, 96, 96);
    panel->repaint();
  }
}

void TTrackManagerPanel::ShowMuteFlags() {
  const TSMF* song = CurrentSong.load(std::memory_order_acquire);
  if (song == nullptr) return;
  const int rows = std::min(static_cast<int>(InfoPanels.size()), static_cast<int>(song->NumTracks));
  for (int i = 1; i <= rows; ++i) {
    TTrackInfoPanel* panel = InfoPanels[i - 1];
    // Toggle is called directly rather than Click, so the button only changes its look and no mute
    // request goes back to the transport.
    if (panel != nullptr && panel->MuteButton->Down != song->Tracks[i].Mute.load(std::memory_order_acquire))
      panel->MuteButton->Toggle();
  }
  UpdateClipColors();
}

void TTrackManagerPanel::PostUpdateClipColors() {
  // Qt takes ownership of a posted event and deletes it after delivery, so it must come from new.
  // It arrives in customEvent.
  QCoreApplication::postEvent(this, new QEvent(kUpdateClipColorsEvent));
}

void TTrackManagerPanel::SetTrackMuted(int track, bool muted) {
  if (transport_ != nullptr) transport_->SetTrackMuted(track, muted);
}

void TTrackManagerPanel::SetTrackSoloed(int track, bool soloed) {
  if (transport_ != nullptr) transport_->SetTrackSoloed(track, soloed);
}

void TTrackManagerPanel::customEvent(QEvent* event) {
  if (event->type() == kUpdateClipColorsEvent) {
    UpdateClipColors();
    return;
  }
  TSizeablePanel::customEvent(event);
}

// The lowest byte is the numerator and the next byte the power of two of the denominator; higher
// bytes are ignored. For 0x0306 the numerator is 6 and the power 3, so 1 << 3 = 8 gives "6/8".
QString TTrackManagerPanel::TimeSigText(uint32_t timeSig) {
  const uint32_t numerator = timeSig & 0xFF;
  const uint32_t power = (timeSig >> 8) & 0xFF;
  // A corrupt file can give any exponent; shifting by 64 or more is undefined, so stop at 2^63.
  const uint64_t denominator = uint64_t{1} << std::min<uint32_t>(power, 63);
  return QString::number(numerator) + QLatin1Char('/') + QString::number(denominator);
}

}  // namespace zelbrin
