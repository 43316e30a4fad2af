#pragma once
// The four grids of the event list window. Each keeps a copy of the raw records it lists (12 or
// 16 bytes an entry), so the window never reads a song that was cleared or reloaded under it.
#include <cstdint>
#include <vector>

#include "song/SongTypes.h"
#include "windows/ListModel.h"

namespace zelbrin {

class TSysExList;

/// The stored events of one track.
class EventListModel : public ListModel {
  Q_OBJECT
 public:
  explicit EventListModel(QObject* parent = nullptr);
  /// Lists the events of store as track number track; onlyNotes leaves rows of other events empty.
  void Fill(const R_ONE_TRACK& store, int track, uint16_t division, bool onlyNotes);
  void Clear();

  int EntryCount() const override { return static_cast<int>(events_.size()); }
  QString Cell(int row, int column) const override;

 private:
  std::vector<R_MIDI_EVENT> events_;
  int track_ = 1;
  uint16_t division_ = 0;
  bool onlyNotes_ = false;
};

class TempoListModel : public ListModel {
  Q_OBJECT
 public:
  explicit TempoListModel(QObject* parent = nullptr);
  void Fill(const R_ONE_TRACK& tempoList, uint16_t division);

  int EntryCount() const override { return static_cast<int>(entries_.size()); }
  QString Cell(int row, int column) const override;

 private:
  std::vector<R_TEMPO> entries_;
  uint16_t division_ = 0;
};

class SysExListModel : public ListModel {
  Q_OBJECT
 public:
  explicit SysExListModel(QObject* parent = nullptr);
  /// Lists the chain from its first node; false when that node holds no data.
  bool Fill(const TSysExList& list, uint16_t division);

  int EntryCount() const override { return static_cast<int>(entries_.size()); }
  QString Cell(int row, int column) const override;

 private:
  struct Entry {
    uint32_t AbsTicks;
    uint32_t AbsTime;
    std::vector<uint8_t> Data;
  };
  std::vector<Entry> entries_;
  uint16_t division_ = 0;
};

/// The time-signature list.
class TaktartListModel : public ListModel {
  Q_OBJECT
 public:
  explicit TaktartListModel(QObject* parent = nullptr);
  void Fill(const R_ONE_TRACK& timeSigList, uint16_t division);

  int EntryCount() const override { return static_cast<int>(entries_.size()); }
  QString Cell(int row, int column) const override;

 private:
  std::vector<R_MIDI_EVENT> entries_;
  uint16_t division_ = 0;
};

/// Entries of a store that lie inside its storage (a damaged count never reads past it).
template <typename Entry>
uint32_t StoredEntries(const R_ONE_TRACK& store) {
  if (store.FirstEvent == nullptr) return 0;
  const uint32_t capacity = store.MemSize / sizeof(Entry);
  return store.NumMIDImessages < capacity ? store.NumMIDImessages : capacity;
}

}  // namespace zelbrin
