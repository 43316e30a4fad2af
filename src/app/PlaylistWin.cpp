#include "app/PlaylistWin.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/FileNameBytes.h"
#include "app/PlaylistModel.h"
#include "song/FileNames.h"
#include "song/FindFiles.h"

namespace zelbrin {

TPlaylistForm::TPlaylistForm(PlaylistModel& playlist_, std::string& lastFolder_)
    : QWidget(nullptr), playlist(playlist_), lastFolder(lastFolder_) {
  resize(408, 300);
  setAcceptDrops(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* top = new QWidget(this);
  top->setFixedHeight(29);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(2, 2, 2, 2);
  Button1 = new QPushButton(QStringLiteral("Datei hinzufügen"), top);
  Button1->setFixedSize(130, 25);
  connect(Button1, &QPushButton::clicked, this, &TPlaylistForm::Button1Click);
  LabelHint = new QLabel(QStringLiteral("Bitte rechte Maustaste benutzen !"), top);
  QFont small = LabelHint->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  LabelHint->setFont(small);
  topLayout->addWidget(Button1);
  topLayout->addWidget(LabelHint, 1);
  layout->addWidget(top);

  PlaylistGrid = new QTableView(this);
  PlaylistGrid->setModel(&playlist);
  PlaylistGrid->verticalHeader()->hide();
  PlaylistGrid->verticalHeader()->setDefaultSectionSize(18);
  PlaylistGrid->verticalHeader()->setMinimumSectionSize(18);
  PlaylistGrid->setShowGrid(true);
  PlaylistGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PlaylistGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  PlaylistGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  // The one column always fills the grid's width, whatever the window's size.
  PlaylistGrid->horizontalHeader()->setStretchLastSection(true);
  PlaylistGrid->setWordWrap(false);
  // Tab leaves the grid for the button; the arrow keys move between entries.
  PlaylistGrid->setTabKeyNavigation(false);
  PlaylistGrid->setTextElideMode(Qt::ElideMiddle);
  PlaylistGrid->setToolTip(QStringLiteral("Rechte Maustaste für löschen + Reihenfolge ändern"));
  PlaylistGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(PlaylistGrid, 1);

  PopupMenu1 = new QMenu(this);
  PMup = PopupMenu1->addAction(QStringLiteral("nach oben"), this, &TPlaylistForm::PMupClick);
  PMdown = PopupMenu1->addAction(QStringLiteral("nach unten"), this, &TPlaylistForm::PMdownClick);
  PMdelete = PopupMenu1->addAction(QStringLiteral("löschen"), this, &TPlaylistForm::PMdeleteClick);
  // The menu's entries from the keyboard while the grid has the focus; each checks, as the menu
  // does, whether it applies to the marked row.
  const auto key = [this](const QKeySequence& keys, void (TPlaylistForm::*click)()) {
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
  connect(PlaylistGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            if (current.isValid()) PlaylistGridSelectCell(current.row() + 1);
          });
  connect(PlaylistGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1Popup();
    // Right-aligned: the menu opens to the left of the mouse.
    const QPoint global = PlaylistGrid->viewport()->mapToGlobal(at);
    PopupMenu1->popup(global - QPoint(PopupMenu1->sizeHint().width(), 0));
  });

  FormCreate();
}

void TPlaylistForm::FormCreate() {
  FillGrid();
  SelectedRow = 1;
}

int TPlaylistForm::RowCount() const {
  return playlist.rowCount() + 1;
}

QString TPlaylistForm::RowText(int r) const {
  if (r == 0) return playlist.headerData(0, Qt::Horizontal).toString();
  return playlist.Text(r - 1, 0);
}

void TPlaylistForm::FillGrid() {
  playlist.Refill();
  QPalette pal = PlaylistGrid->palette();
  pal.setColor(QPalette::Base, QColor(0xF0, 0xF0, 0xFF));
  // The grid stays light on a dark desktop too: its text stays dark on it.
  pal.setColor(QPalette::Text, Qt::black);
  PlaylistGrid->setPalette(pal);
}

void TPlaylistForm::Button1Click() {
  const QString chosen = QFileDialog::getOpenFileName(
      this, QString(), QFile::decodeName(QByteArray::fromStdString(lastFolder)),
      MidiFileDialogFilter());
  if (chosen.isEmpty()) return;
  const std::string name = FileNameBytes(chosen);
  if (!AddChosenFile(name)) return;
  lastFolder = name.substr(0, name.rfind('/') + 1);
}

bool TPlaylistForm::AddChosenFile(const std::string& path) {
  if (!IsMidiFileName(path)) return false;
  playlist.Append({path});
  return true;
}

int TPlaylistForm::AddDroppedFiles(const std::vector<std::string>& paths) {
  int added = 0;
  for (const std::string& path : paths) {
    if (IsExistingFolder(path)) {
      std::vector<std::string> found;
      FindFiles(found, path, MidiFileExtensionList());
      playlist.Append(found);
      added += static_cast<int>(found.size());
    } else if (IsExistingFile(path) && AddChosenFile(path)) {
      ++added;
    }
  }
  return added;
}

void TPlaylistForm::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TPlaylistForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(LocalFileBytes(url));
  event->acceptProposedAction();
  AddDroppedFiles(paths);
}

void TPlaylistForm::PlaylistGridSelectCell(int aRow) {
  SelectedRow = aRow;
}

void TPlaylistForm::PopupMenu1Popup() {
  const int r = SelectedRow;
  const int entries = static_cast<int>(playlist.Size());
  const bool onEntry = r >= 1 && r <= entries;
  PMup->setEnabled(r != 1 && onEntry && r - 1 >= 1);
  PMdown->setEnabled(r != RowCount() - 1 && onEntry && r + 1 <= entries);
  PMdelete->setEnabled(!playlist.Empty() && onEntry);
}

void TPlaylistForm::PMupClick() {
  PopupMenu1Popup();
  if (PMup->isEnabled())
    playlist.Swap(static_cast<size_t>(SelectedRow - 1), static_cast<size_t>(SelectedRow - 2));
}

void TPlaylistForm::PMdownClick() {
  PopupMenu1Popup();
  if (PMdown->isEnabled())
    playlist.Swap(static_cast<size_t>(SelectedRow - 1), static_cast<size_t>(SelectedRow));
}

void TPlaylistForm::PMdeleteClick() {
  PopupMenu1Popup();
  if (!PMdelete->isEnabled()) return;
  // The highlighted row moves when the last one goes; the selection follows it, so the menu
  // always acts on the row the user sees marked.
  playlist.Remove(static_cast<size_t>(SelectedRow - 1));
}

TPlaylistForm* ShowPlaylistWindow(PlaylistModel& playlist, std::string& lastFolder, const QString& caption) {
  auto* form = new TPlaylistForm(playlist, lastFolder);
  form->setWindowTitle(caption);
  form->show();
  return form;
}

}  // namespace zelbrin
