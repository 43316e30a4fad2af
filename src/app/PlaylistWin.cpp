/*
 * Builds the playlist window and turns clicks, keys, drops and dialogs into changes of the
 * PlaylistModel. The grid views the model through the search filter, so a grid row has to go
 * through EntryOfGridRow before it can name an entry. User actions edit the model, and the signals
 * of the model and the selection bring SelectedRow up to date. SelectedRow counts from 1 because
 * row 0 is the header, while entries count from 0. File names travel as byte strings, and
 * lastFolder, shared with the caller, keeps its closing slash.
 */
#include "app/PlaylistWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/FileNameBytes.h"
#include "app/PlaylistModel.h"
#include "app/PlaylistSearch.h"
#include "song/FileNames.h"
#include "song/FindFiles.h"
#include "song/M3uList.h"
#include "song/Messages.h"

namespace zelbrin {

namespace {
using Repeat = PlaylistSequence::Repeat;
// The repeat box's items, in their order.
constexpr Repeat kRepeatItems[] = {Repeat::Off, Repeat::One, Repeat::All};

QToolButton* StripButton(const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setAutoRaise(false);
  return b;
}
}  // namespace

// Both references are kept, not copied, so playlist and lastFolder must outlive the window. The
// order of the steps matters: BuildControls connects the search field to SetSearchText while
// search is still null, so no text may be set there before the filter is created. FormCreate comes
// last because FillGrid needs the grid.
TPlaylistForm::TPlaylistForm(PlaylistModel& playlist_, std::string& lastFolder_)
    : QWidget(nullptr), playlist(playlist_), lastFolder(lastFolder_) {
  setAcceptDrops(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(this);
  top->setFixedHeight(29);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(2, 2, 2, 2);
  Button1 = new QPushButton(tr("Datei hinzufügen"), top);
  // Never narrower than its text, which a larger font or another language makes wider.
  Button1->setFixedSize(std::max(130, Button1->sizeHint().width()),
                        std::max(25, Button1->sizeHint().height()));
  connect(Button1, &QPushButton::clicked, this, &TPlaylistForm::Button1Click);
  LabelHint = new QLabel(tr("Bitte rechte Maustaste benutzen !"), top);
  QFont small = LabelHint->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  LabelHint->setFont(small);
  topLayout->addWidget(Button1);
  topLayout->addWidget(LabelHint, 1);
  layout->addWidget(top);

  auto* strip = new QWidget(this);
  // Filled before the resize below, whose height counts the controls through the strip's size
  // hint.
  BuildControls(strip);
  layout->addWidget(strip);
  // The grid keeps the height it had before the strip came; the strip adds its own.
  resize(408, 300 + strip->sizeHint().height());

  search = new PlaylistSearchProxy(playlist, this);
  PlaylistGrid = new QTableView(this);
  // setModel gives the grid a new selection model. The connections to selectionModel() further
  // down must therefore come after it, and another setModel later would leave them on the old one.
  PlaylistGrid->setModel(search);
  PlaylistGrid->verticalHeader()->hide();
  PlaylistGrid->verticalHeader()->setDefaultSectionSize(18);
  PlaylistGrid->verticalHeader()->setMinimumSectionSize(18);
  PlaylistGrid->setShowGrid(true);
  PlaylistGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlaylistGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  PlaylistGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Rows are dragged to a new place; files dragged in from outside go to the window.
  PlaylistGrid->setDragEnabled(true);
  PlaylistGrid->setAcceptDrops(true);
  PlaylistGrid->setDropIndicatorShown(true);
  // InternalMove makes the grid refuse drags that start anywhere else. A drag of files is thus
  // passed on to the parent, where dragEnterEvent and dropEvent handle it.
  PlaylistGrid->setDragDropMode(QAbstractItemView::InternalMove);
  // A dropped row goes in between others instead of overwriting the one under the mouse.
  PlaylistGrid->setDragDropOverwriteMode(false);
  // The one column always fills the grid's width, whatever the window's size.
  PlaylistGrid->horizontalHeader()->setStretchLastSection(true);
  PlaylistGrid->setWordWrap(false);
  // Tab leaves the grid for the button; the arrow keys move between entries.
  PlaylistGrid->setTabKeyNavigation(false);
  PlaylistGrid->setTextElideMode(Qt::ElideMiddle);
  PlaylistGrid->setToolTip(tr("Rechte Maustaste für löschen + Reihenfolge ändern"));
  PlaylistGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(PlaylistGrid, 1);

  PopupMenu1 = new QMenu(this);
  PMup = PopupMenu1->addAction(tr("nach oben"), this, &TPlaylistForm::PMupClick);
  PMdown = PopupMenu1->addAction(tr("nach unten"), this, &TPlaylistForm::PMdownClick);
  PMdelete = PopupMenu1->addAction(tr("löschen"), this, &TPlaylistForm::PMdeleteClick);
  PopupMenu1->addSeparator();
  PMplayNext = PopupMenu1->addAction(tr("als Nächstes spielen"), this, &TPlaylistForm::PMplayNextClick);
  // The menu's entries from the keyboard while the grid has the focus; each checks, as the menu
  // does, whether it applies to the marked row.
  const auto key = [this](const QKeySequence& keys, void (TPlaylistForm::*click)()) {
    // WidgetShortcut limits the key to the grid itself having the focus, so Delete in the search
    // field still edits the text there.
    auto* shortcut = new QShortcut(keys, PlaylistGrid, nullptr, nullptr, Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, click);
  };
  key(QKeySequence(Qt::CTRL | Qt::Key_Up), &TPlaylistForm::PMupClick);
  key(QKeySequence(Qt::CTRL | Qt::Key_Down), &TPlaylistForm::PMdownClick);
  key(QKeySequence::Delete, &TPlaylistForm::PMdeleteClick);
  PlaylistGrid->setAccessibleName(tr("Playliste"));
  PlaylistGrid->setAccessibleDescription(
      tr("Strg+Pfeil nach oben und unten verschieben den Eintrag, Entf löscht ihn; "
         "die Menütaste öffnet das Menü."));
  // Keeps SelectedRow on the current grid row. If the search shows entries 2 and 5, a click on the
  // second grid row (1) finds entry 5 and sets SelectedRow to 6. A row without an entry gives -1
  // and leaves SelectedRow as it was.
  connect(PlaylistGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            const int entry = current.isValid() ? EntryOfGridRow(current.row()) : -1;
            if (entry >= 0) PlaylistGridSelectCell(entry + 1);
          });
  // A change of layout carries the current index along without a currentChanged signal, so
  // SelectedRow would keep the old position. This reads the index again, and returns it for the
  // handler of removed rows below.
  const auto followCurrent = [this] {
    const QModelIndex current = PlaylistGrid->selectionModel()->currentIndex();
    const int entry = current.isValid() ? EntryOfGridRow(current.row()) : -1;
    if (entry >= 0) PlaylistGridSelectCell(entry + 1);
    return current;
  };
  // Dragged rows take their marks along; the menu then acts on the row the user sees marked.
  connect(&playlist, &QAbstractItemModel::layoutChanged, this, followCurrent);
  // The grid moves its current row off removed ones while they are still counted; once they
  // are gone, that row is marked and is the one the menu acts on. Told by the list, after the
  // search has renumbered its rows.
  connect(&playlist, &QAbstractItemModel::rowsRemoved, this, [this, followCurrent] {
    const QModelIndex current = followCurrent();
    if (current.isValid() && !PlaylistGrid->selectionModel()->hasSelection())
      PlaylistGrid->selectionModel()->select(current,
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
  });
  connect(PlaylistGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The actions are enabled or disabled before the menu opens, as their states depend on the row
    // and the marks of this moment.
    PopupMenu1Popup();
    // Right-aligned: the menu opens to the left of the mouse.
    const QPoint global = PlaylistGrid->viewport()->mapToGlobal(at);
    PopupMenu1->popup(global - QPoint(PopupMenu1->sizeHint().width(), 0));
  });

  // A replaceable question: the count is read when it is asked, and ClearClick goes ahead without
  // asking if the function is empty.
  ConfirmClear = [this] {
    return QMessageBox::question(this, windowTitle(),
                                 tr("Alle %1 Einträge aus der Liste nehmen?").arg(playlist.Size())) ==
           QMessageBox::Yes;
  };

  FormCreate();
}

// Lays out the strip in three lines: filling the list, playing it, searching it. Called once by
// the constructor, before the grid exists.
void TPlaylistForm::BuildControls(QWidget* strip) {
  auto* rows = new QVBoxLayout(strip);
  rows->setContentsMargins(2, 0, 2, 2);
  rows->setSpacing(2);
  auto* fill = new QHBoxLayout;
  ButtonAddFiles = StripButton(tr("Dateien…"), strip);
  ButtonAddFiles->setToolTip(tr("Mehrere Dateien auf einmal hinzufügen"));
  connect(ButtonAddFiles, &QToolButton::clicked, this, &TPlaylistForm::AddFilesClick);
  ButtonAddFolder = StripButton(tr("Ordner…"), strip);
  ButtonAddFolder->setToolTip(tr("Einen Ordner mit seinen Unterordnern hinzufügen"));
  connect(ButtonAddFolder, &QToolButton::clicked, this, &TPlaylistForm::AddFolderClick);
  ButtonLists = StripButton(tr("Listen"), strip);
  ButtonLists->setPopupMode(QToolButton::InstantPopup);
  ListsMenu = new QMenu(ButtonLists);
  ButtonLists->setMenu(ListsMenu);
  // Owned by the window and not by ListsMenu. The menu is cleared at each opening, which deletes
  // the actions it owns; this one has to survive with its check mark.
  ExportRelative = new QAction(tr("Pfade relativ zur Liste schreiben"), this);
  ExportRelative->setCheckable(true);
  ExportRelative->setChecked(true);
  connect(ListsMenu, &QMenu::aboutToShow, this, [this] {
    // The menu is built anew each time it opens. Handlers of the signal add their actions first,
    // and the separator is put in only if they added some.
    ListsMenu->clear();
    emit ListsMenuAboutToShow(ListsMenu);
    if (!ListsMenu->isEmpty()) ListsMenu->addSeparator();
    ListsMenu->addAction(tr("M3U importieren …"), this, &TPlaylistForm::ImportClick);
    ListsMenu->addAction(tr("M3U exportieren …"), this, &TPlaylistForm::ExportClick);
    ListsMenu->addAction(ExportRelative);
  });
  ButtonClear = StripButton(tr("Leeren"), strip);
  ButtonClear->setToolTip(tr("Liste leeren"));
  connect(ButtonClear, &QToolButton::clicked, this, &TPlaylistForm::ClearClick);
  SearchEdit = new QLineEdit(strip);
  SearchEdit->setPlaceholderText(tr("Suchen"));
  SearchEdit->setClearButtonEnabled(true);
  SearchEdit->setToolTip(tr("Titel, Interpret oder Dateiname"));
  // A screen reader says no placeholder once text is typed.
  SearchEdit->setAccessibleName(SearchEdit->placeholderText());
  connect(SearchEdit, &QLineEdit::textChanged, this, &TPlaylistForm::SetSearchText);
  fill->addWidget(ButtonAddFiles);
  fill->addWidget(ButtonAddFolder);
  fill->addWidget(ButtonLists, 1);
  fill->addWidget(ButtonClear);
  rows->addLayout(fill);

  auto* play = new QHBoxLayout;
  RepeatBox = new QComboBox(strip);
  // These items must stand in the order of kRepeatItems, because ShowOptions and Options translate
  // between the two by index alone.
  RepeatBox->addItem(tr("Wiederholen: aus"));
  RepeatBox->addItem(tr("Wiederholen: Titel"));
  RepeatBox->addItem(tr("Wiederholen: Liste"));
  ShuffleBox = new QCheckBox(tr("Zufällig"), strip);
  ShuffleBox->setToolTip(tr("Jeder Eintrag einmal, in zufälliger Reihenfolge"));
  GapSpin = new QSpinBox(strip);
  GapSpin->setRange(0, kMaxGapSeconds);
  GapSpin->setPrefix(tr("Pause "));
  GapSpin->setSuffix(tr(" s"));
  GapSpin->setToolTip(tr("Stille zwischen zwei Liedern"));
  GapSpin->setAccessibleName(GapSpin->toolTip());
  ButtonPlayNext = StripButton(tr("als Nächstes"), strip);
  ButtonPlayNext->setToolTip(tr("Die markierten Einträge nach dem laufenden Lied spielen"));
  connect(ButtonPlayNext, &QToolButton::clicked, this, &TPlaylistForm::PMplayNextClick);
  // Connected after the items are in: the first addItem moves the box from index -1 to 0, which
  // would otherwise send OptionsChanged while the window is still being built.
  connect(RepeatBox, &QComboBox::currentIndexChanged, this, &TPlaylistForm::SendOptions);
  connect(ShuffleBox, &QCheckBox::toggled, this, &TPlaylistForm::SendOptions);
  connect(GapSpin, &QSpinBox::valueChanged, this, &TPlaylistForm::SendOptions);
  play->addWidget(RepeatBox);
  play->addWidget(ShuffleBox);
  play->addWidget(GapSpin);
  play->addStretch(1);
  play->addWidget(ButtonPlayNext);
  rows->addLayout(play);
  rows->addWidget(SearchEdit);
}

void TPlaylistForm::FormCreate() {
  FillGrid();
  SelectedRow = 1;
}

// Counts the rows of the playlist and not those of the grid, so a search does not change the
// result.
int TPlaylistForm::RowCount() const {
  return playlist.rowCount() + 1;
}

// Row r is row r - 1 of the model: row 3 reads model row 2. The search filter plays no part here
// either.
QString TPlaylistForm::RowText(int r) const {
  if (r == 0) return playlist.headerData(0, Qt::Horizontal).toString();
  return playlist.Text(r - 1, 0);
}

// Refills the model, then colours the grid. Only the grid's own palette is changed, starting from
// a copy, so its other colours stay those of the desktop.
void TPlaylistForm::FillGrid() {
  playlist.Refill();
  QPalette pal = PlaylistGrid->palette();
  pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xFF));
  // The grid stays light on a dark desktop too: its text stays dark on it.
  pal.setColor(QPalette::Text, Qt::black);
  PlaylistGrid->setPalette(pal);
}

