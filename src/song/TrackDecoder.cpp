// Decodes one MTrk chunk of the file image into the song's stores and chains.
#include <cstring>
#include <string>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfBytes_p.h"
#include "song/StoreAppender_p.h"

namespace zelbrin {

namespace {

// Stray bytes tolerated in front of a track chunk.
constexpr uint64_t kMaxChunkSkip = 8;

// Kinds of the previous event.
constexpr uint8_t kKindSysEx = 0xF0;
constexpr uint8_t kKindEscape = 0xF7;
constexpr uint8_t kKindMeta = 0xFF;
constexpr uint8_t kKindChannel = 0xEF;

bool IsTrackChunkAt(const uint8_t* p, uint64_t left, uint64_t skip) {
  return left >= skip + 4 && std::memcmp(p + skip, "MTrk", 4) == 0;
}

// First byte of one value at or behind a position, remembered so that repeated questions about
// later positions of the same track do not scan the same bytes again.
class ByteFinder {
 public:
  ByteFinder(uint8_t value, const uint8_t* last) : value_(value), last_(last) {}

  const uint8_t* From(const uint8_t* from) {
    if (scannedFrom_ != nullptr && from >= scannedFrom_ && (found_ == nullptr || from <= found_))
      return found_;
    scannedFrom_ = from;
    const uint64_t left = BytesLeft(from, last_);
    found_ = left == 0 ? nullptr : static_cast<const uint8_t*>(std::memchr(from, value_, left));
    return found_;
  }

