/*
 * Holds the rows of one text chain for the grid. Fill walks the linked nodes once and copies
 * ticks, time and converted text, so drawing never touches the chain again. Bar positions and
 * durations are formatted in Cell, only for the cells asked for.
 */
#include "windows/TextListModel.h"

#include "song/TextEncoding.h"
#include "song/Textlist.h"
#include "song/TickTime.h"

namespace zelbrin {

TextListModel::TextListModel(QObject* parent) : ListModel({"Nr", "Ticks", "Time", ""}, parent) {}

void TextListModel::Fill(R_TEXT_NODE* node, uint16_t division, const QString& textTitle, TextCodec codec) {
  BeginFill();
  rows_.clear();
  division_ = division;
  textTitle_ = textTitle;
  // The lyric chain's reference is the karaoke cursor and may stand anywhere in the chain.
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) {
    // A node holding just a carriage return would look blank, so it gets a visible mark.
    const QString text =
        node->Text == "\r" ? QStringLiteral("[RETURN]") : QString::fromStdString(ToUTF8(node->Text, codec));
    rows_.push_back({node->AbsTicks, node->AbsTime, text});
  }
  EndFill();
}

QString TextListModel::Cell(int row, int column) const {
  // No range check here: callers go through Text, which has made it.
  const Row& entry = rows_[static_cast<size_t>(row)];
  switch (column) {
    case 0:
      return QString::number(row + 1);
    case 1:
      return QString::fromStdString(FormatBarBeatTick(entry.AbsTicks, division_));
    case 2:
      return QString::fromStdString(FormatDuration(entry.AbsTime));
    default:
      return entry.Text;
  }
}

QVariant TextListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // This title changes with each Fill, while the base class keeps its titles fixed from
  // construction.
  if (orientation == Qt::Horizontal && section == 3 && role == Qt::DisplayRole) return textTitle_;
  return ListModel::headerData(section, orientation, role);
}

}  // namespace zelbrin