void TPlaylistForm::Button1Click() {
  const QString chosen =
      QFileDialog::getOpenFileName(this, QString(), QFile::decodeName(QByteArray::fromStdString(lastFolder)),
                                   tr("MIDI-Standart-Datei (*.mid *.MID);;Karaoke-Datei (*.kar *.KAR)"));
  if (chosen.isEmpty()) return;
  const std::string name = FileNameBytes(chosen);
  if (!AddChosenFile(name)) return;
  // Remembered only once the file was accepted. The slash is kept: "/music/a.mid" has its last
  // slash at index 6, and the first 7 bytes are "/music/". A name without a slash gives an empty
  // folder, since npos + 1 is 0.
  lastFolder = name.substr(0, name.rfind('/') + 1);
}

// Judges the file by its name alone; unlike AddDroppedFiles, it does not ask here whether the file
// exists.
bool TPlaylistForm::AddChosenFile(const std::string& path) {
  if (!IsMidOrKarFileName(path)) return false;
  playlist.Append({path});
  return true;
}

// Drops and both of the strip's add buttons end here. A folder is replaced in its place by the
// files found below it, so with a file, a folder and another file the folder's songs land in the
// middle. Paths that are neither a folder nor an existing MIDI file are passed over without a
// message; the returned count is the way to notice.
int TPlaylistForm::AddDroppedFiles(const std::vector<std::string>& paths) {
  // One append for the whole drop: one insertion for the grid, one write of the settings.
  std::vector<std::string> added;
  for (const std::string& path : paths) {
    if (IsExistingFolder(path)) {
      // A fresh list for each folder keeps the paths gathered so far out of reach of FindFiles.
      std::vector<std::string> found;
      FindFiles(found, path, MidiFileExtensionList());
      added.insert(added.end(), found.begin(), found.end());
    } else if (IsExistingFile(path) && IsMidiFileName(path)) {
      added.push_back(path);
    }
  }
  playlist.Append(added);
  return static_cast<int>(added.size());
}