 private:
  uint8_t value_;
  const uint8_t* last_;
  const uint8_t* scannedFrom_ = nullptr;
  const uint8_t* found_ = nullptr;  // nullptr: none up to the last byte
};

// Where a text event that ended with a zero byte rather than at its declared length really ends:
// behind that zero byte. metaStart is the FF of the meta event before the stray data byte at
// dataByte; nullptr when the bytes there are no such text.
const uint8_t* TextEndAfterZero(const uint8_t* metaStart, const uint8_t* dataByte, ByteFinder& zeros) {
  // The nearest FF before the data byte; the meta event's own FF bounds the search.
  const uint8_t* ff = dataByte - 1;
  while (ff > metaStart && *ff != 0xFF) --ff;
  const uint8_t type = ff[1];
  if (type < 0x01 || type > 0x07) return nullptr;
  const uint8_t* zero = zeros.From(ff + 2);
  return zero == nullptr ? nullptr : zero + 1;
}

// Tempo meta event, the cursor on its type byte.
bool ReadTempo(TSMF& song, const uint8_t*& p, const uint8_t* last, uint32_t tick, int N, bool& firstTempoDone,
               int& result) {
  R_ONE_TRACK& map = song.TempoList;
  if (map.FirstEvent != nullptr && (uint64_t{map.NumMIDImessages} + 1) * sizeof(R_TEMPO) >= map.MemSize)
    iGrowTrack(map);
  ++p;
  uint32_t len = 0;
  uint32_t value = 0;
  if (!readVarLength(p, last, len) || !readBigEndian(p, last, len, value)) return false;
  if (N != 1) {
    result = kSmfForeignTempo;
    return true;
  }
  R_TEMPO* first = map.TempoFirst();
  if (first == nullptr) return true;
  if (!firstTempoDone) {
    firstTempoDone = true;
    // At tick 0 the file's tempo replaces the default one; later, the default covers the start.
    const uint32_t index = tick == 0 ? 0 : 1;
    first[index].AbsTicks = tick;
    first[index].Tempo = value;
    map.NumMIDImessages = index + 1;
    map.SetTempoWritePos(first + index + 1);
    return true;
  }
  // The entry and the zero entry behind it must fit (a failed growth leaves the map as it is).
  if ((uint64_t{map.NumMIDImessages} + 2) * sizeof(R_TEMPO) > map.MemSize) return true;
  R_TEMPO* entry = map.TempoWritePos();
  entry->AbsTicks = tick;
  entry->Tempo = value;
  map.SetTempoWritePos(entry + 1);
  ++map.NumMIDImessages;
  return true;
}

}  // namespace

int iStatusLength(uint8_t status) {
  if (status < 0x80) return -1;
  if (status < 0xC0) return 3;
  if (status < 0xE0) return 2;
  if (status <= 0xF0) return 3;
  switch (status) {
    case 0xF1:
    case 0xF3:
      return 2;
    case 0xF2:
      return 3;
    default:
      return 1;
  }
}

void ReportError(const std::string& text) {
  MessageBeep();
  ShowMessage(text);
}

std::string TSMF::iFilePosText(const uint8_t* position) const {
  const auto distance = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(FileImage);
  return "$" + HexText(distance, 8);
}

int TSMF::iReadTrack(const uint8_t*& aPByte, int N) {
  try {
    return iDecodeTrack(aPByte, N);
  } catch (...) {
    try {
      LoadLog.push_back("ReadWriteSMF line 2975\r\nEXCEPTION in iReadTrack(" + std::to_string(N) + ")");
    } catch (...) {
      // Out of memory even for the line: the result code still tells.
    }
    return kSmfTrackException;
  }
}

int TSMF::iUnexpectedEof(const uint8_t*& aPByte, int N) {
  // The cursor stands where the missing byte would have been read; the position reported is the
  // one the original reader showed after reading one byte too many and stepping back two.
  aPByte = FileImageLast;
  if (StressTestRunning) {
    LoadLog.push_back("ReadWriteSMF line 2526 File Error:  unexpected End of File at " +
                      iFilePosText(aPByte) + "\r\n" + "  Can only read " + std::to_string(N) + " of " +
                      std::to_string(NumTracks) + " Tracks !");
  }
  StoreAppender(Tracks[N]).EndMarker(false);
  return kSmfUnexpectedEof;
}

int TSMF::iDecodeTrack(const uint8_t*& aPByte, int N) {
  if (N < 1 || N > kMaxTracks || FileImage == nullptr) return kSmfNoTrackChunk;
  const uint8_t* const last = FileImageLast;
  R_ONE_TRACK& track = Tracks[N];
  track.NumBytes = 0;
  if (TempoList.FirstEvent != nullptr) TempoList.WritePos = TempoList.FirstEvent;

  const uint8_t* p = aPByte;
  const uint64_t left = BytesLeft(p, last);
  uint64_t skip = 0;
  while (skip <= kMaxChunkSkip && !IsTrackChunkAt(p, left, skip)) ++skip;
  if (skip > kMaxChunkSkip) {
    if (StressTestRunning) {
      LoadLog.push_back(
          "ReadWriteSMF line 2451\r\nFatal Error in TSMF.iReadTrack():  Couldn't find TRACKCHUNK \"MTrk\" !");
    }
    return kSmfNoTrackChunk;
  }
  p += skip + 4;
  uint32_t chunkLength = 0;
  if (!readBigEndian(p, last, 4, chunkLength)) {
    aPByte = p;
    return iUnexpectedEof(aPByte, N);
  }
  track.NumBytes = chunkLength;

  StoreAppender events(track);
  int result = 0;
  uint32_t tick = 0;
  uint8_t runningStatus = 0;
  int runningLength = 0;
  uint8_t lastKind = 0;
  bool firstTempoDone = false;
  // FF of the meta event just read, while a stray data byte behind it may still be taken as the
  // end of a zero-terminated text; cleared once that was tried, so that it is tried once per
  // meta event and the decoding stays linear.
  const uint8_t* lastMeta = nullptr;
  ByteFinder zeros(0x00, last);
  // SysEx messages end at the next F7; a file without one must not be scanned to its end again
  // for every SysEx event.
  ByteFinder eoxFinder(0xF7, last);
  const auto endOfFile = [&] {
    events.Flush();
    aPByte = p;
    return iUnexpectedEof(aPByte, N);
  };

  for (;;) {
    const uint8_t* const eventStart = p;
    uint32_t delta = 0;
    if (!readVarLength(p, last, delta) || p > last) return endOfFile();
    // A tick that wrapped around would put later events before earlier ones; a track that long
    // (weeks of music) stays at the last tick instead.
    tick += delta;
    if (tick < delta) tick = UINT32_MAX;
    const uint8_t b = *p++;

    if (b < 0x80) {
      if (runningStatus != 0) {
        uint32_t message = runningStatus | uint32_t{b} << 8;
        if (runningLength == 3) {
          if (p > last) return endOfFile();
          message |= uint32_t{*p++} << 16;
        }
        lastKind = kKindChannel;
        events.Append(tick, message);
        continue;
      }
      if (lastKind == kKindMeta && lastMeta != nullptr) {
        const uint8_t* resume = TextEndAfterZero(lastMeta, p - 1, zeros);
        lastMeta = nullptr;
        // Only a jump forward counts: a zero before this event would lead back here for ever.
        if (resume != nullptr && resume > eventStart) {
          p = resume;
          continue;
        }
      }
      if (StressTestRunning) {
        uint32_t atCursor = 0;
        const uint64_t available = BytesLeft(p, last);
        for (uint64_t i = 0; i < 4 && i < available; ++i) atCursor |= uint32_t{p[i]} << (8 * i);
        LoadLog.push_back(
            "ReadWriteSMF line 2904 Fatal File Error - iReadTrack :  wrong Status_Count  in Track " +
            std::to_string(N) + "\r\n" + "    Status_Count :        " + std::to_string(runningLength - 2) +
            "\r\n" + "    Status_Byte :         $" + HexText(runningStatus, 2) + "\r\n" +
            "    nextByte :              $" + HexText(b, 2) + "\r\n" +
            "    FilePosition =    " + iFilePosText(p) + "\r\n" + "    @FilePosition = $" +
            HexText(atCursor, 8) + "\r\n" + "    Ticks :                 $" + HexText(delta, 8) + "\r\n" +
            "    temp_Message :  $" + HexText(0, 8));
      }
      continue;
    }

    if (b < 0xF0) {
      runningStatus = b;
      runningLength = iStatusLength(b);
      if (BytesLeft(p, last) < static_cast<uint64_t>(runningLength - 1)) return endOfFile();
      uint32_t message = b | uint32_t{p[0]} << 8;
      if (runningLength == 3) message |= uint32_t{p[1]} << 16;
      p += runningLength - 1;
      lastKind = kKindChannel;
      events.Append(tick, message);
      continue;
    }

    switch (b) {
      case 0xF0: {
        lastKind = kKindSysEx;
        uint32_t len = 0;
        if (!readVarLength(p, last, len)) return endOfFile();
        // Without an F7 ahead nothing would be stored and the cursor would stay.
        if (len < 2 || eoxFinder.From(p) != nullptr) MySysExList.AddSysEx(p, tick, len, last);
        // A declared length beyond the image moves the cursor past it; the next read ends the track.
        if (reinterpret_cast<uintptr_t>(p) > reinterpret_cast<uintptr_t>(last) + 1) p = last + 1;
        break;
      }
      case 0xF7:
        // Continuation packets are not supported: the track ends here, without an end marker.
        lastKind = kKindEscape;
        ReportError("TSMF.iReadTrack() Fatal Error:  Couldn't process EOX !");
        aPByte = p;
        return result;
      case 0xFF: {
        lastKind = kKindMeta;
        const uint8_t* const metaStart = p - 1;
        const uint64_t available = BytesLeft(p, last);
        if (available >= 2 && p[0] == 0x2F && p[1] == 0x00) {
          p += 2;
          events.EndMarker(true);
          aPByte = p;
          return 0;
        }
        if (available == 0) return endOfFile();
        lastMeta = metaStart;
        if (*p == 0x51) {
          if (!ReadTempo(*this, p, last, tick, N, firstTempoDone, result)) return endOfFile();
          break;
        }
        const uint8_t type = *p++;
        const int r = iCheckMetaEvent(p, tick, N, type);
        if (r == kSmfUnexpectedEof) return endOfFile();
        result = r;
        if (r < 0 || r == kSmfIllegalMeta) {
          aPByte = p;
          return r;
        }
        break;
      }
      default: {
        // System common and real-time bytes have no place in a file; they are passed over with
        // their data bytes and leave the running status alone.
        const int dataBytes = iStatusLength(b) - 1;
        if (BytesLeft(p, last) < static_cast<uint64_t>(dataBytes)) return endOfFile();
        p += dataBytes;
        lastKind = b;
        break;
      }
    }
  }
}

}  // namespace zelbrin
