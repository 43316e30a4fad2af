/*
 * Builds the labels and buttons of one track row and keeps them in step with the values stored in
 * the panel. The setters store a value and ask for a paint; Paint then runs FillLabels, which
 * copies the values into the child labels and shortens counts that do not fit. Clicks run
 * SoloClick or MuteClick, which flip the button first and then pass its new state to the manager.
 * After a solo the manager recolours all strips later; after a mute the row recolours its own
 * strip at once, unless AnySolo is set.
 */
#include "display/TrackInfoPanel.h"

#include <QLocale>

#include "display/DisplayAccessibility.h"
#include "display/DisplayScale.h"
#include "display/TrackClipPanel.h"
#include "display/TrackManagerPanel.h"
#include "song/PlaybackState.h"
#include "song/ReadWriteSMF.h"

namespace zelbrin {

namespace {

// Left and width are scaled, while top is taken in pixels as given. The font has to be set before
// the height is read, because the size hint of the still empty label depends on it.
QLabel* MakeLabel(QWidget* parent, double ppi, int left, int top, int width, int pt, bool bold,
                  const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* label = new QLabel(parent);
  label->setFont(DesktopFont(FontKind::SansSerif, pt, bold));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  label->setAlignment(align);
  label->setGeometry(ScaleEven(left, ppi), top, ScaleEven(width, ppi), label->sizeHint().height());
  return label;
}

// Only the left edge is scaled. The button stays 16 pixels square, so tops of 3 and 21 leave a gap
// of 2 pixels between the two.
TMyPanelAsButton* MakeButton(QWidget* parent, double ppi, int top, const QString& caption,
                             const QColor& down) {
  auto* button = new TMyPanelAsButton(parent);
  QFont font = button->font();
  font.setPointSize(9);
  font.setBold(false);
  button->setFont(font);
  button->Caption = caption;
  button->DownColor = down;
  button->setGeometry(ScaleEven(258, ppi), top, 16, 16);
  return button;
}

// The first of forms (most exact first) that fits the label's width, else the last.
QString Fitting(const QLabel* label, const QStringList& forms) {
  const QFontMetrics metrics(label->font());
  for (const QString& form : forms)
    if (metrics.horizontalAdvance(form) <= label->contentsRect().width()) return form;
  // The last form may still be too wide and is then cut off. The list must not be empty, since
  // back() needs an element.
  return forms.back();
}

// The German locale gives a decimal comma: 1234567 becomes 1.234567 and is written as "1,2" before
// the unit.
QString Millions(qlonglong value) {
  return QLocale(QLocale::German).toString(static_cast<double>(value) / 1e6, 'f', 1) +
         TTrackInfoPanel::tr(" Mio.");
}

// Matches whole names only; FillLabels shows these in pale yellow instead of white.
bool IsReaderTrackName(const QString& name) {
  return name == QLatin1String("MIDI File Format 0") || name == QLatin1String("MIDI File Format 1") ||
         name == QLatin1String("MIDI File Format 2");
}

}  // namespace

TTrackInfoPanel::TTrackInfoPanel(QWidget* parent) : TSizeablePanel(parent) {
  SetColor(QColor(53, 53, 53));
  const double ppi = ScreenPPI(this);
  const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
  NumberLabel = MakeLabel(this, ppi, 6, 4, 20, 10, true, QColor(229, 229, 255), right);
  NameLabel = MakeLabel(this, ppi, 36, 4, 148, 10, true, Qt::white);
  InstrLabel = MakeLabel(this, ppi, 36, 22, 148, 8, true, QColor(192, 192, 192));
  ProgLabel = MakeLabel(this, ppi, 6, 22, 20, 8, true, QColor(208, 208, 112), right);
  BytesLabel = MakeLabel(this, ppi, 186, 7, 70, 7, true, QColor(176, 176, 176));
  EventsLabel = MakeLabel(this, ppi, 186, 23, 70, 7, true, QColor(176, 176, 176));
  SoloButton = MakeButton(this, ppi, 3, QStringLiteral("S"), QColor(238, 238, 85));
  MuteButton = MakeButton(this, ppi, 21, QStringLiteral("M"), QColor(160, 160, 255));
  // Mouse, Space and Enter all go through the button's Click, so replacing this one handler covers
  // every way of pressing it.
  SoloButton->OnClick = [this] { SoloClick(); };
  MuteButton->OnClick = [this] { MuteClick(); };
  SoloButton->setAccessibleName(tr("Solo"));
  SoloButton->setAccessibleDescription(tr("Nur die Spuren mit Solo hören."));
  MuteButton->setAccessibleName(tr("Stumm"));
  MuteButton->setAccessibleDescription(tr("Diese Spur nicht hören."));
  InstallDisplayAccessibility();
}

// Filling the labels here lets several setter calls in a row share one refresh, as Qt merges
// pending updates.
void TTrackInfoPanel::Paint(QPainter& /*painter*/) {
  FillLabels();
}

void TTrackInfoPanel::FillLabels() {
  // Only changed texts are set, so that filling the labels never asks for another paint.
  auto set = [](QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
  };
  auto hint = [](QLabel* label, const QString& text) {
    if (label->toolTip() != text) label->setToolTip(text);
  };
  set(NumberLabel, QString::number(trackID_));
  set(NameLabel, trackName_);
  hint(NameLabel, trackName_);
  const QColor nameColor = IsReaderTrackName(trackName_) ? QColor(255, 255, 160) : QColor(Qt::white);
  // Compared first for the same reason as the texts: setting a palette during a paint would
  // request the next one.
  if (NameLabel->palette().color(QPalette::WindowText) != nameColor) {
    QPalette palette = NameLabel->palette();
    palette.setColor(QPalette::WindowText, nameColor);
    NameLabel->setPalette(palette);
  }
  set(InstrLabel, instrName_);
  hint(InstrLabel, instrName_);
  set(ProgLabel, progChangeValue_);
  bool isNumber = false;
  const qlonglong bytes = numBytes_.toLongLong(&isNumber);
  // Zero, or text that is no number, leaves the label and its hint as they are. Adding half a unit
  // rounds to the nearest: 1536 bytes give 2048 / 1024 = 2 KB, 1535 bytes give 1 KB.
  if (isNumber && bytes > 0) {
    set(BytesLabel,
        Fitting(BytesLabel, {numBytes_ + QStringLiteral(" Bytes"),
                             QString::number((bytes + 512) / 1024) + QStringLiteral(" KB"),
                             QString::number((bytes + 524288) / 1048576) + QStringLiteral(" MB")}));
    hint(BytesLabel, numBytes_ + QStringLiteral(" Bytes"));
  }
  const qlonglong events = numMIDImessages_.toLongLong(&isNumber);
  set(EventsLabel, isNumber ? Fitting(EventsLabel, {numMIDImessages_ + QStringLiteral(" Events"),
                                                    numMIDImessages_ + QStringLiteral(" Ev."),
                                                    Millions(events) + QStringLiteral(" Ev.")})
                            : numMIDImessages_ + QStringLiteral(" Events"));
  // The hint keeps the exact count even when the label shows a rounded one.
  hint(EventsLabel, numMIDImessages_ + QStringLiteral(" Events"));
}

// The toggle comes first because Down is then the state to send. The recolouring is posted after
// the transport call and covers all rows, since one solo affects whether other tracks sound.
// Without a manager only the button changes.
void TTrackInfoPanel::SoloClick() {
  SoloButton->Toggle();
  if (Manager != nullptr) {
    Manager->SetTrackSoloed(static_cast<int>(trackID_), SoloButton->Down);
    Manager->PostUpdateClipColors();
  }
}

void TTrackInfoPanel::MuteClick() {
  MuteButton->Toggle();
  if (Manager != nullptr) Manager->SetTrackMuted(static_cast<int>(trackID_), MuteButton->Down);
  // While AnySolo is set, the strip keeps the colour the manager last gave it. Otherwise this
  // track's mute alone picks the colour, and no other row has to change.
  if (!AnySolo.load(std::memory_order_acquire) && ClipPanel != nullptr) {
    ClipPanel->BackColor = MuteButton->Down ? QColor(96, 96, 96) : QColor(53, 53, 53);
    ClipPanel->update();
  }
}

}  // namespace zelbrin