void TPlaylistForm::AddFilesClick() {
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, QString(), QFile::decodeName(QByteArray::fromStdString(lastFolder)), MidiFileDialogFilter());
  if (chosen.isEmpty()) return;
  std::vector<std::string> names;
  for (const QString& name : chosen) names.push_back(FileNameBytes(name));
  AddDroppedFiles(names);
  // The list is not empty here, so front() exists. The first name stands for all of them, and its
  // folder is remembered even if none of the files was added, unlike in Button1Click.
  lastFolder = names.front().substr(0, names.front().rfind('/') + 1);
}

void TPlaylistForm::AddFolderClick() {
  const QString chosen = QFileDialog::getExistingDirectory(
      this, QString(), QFile::decodeName(QByteArray::fromStdString(lastFolder)));
  if (chosen.isEmpty()) return;
  // Takes the same path as a dropped folder and leaves lastFolder alone.
  AddDroppedFiles({FileNameBytes(chosen)});
}

void TPlaylistForm::ClearClick() {
  // The tests run from left to right: an empty list asks nothing, and a missing ConfirmClear
  // counts as consent.
  if (playlist.Empty() || (ConfirmClear && !ConfirmClear())) return;
  playlist.SetEntries({});
  // Set by hand, because an empty list has no entry from which the selection handlers could take a
  // new row.
  SelectedRow = 1;
}

