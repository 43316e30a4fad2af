#pragma once
// The grid of one text chain: number, position in bars, time and the text.
#include <cstdint>
#include <vector>

#include "song/TextEncoding.h"
#include "windows/ListModel.h"

namespace zelbrin {

struct R_TEXT_NODE;

class TextListModel : public ListModel {
  Q_OBJECT
 public:
  explicit TextListModel(QObject* parent = nullptr);

  /// Lists the whole chain that node belongs to, from its first node; textTitle heads column 3.
  /// Lists the chain of node from its first node; texts are read in codec.
  void Fill(R_TEXT_NODE* node, uint16_t division, const QString& textTitle, TextCodec codec);

  int EntryCount() const override { return static_cast<int>(rows_.size()); }
  QString Cell(int row, int column) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    uint32_t AbsTicks;
    uint32_t AbsTime;
    QString Text;
  };
  std::vector<Row> rows_;
  uint16_t division_ = 0;
  QString textTitle_;
};

}  // namespace zelbrin
