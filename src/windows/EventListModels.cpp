/*
 * Supplies the cell texts for four read-only lists: track events, tempos, SysEx messages and time
 * signatures. Each Fill copies records out of the song between BeginFill and EndFill, and Cell
 * later formats a single cell from that copy on request. The first three columns come from
 * PositionCell in all four models, and the raw word columns of the event and tempo lists from
 * WordCell. The division is stored along with the records because bar positions cannot be computed
 * without it.
 */
#include "windows/EventListModels.h"

#include <cmath>

#include "song/MidiNames.h"
#include "song/SysExlist.h"
#include "song/TickTime.h"
#include "windows/EventDescription.h"

namespace zelbrin {

namespace {

// Made when a grid is made, so that the header speaks the language chosen at start.
QStringList EventHeaders() {
  return {"Nr",          "Ticks",       "Time",     "Event",
          "status byte", "note number", "velocity", EventListModel::tr("Eigenschaften")};
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Columns shared by every grid: number, position in bars and in time.
QString PositionCell(int row, int column, uint32_t ticks, uint32_t time, uint16_t division) {
  switch (column) {
    case 0:
      return QString::number(row + 1);
    case 1:
      return Q(FormatBarBeatTick(ticks, division));
    case 2:
      return Q(FormatDuration(time));
    default:
      return {};
  }
}

// "$" and eight hex digits, then the three low bytes as two hex digits each.
QString WordCell(int column, uint32_t word) {
  switch (column) {
    case 3:
      return Q("$" + Hex(word, 8));
    case 4:
      return Q(Hex(word & 0xFF, 2));
    case 5:
      return Q(Hex((word >> 8) & 0xFF, 2));
    case 6:
      return Q(Hex((word >> 16) & 0xFF, 2));
    default:
      return {};
  }
}

}  // namespace

EventListModel::EventListModel(QObject* parent) : ListModel(EventHeaders(), parent) {}

void EventListModel::Fill(const R_ONE_TRACK& store, int track, uint16_t division, bool onlyNotes) {
  BeginFill();
  // StoredEntries gives 0 for a store without memory and otherwise limits the count to what the
  // memory can hold, so the copy below stays inside it.
  const uint32_t count = StoredEntries<R_MIDI_EVENT>(store);
  events_.assign(store.FirstEvent, store.FirstEvent + count);
  track_ = track;
  division_ = division;
  onlyNotes_ = onlyNotes;
  EndFill();
}

void EventListModel::Clear() {
  BeginFill();
  events_.clear();
  EndFill();
}

QString EventListModel::Cell(int row, int column) const {
  // The index is not checked, so row must lie between 0 and EntryCount() - 1.
  const R_MIDI_EVENT& event = events_[static_cast<size_t>(row)];
  const uint8_t status = event.Message & 0xFF;
  // 0x80 to 0x9F are Note-Off and Note-On on all 16 channels. Other rows are blanked rather than
  // removed, so a row number always matches the event's place in the track.
  if (onlyNotes_ && (status < 0x80 || status > 0x9F)) return {};
  if (column < 3) return PositionCell(row, column, event.AbsTicks, event.AbsTime, division_);
  if (column < 7) return WordCell(column, event.Message);
  return Q(EventDescription(event.Message, track_));
}

TempoListModel::TempoListModel(QObject* parent) : ListModel(EventHeaders(), parent) {}

void TempoListModel::Fill(const R_ONE_TRACK& tempoList, uint16_t division) {
  BeginFill();
  // The record type named here must be the one copied below, since the capacity is the memory size
  // divided by the size of that type.
  const uint32_t count = StoredEntries<R_TEMPO>(tempoList);
  entries_.assign(tempoList.TempoFirst(), tempoList.TempoFirst() + count);
  division_ = division;
  EndFill();
}

QString TempoListModel::Cell(int row, int column) const {
  const R_TEMPO& entry = entries_[static_cast<size_t>(row)];
  if (column < 3) return PositionCell(row, column, entry.AbsTicks, entry.AbsTime, division_);
  if (column < 7) return WordCell(column, entry.Tempo);
  // Shows the BPM value stored in the record; it is not worked out from the Tempo word beside it.
  return Q("Tempo-Event: " + std::to_string(entry.BPM) + " BPM");
}

SysExListModel::SysExListModel(QObject* parent)
    : ListModel({"Nr", "Ticks", "Time", "SysEx Data", "SysEx from Company"}, parent) {}

bool SysExListModel::Fill(const TSysExList& list, uint16_t division) {
  BeginFill();
  entries_.clear();
  division_ = division;
  // A local pointer, so the search for the first node leaves the list's own SysExChain where it
  // is.
  R_SYSEX_NODE* node = list.SysExChain;
  TSysExList::FindFirst(node);
  // An empty chain counts as success: the grid is empty and the caller has nothing to report. Only
  // a first node without data gives false, and then no rows are listed at all.
  const bool firstHasData = node == nullptr || node->Data != nullptr;
  if (firstHasData) {
    const uint32_t count = list.NumSysExMessages();
    // Stops at the end of the chain or at the reported count, whichever comes first.
    for (uint32_t i = 0; node != nullptr && i < count; node = node->Next, ++i) {
      Entry entry{node->AbsTicks, node->AbsTime, {}};
      // A later node without data still gets its row, with position and time but no bytes, so the
      // numbering follows the chain.
      if (node->Data != nullptr) entry.Data.assign(node->Data, node->Data + node->Size);
      entries_.push_back(std::move(entry));
    }
  }
  EndFill();
  return firstHasData;
}

QString SysExListModel::Cell(int row, int column) const {
  const Entry& entry = entries_[static_cast<size_t>(row)];
  if (column < 3) return PositionCell(row, column, entry.AbsTicks, entry.AbsTime, division_);
  const std::vector<uint8_t>& data = entry.Data;
  if (column == 3) return Q(SysExToHex(data.data(), static_cast<uint32_t>(data.size())));
  // A message shorter than four bytes reads as if padded with zeros.
  uint32_t firstFour = 0;
  // The first byte goes lowest: F0 41 10 42 becomes 0x421041F0. The shift by 8 below then picks
  // the second byte, so the cell starts with "$41 = ".
  for (size_t i = 0; i < 4 && i < data.size(); ++i) firstFour |= uint32_t{data[i]} << (8 * i);
  return Q("$" + Hex((firstFour >> 8) & 0xFF, 2) + " = " + SysExManufacturerName(firstFour));
}

TaktartListModel::TaktartListModel(QObject* parent)
    : ListModel({"Nr", "Ticks", "Time", "Event", ""}, parent) {}

void TaktartListModel::Fill(const R_ONE_TRACK& timeSigList, uint16_t division) {
  BeginFill();
  const uint32_t count = StoredEntries<R_MIDI_EVENT>(timeSigList);
  entries_.assign(timeSigList.FirstEvent, timeSigList.FirstEvent + count);
  division_ = division;
  EndFill();
}

QString TaktartListModel::Cell(int row, int column) const {
  const R_MIDI_EVENT& entry = entries_[static_cast<size_t>(row)];
  if (column < 3) return PositionCell(row, column, entry.AbsTicks, entry.AbsTime, division_);
  // The lowest byte is the numerator and the next one the denominator as a power of two. The word
  // 0x08180306 shows as "$ 06 03 18 08 " in column 3 and as "6/8" in the last column.
  const uint32_t word = entry.TimeSig;
  if (column == 3) {
    std::string text = "$ ";
    for (int i = 0; i < 4; ++i) text += Hex((word >> (8 * i)) & 0xFF, 2) + " ";
    return Q(text);
  }
  // ldexp computes 1 * 2^n, so 3 gives 8. With a double even the largest exponent, 255, does not
  // overflow as an integer shift would.
  const double denominator = std::ldexp(1.0, static_cast<int>((word >> 8) & 0xFF));
  return QString::number(word & 0xFF) + "/" + QString::number(denominator, 'f', 0);
}

}  // namespace zelbrin