// Accepts whatever brings URLs; which of them are usable is decided at the drop.
void TPlaylistForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TPlaylistForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  // Web addresses and other URLs without a local file are left out; the drop is accepted all the
  // same, even if nothing remains.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(LocalFileBytes(url));
  event->acceptProposedAction();
  AddDroppedFiles(paths);
}

// aRow counts the header, so the first entry is 1. The value is stored unchecked, and its readers,
// MarkedEntries and PopupMenu1Popup, test it against the number of entries.
void TPlaylistForm::PlaylistGridSelectCell(int aRow) {
  SelectedRow = aRow;
}

// Returns -1 for a row the grid does not have, and for the empty row shown when the playlist holds
// nothing: that row exists in the model but lies at or beyond EntryCount.
int TPlaylistForm::EntryOfGridRow(int row) const {
  const QModelIndex source = search->mapToSource(search->index(row, 0));
  return source.isValid() && source.row() < playlist.EntryCount() ? source.row() : -1;
}

std::vector<size_t> TPlaylistForm::MarkedEntries() const {
  std::vector<size_t> marked;
  for (const QModelIndex& at : PlaylistGrid->selectionModel()->selectedRows()) {
    const int entry = EntryOfGridRow(at.row());
    if (entry >= 0) marked.push_back(static_cast<size_t>(entry));
  }
  // The selection reports its rows in no dependable order; callers rely on list order, so marks on
  // 4 and 1 come out as 1, 4.
  std::sort(marked.begin(), marked.end());
  // One marked row or none: the menu acts on the row last selected, as it always did.
  if (marked.size() <= 1) {
    // The single mark gives way to SelectedRow: with SelectedRow 3 the result is entry 2. If
    // SelectedRow lies outside the list, for example after clearing it, the result is empty.
    marked.clear();
    if (SelectedRow >= 1 && SelectedRow <= playlist.EntryCount())
      marked.push_back(static_cast<size_t>(SelectedRow - 1));
  }
  return marked;
}

