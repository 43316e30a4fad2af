/*
 * Shows a song's events, tempos, SysEx messages and time signatures on four tabs, each with a grid
 * over its own model. The constructor only builds the controls; the lists are filled when the
 * program shows the window, through showEvent and FormShow. After that, changing the track number
 * or the filter box refills the event list alone, reading the song again through song_. The fill
 * methods empty or replace the rows before they report missing storage, so a message never leaves
 * old rows behind it.
 */
#include "windows/EventWin.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"
#include "windows/EventListModels.h"
#include "windows/GridSetup.h"
#include "windows/WindowPlacement.h"

namespace zelbrin {

namespace {

constexpr int kFormWidth = 692;
constexpr int kDesignHeight = 611;
constexpr int kPanelHeight = 72;
constexpr int kRowHeight = 14;
constexpr int kFilterColumnWidth = 200;

QString TrackNameText(const TSMF& song, const R_ONE_TRACK& track) {
  return QString::fromStdString(SongText(song, track.TrackName));
}

// One tab: a panel of fixed height on top, the grid below it.
QWidget* MakeTab(QWidget*& panel, QWidget* parent) {
  auto* tab = new QWidget(parent);
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  panel = new QWidget(tab);
  panel->setFixedHeight(kPanelHeight);
  layout->addWidget(panel);
  return tab;
}

// "Anzahl ...-Messages=" with its read-only count beside it.
QLineEdit* AddCountRow(QWidget* panel, const QString& label) {
  auto* text = new QLabel(label, panel);
  text->move(13, 15);
  // The label is in no layout, so it must be sized before its right edge is read below. A right
  // edge at 140 puts the field at x = 160, one at 170 moves it to 178.
  text->adjustSize();
  auto* edit = new QLineEdit(panel);
  edit->setReadOnly(true);
  edit->setAlignment(Qt::AlignCenter);
  text->setBuddy(edit);
  // Beside its label also where the font is wider than the design's.
  edit->setGeometry(std::max(160, text->geometry().right() + 8), 13, 80, 23);
  return edit;
}

}  // namespace

TEventForm::TEventForm(const TSMF& song, QWidget* parent) : QWidget(parent), song_(song) {
  setWindowTitle(tr("Event-Liste"));
  // The models are children of the window and are deleted with it.
  events_ = new EventListModel(this);
  tempos_ = new TempoListModel(this);
  sysEx_ = new SysExListModel(this);
  taktart_ = new TaktartListModel(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(this);
  layout->addWidget(PageControl);

  // Reused for all four tabs: each MakeTab call overwrites it, so the controls of one panel must
  // be created before the next tab is made.
  QWidget* panel = nullptr;
  QWidget* tab = MakeTab(panel, PageControl);
  LabelTrackNo = new QLabel(tr("Spur Nr."), panel);
  QFont big = LabelTrackNo->font();
  big.setPointSize(14);
  LabelTrackNo->setFont(big);
  LabelTrackNo->move(6, 6);
  UpDown1 = new QSpinBox(panel);
  UpDown1->setGeometry(83 + 40, 1, 56, 24);
  Label2 = new QLabel("Track 1", panel);
  Label2->setGeometry(190, 6, 480, 20);
  auto* checkGroup = new QGroupBox(panel);
  checkGroup->setGeometry(6, 27, 220, 40);
  OnlyNotes = new QCheckBox("Only NoteOn + NoteOff", checkGroup);
  OnlyNotes->move(8, 10);
  // One width for each of the model's eight columns, in column order. The grid's parent must be
  // the tab, because the loop below finds the tab's title through parentWidget().
  EventGrid = MakeGrid(events_, kRowHeight, {32, 90, 90, 100, 60, 60, 50, 200}, tab);
  tab->layout()->addWidget(EventGrid);
  PageControl->addTab(tab, "MIDI Events");

  tab = MakeTab(panel, PageControl);
  NumTempoMessagesNew = AddCountRow(panel, tr("Anzahl Tempo-Messages="));
  TempoGrid = MakeGrid(tempos_, kRowHeight, {32, 90, 90, 100, 60, 60, 50, 200}, tab);
  tab->layout()->addWidget(TempoGrid);
  PageControl->addTab(tab, tr("Tempo-Liste"));

  tab = MakeTab(panel, PageControl);
  NumSysExMessages = AddCountRow(panel, tr("Anzahl SysEx-Messages="));
  SysExGrid = MakeGrid(sysEx_, kRowHeight, {32, 90, 90, 250, 210}, tab);
  tab->layout()->addWidget(SysExGrid);
  PageControl->addTab(tab, "SysEx Data");

  tab = MakeTab(panel, PageControl);
  NumTaktartMessages = AddCountRow(panel, tr("Anzahl Taktart-Messages="));
  TaktartGrid = MakeGrid(taktart_, kRowHeight, {32, 90, 90, 100, 210}, tab);
  tab->layout()->addWidget(TaktartGrid);
  PageControl->addTab(tab, tr("Taktart-Liste"));

  LabelTrackNo->setBuddy(UpDown1);
  // Each grid is named as its tab is labelled.
  for (QTableView* grid : {EventGrid, TempoGrid, SysExGrid, TaktartGrid})
    grid->setAccessibleName(PageControl->tabText(PageControl->indexOf(grid->parentWidget())));

  // FormCreate
  resize(kFormWidth, kDesignHeight);
  // The range is set before the signals are connected, so it cannot start a fill from the
  // constructor. A song with no tracks still gets the range 1 to 1.
  UpDown1->setRange(1, std::max<int>(1, song_.NumTracks));
  Label2->setText(TrackNameText(song_, song_.Tracks[1]));

  connect(UpDown1, &QSpinBox::valueChanged, this, &TEventForm::UpDown1Click);
  // clicked, unlike toggled, is not sent when code changes the box with setChecked; only a user's
  // click refills the list.
  connect(OnlyNotes, &QCheckBox::clicked, this, &TEventForm::CheckGroupEventsItemClick);
  for (QTableView* grid : {EventGrid, TempoGrid, SysExGrid, TaktartGrid})
    connect(grid, &QTableView::clicked, this, &TEventForm::GridClick);
}

TEventForm::~TEventForm() = default;

void TEventForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window brought back from the task bar shows the same song; only a show by the program
  // refreshes the lists.
  if (!event->spontaneous()) FormShow();
}

void TEventForm::FormShow() {
  {
    // If the song now has fewer tracks, the spin box lowers its value and would send valueChanged,
    // filling the list for that track just before track 1 is listed below. The block ends with
    // this scope, so later changes by the user come through.
    const QSignalBlocker block(UpDown1);
    UpDown1->setRange(1, std::max<int>(1, song_.NumTracks));
  }
  Label2->setText(TrackNameText(song_, song_.Tracks[1]));
  // Every program-made show starts with track 1 and, at the end, with the first tab, whatever was
  // selected before.
  FillEventList(1);
  FillTempoList();
  FillSysExList();
  FillTaktartList();
  PlaceWindow();
  PageControl->setCurrentIndex(0);
}

void TEventForm::FillEventList(int track) {
  // Tracks are numbered from 1. A number outside the song is ignored without a message, and the
  // present list stays as it is.
  if (track < 1 || track > song_.Tracks.Count()) return;
  const R_ONE_TRACK& store = song_.Tracks[track];
  if (store.FirstEvent == nullptr) {
    // The rows of the previously listed track must not remain under the error. A track with
    // storage but no events does not come here; it simply gives an empty grid.
    events_->Clear();
    ShowMessage("Program Error:  TRACK memory = NIL !");
    return;
  }
  LabelTrackNo->setText(tr("Spur Nr. %1").arg(track));
  // The label is in no layout and does not grow by itself when the number is added to its text.
  LabelTrackNo->adjustSize();
  Label2->setText(TrackNameText(song_, store));
  events_->Fill(store, track, song_.Division, OnlyNotes->isChecked());
}

void TEventForm::FillTempoList() {
  tempos_->Fill(song_.TempoList, song_.Division);
  // Counts the rows actually listed, so field and grid agree even where the stored count was
  // limited to the available memory.
  NumTempoMessagesNew->setText(QString::number(tempos_->EntryCount()));
  if (song_.TempoList.FirstEvent == nullptr) ShowMessage("Program Error:  TempoTRACK memory = NIL !");
}

void TEventForm::FillSysExList() {
  // This count comes from the chain itself, not from the grid, so it is shown even when Fill
  // refuses the list.
  NumSysExMessages->setText(QString::number(song_.MySysExList.NumSysExMessages()));
  if (!sysEx_->Fill(song_.MySysExList, song_.Division)) ShowMessage("Program Error:  SysEx memory = NIL !");
}

void TEventForm::FillTaktartList() {
  // A missing store gives zero rows here, so the grid and the count are already up to date when
  // the message appears.
  taktart_->Fill(song_.TimeSigList, song_.Division);
  NumTaktartMessages->setText(QString::number(taktart_->EntryCount()));
  if (song_.TimeSigList.FirstEvent == nullptr) ShowMessage("Program Error:  TaktartTRACK memory = NIL !");
}

void TEventForm::UpDown1Click() {
  FillEventList(UpDown1->value());
}

void TEventForm::CheckGroupEventsItemClick() {
  // FillEventList can return early without touching the rows; clearing first keeps rows made under
  // the old filter setting from staying.
  events_->Clear();
  FillEventList(UpDown1->value());
  // Set at every click on the filter box, so it also replaces a width the user has dragged for
  // this column.
  EventGrid->setColumnWidth(6, kFilterColumnWidth);
}

void TEventForm::GridClick() {
  // The grids are for reading only; a click on a cell gives a beep and changes no data.
  MessageBeep();
}

void TEventForm::PlaceWindow() {
  // From the top left corner down to one panel height above a panel along the bottom edge;
  // without such a panel, down to the bottom of the free area.
  const ScreenArea area = ScreenAreaOf(this);
  const int panel = area.BottomPanelHeight();
  // With a panel 40 pixels high whose top is at 1040, the window ends at 1000. QRect::bottom() is
  // the last row inside the area, so 1 is added to get the edge: rows 0 to 1079 give 1080.
  const int bottom = panel > 0 ? area.BottomPanelTop() - panel : area.Available.bottom() + 1;
  // The lower limit keeps the controls usable when the free area is very small or the panel very
  // high.
  const int height = std::max(bottom - area.Available.top(), minimumSizeHint().height());
  move(area.Available.topLeft());
  resize(width(), height);
}

TEventForm* ShowEventWindow(const TSMF* song, const QString& caption) {
  if (song == nullptr) return nullptr;
  // Checked before the window is created, because showing it would list track 1 and report the
  // missing storage as a program error.
  if (song->Tracks[1].FirstEvent == nullptr) {
    ShowMessage(TEventForm::tr("Dieser Track enthält keine Events.").toStdString());
    return nullptr;
  }
  auto* form = new TEventForm(*song);
  form->setWindowTitle(caption);
  // A show by the program reaches FormShow through showEvent, so the lists are filled and the
  // window is placed without a further call.
  form->show();
  return form;
}

}  // namespace zelbrin
