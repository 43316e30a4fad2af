/*
 * Shows one chain of a song's texts as a four-column grid and exports the song's list through a
 * save button. InitList stores the kind, the song's list and the division first, because
 * FillTextGrid reads them when it hands the chain to the model. A fill, a resize of the frame and
 * a resize of the grid's viewport all end in FrameResize, which gives the text column what the
 * other three leave. SourceList points into the song, so the song must outlive any use of the
 * button.
 */
#include "windows/TextFrame.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "song/FileNames.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "windows/GridSetup.h"
#include "windows/TextListModel.h"

namespace zelbrin {

namespace {

constexpr int kTicksColumnWidth = 80;
constexpr int kMinGridWidth = 145;
constexpr int kLyricKind = 5;
constexpr int kTextKind = 1;
// What a cell needs beside its text: the style's margins on both sides.
constexpr int kCellMargin = 8;

// At least least pixels, and wide enough for the widest cell of column.
void FitColumn(QTableView* grid, int column, int least) {
  const QFontMetrics metrics(grid->font());
  int widest = least;
  const QAbstractItemModel* model = grid->model();
  // Every row is measured, so the time grows with the list. An empty list still has one empty row,
  // whose 0 + 8 pixels lose against least; with least 62, a text 70 pixels wide makes the column
  // 78.
  for (int row = 0; row < model->rowCount(); ++row) {
    const int needed = metrics.horizontalAdvance(model->index(row, column).data().toString()) + kCellMargin;
    widest = std::max(widest, needed);
  }
  grid->setColumnWidth(column, widest);
}

}  // namespace

TTextFrame1::TTextFrame1(const TextFrameDesign& design, QWidget* parent) : QWidget(parent) {
  model_ = new TextListModel(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  TextGrid = MakeGrid(model_, 15, {design.Column0, kTicksColumnWidth, design.Column2, 241}, this);
  // Kept apart from the grid's current width, so that a later fill with shorter times can shrink
  // the column back to its design.
  timeColumnWidth_ = design.Column2;
  TextGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TextGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  if (design.SmallGridFont) {
    QFont small = TextGrid->font();
    small.setPixelSize(10);
    TextGrid->setFont(small);
    TextGrid->horizontalHeader()->setFont(small);
  }
  layout->addWidget(TextGrid);
  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(design.PanelHeight);
  ButtonSaveAsText = new QPushButton(tr("Liste als Text speichern"), Panel1);
  ButtonSaveAsText->setGeometry(design.ButtonLeft, (design.PanelHeight - design.ButtonHeight) / 2,
                                design.ButtonWidth, design.ButtonHeight);
  layout->addWidget(Panel1);

  // The grid's client area reaches its final width only after the frame's own resize.
  TextGrid->viewport()->installEventFilter(this);
  connect(ButtonSaveAsText, &QPushButton::clicked, this, &TTextFrame1::ButtonSaveAsTextClick);
  connect(TextGrid, &QTableView::clicked, this, &TTextFrame1::TextGridClick);
}

void TTextFrame1::InitList(const QString& title, uint8_t kind, int ppi, const TSMF* song, R_TEXT_NODE* node) {
  TextGrid->setAccessibleName(title);
  ListKind = kind;
  SourceList = song != nullptr ? &song->MyTextList : nullptr;
  songFileName_ = song != nullptr ? song->FileName : std::string();
  division_ = song != nullptr ? song->Division : 0;
  FillTextGrid(node);
  ButtonSaveAsText->setEnabled(SourceList != nullptr);
  // Rows are 15 pixels at 96 PPI.
  const int rowHeight = static_cast<int>(std::lround(15.0 * ppi / 96.0));
  // At 144 PPI, 22.5 rounds up to 23 pixels. The lower limit of 1 catches a ppi of 0.
  TextGrid->verticalHeader()->setDefaultSectionSize(std::max(1, rowHeight));
}

void TTextFrame1::FillTextGrid(R_TEXT_NODE* node) {
  const QString title = ListKind == kLyricKind ? tr("Lyrik") : ListKind == kTextKind ? tr("Text") : QString();
  model_->Fill(node, division_, title, SourceList != nullptr ? SourceList->Encoding : TextCodec::UTF8);
  TextGrid->setColumnWidth(1, kTicksColumnWidth);
  FitColumn(TextGrid, 2, timeColumnWidth_);
  // The time column may have changed without any resize event, so the text column is fitted here.
  FrameResize();
}

void TTextFrame1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FrameResize();
}

bool TTextFrame1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TextGrid->viewport() && event->type() == QEvent::Resize) FrameResize();
  return QWidget::eventFilter(watched, event);
}

void TTextFrame1::FrameResize() {
  const int clientWidth = TextGrid->viewport()->width();
  // Before the frame is first laid out its grid has no real width yet. The frame may not become
  // narrower than a grid whose client area is 145 pixels wide.
  if (clientWidth < kMinGridWidth && isVisible()) {
    // The difference is what surrounds the client area: a grid 120 wide with a client area of 100
    // gets 145 + 20 = 165. The text column keeps its width until a later resize calls this again.
    TextGrid->setMinimumWidth(kMinGridWidth + TextGrid->width() - clientWidth);
    return;
  }
  const int used = TextGrid->columnWidth(0) + TextGrid->columnWidth(1) + TextGrid->columnWidth(2);
  // With 400 pixels and columns of 28, 80 and 62 the text gets 400 - 4 - 170 = 226. A wide time
  // column can use up the room, and the limit of 0 stops the width from going negative.
  TextGrid->setColumnWidth(3, std::max(0, clientWidth - 4 - used));
}

void TTextFrame1::TextGridClick() {
  MessageBeep();
}

void TTextFrame1::ButtonSaveAsTextClick() {
  if (SourceList == nullptr) return;
  const char* kind = ListKind == kLyricKind ? "Lyrik" : ListKind == kTextKind ? "Text" : nullptr;
  if (kind == nullptr) return;
  // Proposed as it always was written: the song's name in the current folder.
  const QString proposed = QDir::current().filePath(
      QFile::decodeName(QByteArray::fromStdString(TTextList::ExportFileName(BaseName(songFileName_), kind))));
  const QString chosen = ChooseExportFile ? ChooseExportFile(proposed)
                                          : QFileDialog::getSaveFileName(this, ButtonSaveAsText->text(),
                                                                         proposed, tr("Textdateien (*.txt)"));
  if (chosen.isEmpty()) return;
  const std::string path = QFile::encodeName(chosen).toStdString();
  const bool written =
      ListKind == kLyricKind ? SourceList->SaveLyricListTo(path) : SourceList->SaveTextListTo(path);
  // The save functions report a file they could not create themselves.
  if (!written) return;
  const QFileInfo file(chosen);
  const QString folder = file.absolutePath() == QDir::current().absolutePath()
                             ? tr("im aktuellen Verzeichnis")
                             : tr("im Ordner \"%1\"").arg(QDir::toNativeSeparators(file.absolutePath()));
  // Both values go in with one arg call: a file name that itself contains %2 is not filled in
  // again, as it would be with chained calls.
  ShowMessage(tr("Der Text wurde als\r\"%1\"\r%2 gespeichert.").arg(file.fileName(), folder).toStdString());
}

}  // namespace zelbrin