// Replaces the marks and makes the last entry given the current one. Entries hidden by the search
// have no grid row and are skipped. An empty list removes the marks but leaves SelectedRow alone.
void TPlaylistForm::MarkEntries(const std::vector<size_t>& entries) {
  QItemSelection selection;
  for (size_t e : entries) {
    const QModelIndex at = search->mapFromSource(playlist.index(static_cast<int>(e), 0));
    if (at.isValid()) selection.select(at, at);
  }
  PlaylistGrid->selectionModel()->select(selection,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (entries.empty()) return;
  const QModelIndex last = search->mapFromSource(playlist.index(static_cast<int>(entries.back()), 0));
  // NoUpdate moves the current row without touching the marks just set.
  if (last.isValid()) PlaylistGrid->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
  // Set directly as well, since no currentChanged arrives when the row is hidden or was already
  // the current one.
  SelectedRow = static_cast<int32_t>(entries.back() + 1);
}

// Works out which actions apply and stores the answer in their enabled states, which the click
// methods then use as their gate. With three entries, row 1 can only go down and row 3 only up.
void TPlaylistForm::PopupMenu1Popup() {
  const int r = SelectedRow;
  const int entries = static_cast<int>(playlist.Size());
  const bool onEntry = r >= 1 && r <= entries;
  PMup->setEnabled(r != 1 && onEntry && r - 1 >= 1);
  PMdown->setEnabled(r != RowCount() - 1 && onEntry && r + 1 <= entries);
  // Several marks allow deletion even when SelectedRow itself is on no entry.
  const bool several = MarkedEntries().size() > 1;
  PMdelete->setEnabled(!playlist.Empty() && (onEntry || several));
  PMplayNext->setEnabled(!MarkedEntries().empty());
}

void TPlaylistForm::PMupClick() {
  // A shortcut or a direct call comes without the menu opening, so the states could be stale; they
  // are worked out anew. The move concerns SelectedRow alone, even if several rows are marked:
  // with SelectedRow 3, entries 2 and 1 change places.
  PopupMenu1Popup();
  if (PMup->isEnabled())
    playlist.Swap(static_cast<size_t>(SelectedRow - 1), static_cast<size_t>(SelectedRow - 2));
}

void TPlaylistForm::PMdownClick() {
  // As in PMupClick, but towards the end: with SelectedRow 3, entries 2 and 3 change places. The
  // check guarantees that the second one exists.
  PopupMenu1Popup();
  if (PMdown->isEnabled())
    playlist.Swap(static_cast<size_t>(SelectedRow - 1), static_cast<size_t>(SelectedRow));
}

void TPlaylistForm::PMdeleteClick() {
  PopupMenu1Popup();
  if (!PMdelete->isEnabled()) return;
  // The highlighted row moves when the last one goes; the selection follows it, so the menu
  // always acts on the row the user sees marked.
  playlist.RemoveSome(MarkedEntries());
}

// The list itself is not changed here; the entries go out in list order through the signal, and
// nothing is sent when there are none.
void TPlaylistForm::PMplayNextClick() {
  const std::vector<size_t> marked = MarkedEntries();
  if (!marked.empty()) emit PlayNextRequested(marked);
}

// Serves both the typed text and calls from code. A call with new text sets the field, whose
// signal enters here a second time; the texts are then equal, so the nesting ends after one level.
// The outer call then hands the filter the same text again.
void TPlaylistForm::SetSearchText(const QString& text) {
  if (SearchEdit->text() != text) SearchEdit->setText(text);  // comes back here through the signal
  search->SetSearchText(text);
}

// Goes through the filter's rows from top to bottom and leaves out the empty row of an empty
// playlist.
std::vector<size_t> TPlaylistForm::ShownEntries() const {
  std::vector<size_t> shown;
  for (int row = 0; row < search->rowCount(); ++row) {
    const int entry = EntryOfGridRow(row);
    if (entry >= 0) shown.push_back(static_cast<size_t>(entry));
  }
  return shown;
}

void TPlaylistForm::ShowListName(const QString& name) {
  ButtonLists->setText(tr("Liste: %1").arg(name));
}

void TPlaylistForm::ImportClick() {
  const QString chosen =
      QFileDialog::getOpenFileName(this, QString(), QFile::decodeName(QByteArray::fromStdString(lastFolder)),
                                   tr("Playlisten (*.m3u *.m3u8 *.M3U *.M3U8)"));
  if (!chosen.isEmpty()) ImportM3u(FileNameBytes(chosen));
}

void TPlaylistForm::ExportClick() {
  QString chosen =
      QFileDialog::getSaveFileName(this, QString(), QFile::decodeName(QByteArray::fromStdString(lastFolder)),
                                   tr("M3U8-Playliste (*.m3u8);;M3U-Playliste (*.m3u)"));
  if (chosen.isEmpty()) return;
  // A name without an ending gets one: "Abend" becomes "Abend.m3u8", while "Abend.m3u" stays as it
  // is.
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".m3u8");
  ExportM3u(FileNameBytes(chosen), ExportRelative->isChecked());
}

// Reads the whole file, appends what was understood and then reports the rest. The two early
// returns leave the playlist and lastFolder unchanged; a readable file counts as success even if
// it yields no entry.
bool TPlaylistForm::ImportM3u(const std::string& file) {
  const QString shown = ShownFileName(file);
  QFile in(QFile::decodeName(QByteArray::fromStdString(file)));
  // A list of 100 000 songs is some megabytes; anything far larger is no list.
  constexpr qint64 kMaxListBytes = 64LL << 20;
  if (!in.open(QIODevice::ReadOnly)) {
    ShowMessage(
        tr("Die Playliste %1 kann nicht gelesen werden: %2").arg(shown, in.errorString()).toStdString());
    return false;
  }
  // Tested before readAll, so that a huge file is not loaded into memory. 64 << 20 is 67 108 864
  // bytes, and a file of exactly that size still passes.
  if (in.size() > kMaxListBytes) {
    ShowMessage(tr("Die Datei %1 ist zu groß für eine Playliste.").arg(shown).toStdString());
    return false;
  }
  const QByteArray bytes = in.readAll();
  // The view does not copy, so bytes has to live through the parsing. The second argument is the
  // list's own folder: "/music/lists/a.m3u" gives "/music/lists/".
  const M3uRead read = ParseM3u(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                file.substr(0, file.rfind('/') + 1));
  // Filled in step: the same index in both belongs to the same song, which Append relies on.
  std::vector<std::string> paths, titles;
  QStringList missing;
  for (const M3uEntry& e : read.entries) {
    paths.push_back(e.path);
    titles.push_back(e.title);
    // Kept all the same: the disk may only be plugged in later, and auto-play passes them.
    if (!IsExistingFile(e.path)) missing.append(ShownFileName(e.path));
  }
  playlist.Append(paths, &titles);
  // A list taken over without any remark is imported silently.
  if (!read.skipped.empty() || !missing.isEmpty()) {
    QStringList lines;
    // %n is filled in by tr from its last argument, which also picks the plural form; this leaves
    // just %1 for arg.
    lines << tr("%1: %n Einträge übernommen.", nullptr, static_cast<int>(paths.size())).arg(shown);
    for (const M3uSkipped& note : read.skipped) {
      switch (note.why) {
        case M3uSkipped::Why::BadInfo:
          lines << tr("Zeile %1: #EXTINF ohne Titel").arg(note.line);
          break;
        case M3uSkipped::Why::OtherHost:
          lines << tr("Zeile %1 übergangen: eine Datei auf einem anderen Rechner").arg(note.line);
          break;
        case M3uSkipped::Why::NotLocal:
          lines << tr("Zeile %1 übergangen: keine Datei").arg(note.line);
          break;
        case M3uSkipped::Why::NotMidi:
          // The path goes in last. Put in earlier, a "%2" within a file name would be replaced by
          // the next arg.
          lines
              << tr("Zeile %1 übergangen: keine MIDI-Datei: %2").arg(note.line).arg(ShownFileName(note.path));
          break;
      }
    }
    // A long list of missing files is shown by its beginning.
    constexpr int kShownMissing = 10;
    // With 13 missing files, ten are named and the line after them says 3 more; with exactly ten
    // that line is left out.
    for (int i = 0; i < std::min<int>(kShownMissing, static_cast<int>(missing.size())); ++i)
      lines << tr("Nicht gefunden: %1").arg(missing[i]);
    if (missing.size() > kShownMissing)
      lines << tr("… und %n weitere nicht gefunden", nullptr,
                  static_cast<int>(missing.size() - kShownMissing));
    ShowMessage(lines.join(QStringLiteral("\r\n")).toStdString());
  }
  lastFolder = file.substr(0, file.rfind('/') + 1);
  return true;
}

// Writes the whole playlist, whatever the search hides. Entries that WriteM3u leaves out are
// reported afterwards, and the result is still true, because the file itself was written.
bool TPlaylistForm::ExportM3u(const std::string& file, bool relative) {
  std::vector<M3uEntry> entries;
  for (size_t i = 0; i < playlist.Size(); ++i) entries.push_back({playlist.Entry(i), playlist.Info(i).title});
  size_t leftOut = 0;
  const std::string text = WriteM3u(entries, file.substr(0, file.rfind('/') + 1), relative, &leftOut);
  QSaveFile out(QFile::decodeName(QByteArray::fromStdString(file)));
  // QSaveFile writes to a temporary file and commit puts it in the place of the old one. The order
  // of the && chain keeps commit from running after a failed or short write, so an existing list
  // then stays intact.
  const bool written =
      out.open(QIODevice::WriteOnly) &&
      out.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
      out.commit();
  if (!written) {
    ShowMessage(tr("Die Playliste %1 kann nicht geschrieben werden: %2")
                    .arg(ShownFileName(file), out.errorString())
                    .toStdString());
    return false;
  }
  if (leftOut > 0)
    ShowMessage(tr("%n Einträge mit einem Zeilenumbruch im Namen fehlen in der Liste.", nullptr,
                   static_cast<int>(leftOut))
                    .toStdString());
  return true;
}

// Setting the controls fires the same signals as the user's changes. The flag makes SendOptions
// ignore them, so it must be set before the first setter and cleared after the last.
void TPlaylistForm::ShowOptions(const PlaylistOptions& options) {
  showingOptions = true;
  const auto item = std::find(std::begin(kRepeatItems), std::end(kRepeatItems), options.repeat);
  RepeatBox->setCurrentIndex(static_cast<int>(item - std::begin(kRepeatItems)));
  ShuffleBox->setChecked(options.shuffle);
  GapSpin->setValue(options.gapSeconds);
  showingOptions = false;
}

PlaylistOptions TPlaylistForm::Options() const {
  PlaylistOptions options;
  // The box reports -1 when no item is chosen; the clamp turns that into 0, which is Repeat::Off,
  // and keeps the index inside kRepeatItems.
  const int item = std::clamp(RepeatBox->currentIndex(), 0, 2);
  options.repeat = kRepeatItems[item];
  options.shuffle = ShuffleBox->isChecked();
  options.gapSeconds = GapSpin->value();
  return options;
}

// Whichever control changed, all three values are sent together.
void TPlaylistForm::SendOptions() {
  if (!showingOptions) emit OptionsChanged(Options());
}

// The window has no parent and is not set to delete itself on closing, so closing merely hides it
// and the caller has to delete it.
TPlaylistForm* ShowPlaylistWindow(PlaylistModel& playlist, std::string& lastFolder, const QString& caption) {
  auto* form = new TPlaylistForm(playlist, lastFolder);
  form->setWindowTitle(caption);
  form->show();
  return form;
}

}  // namespace zelbrin
