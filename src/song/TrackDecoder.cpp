// Decodes one MTrk chunk of the file image into the song's stores and chains.
#include <algorithm>
#include <cstring>
#include <string>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfBytes_p.h"
#include "song/StatusBytes.h"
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

bool IsChunkIdAt(const uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  }
  return true;
}

// Whether a chunk can end at `end`: the file ends there, or a track chunk or another chunk that
// fits into the file begins there. Stray bytes are not allowed for: a length a few bytes short
// would then cut the end of its track off.
bool ChunkMayEndAt(const uint8_t* end, const uint8_t* last) {
  const uint64_t left = BytesLeft(end, last);
  if (left == 0 || IsTrackChunkAt(end, left, 0)) return true;
  if (left < 8 || !IsChunkIdAt(end)) return false;
  const uint32_t length = uint32_t{end[4]} << 24 | uint32_t{end[5]} << 16 | uint32_t{end[6]} << 8 | end[7];
  return length <= left - 8;
}

}  // namespace

// In a track, SysEx is read by its own length and an undefined system byte stands alone.
int iStatusLength(uint8_t status) {
  if (status < 0x80) return -1;
  return std::max(ShortMessageLength(status), 1);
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
  int result = kSmfTrackException;
  try {
    result = iDecodeTrack(aPByte, N);
  } catch (...) {
    try {
      LoadLog.push_back("ReadWriteSMF line 2975\r\nEXCEPTION in iReadTrack(" + std::to_string(N) + ")");
    } catch (...) {
      // Out of memory even for the line: the result code still tells.
    }
  }
  trackLast_ = nullptr;
  // Whatever the decoder reserved and did not use goes back.
  if (N >= 1 && N <= Tracks.Count()) iFitTrack(Tracks[N], kTrackStoreBytes);
  return result;
}

int TSMF::iUnexpectedEof(const uint8_t*& aPByte, int N) {
  // The position reported is that of the last byte: the one in front of the byte that is missing.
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
  if (N < 1 || N > Tracks.Count() || FileImage == nullptr) return kSmfNoTrackChunk;
  const uint8_t* const fileLast = FileImageLast;
  R_ONE_TRACK& track = Tracks[N];
  // Each track gets its store as it is read, so that tracks a file only declares cost nothing.
  if (track.FirstEvent == nullptr || track.NumMIDImessages != 0 || track.WritePos != track.FirstEvent)
    iInitTrack(track, kTrackStoreBytes);
  track.NumBytes = 0;
  trackEndTick_ = sequenceStart_;

  const uint8_t* p = aPByte;
  // Chunks of other kinds may stand before or between the track chunks; a reader passes over
  // the ones it does not know.
  for (;;) {
    const uint64_t left = BytesLeft(p, fileLast);
    if (IsTrackChunkAt(p, left, 0) || left < 8 || !IsChunkIdAt(p)) break;
    const uint32_t length = uint32_t{p[4]} << 24 | uint32_t{p[5]} << 16 | uint32_t{p[6]} << 8 | p[7];
    if (length > left - 8) break;
    if (StressTestRunning) {
      LoadLog.push_back("ReadWriteSMF - unknown chunk \"" + std::string(reinterpret_cast<const char*>(p), 4) +
                        "\" of " + std::to_string(length) + " bytes skipped in front of Track " +
                        std::to_string(N) + " at " + iFilePosText(p));
    }
    p += 8 + uint64_t{length};
  }
  const uint64_t left = BytesLeft(p, fileLast);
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
  if (!readBigEndian(p, fileLast, 4, chunkLength)) {
    aPByte = p;
    return iUnexpectedEof(aPByte, N);
  }
  track.NumBytes = chunkLength;
  // The chunk length says where the next chunk begins, and a track without an end-of-track
  // event ends there; a length that leads nowhere is not trusted, and the track then ends at
  // its end-of-track event, wherever that is.
  const bool lengthHolds = chunkLength <= BytesLeft(p, fileLast) && ChunkMayEndAt(p + chunkLength, fileLast);
  const uint8_t* const chunkEnd = lengthHolds ? p + chunkLength : nullptr;
  const uint8_t* const last = lengthHolds ? chunkEnd - 1 : fileLast;
  trackLast_ = last;
  // A note or controller under running status takes three bytes with its delta, so a third of
  // the chunk length holds a dense track at once and spares copying it as it grows; only the
  // rare two-byte events (program change, channel pressure) can outgrow it. A length running
  // past the image counts only up to its end, and an untrusted length does not stop the
  // decoder, so a track longer than its length still grows as before.
  iReserveTrack(track, std::min<uint64_t>(chunkLength, BytesLeft(p, fileLast)) / 3 + 1);

  StoreAppender events(track);
  uint32_t tick = sequenceStart_;
  // The port the track's channel events go to (FF 21), in their top byte; every track starts on
  // the first port.
  uint32_t portBits = 0;
  uint8_t runningStatus = 0;
  int runningLength = 0;
  uint8_t lastKind = 0;
  // A data byte above 127 is logged once per track.
  bool highDataLogged = false;
  // FF of the meta event just read, while a stray data byte behind it may still be taken as the
  // end of a zero-terminated text; cleared once that was tried, so that it is tried once per
  // meta event and the decoding stays linear.
  const uint8_t* lastMeta = nullptr;
  ByteFinder zeros(0x00, last);
  // Both output back-ends refuse a data byte above 127, and a writer would turn it into a status
  // byte; the nearest value a data byte can hold is kept instead.
  const auto highDataByte = [&](uint8_t value, const uint8_t* at) -> uint32_t {
    if (!highDataLogged && StressTestRunning) {
      LoadLog.push_back("ReadWriteSMF - data byte $" + HexText(value, 2) + " above 127 in Track " +
                        std::to_string(N) + " at " + iFilePosText(at) +
                        " stored as 127 (logged once per track)");
    }
    highDataLogged = true;
    return 0x7F;
  };
  // Apart, so that the common case stays inline in the event loop.
  const auto dataByte = [&](uint8_t value, const uint8_t* at) -> uint32_t {
    return value < 0x80 ? value : highDataByte(value, at);
  };
  // cut: the data ran out inside an event, not in front of one.
  const auto endOfFile = [&](bool cut = true) {
    trackEndTick_ = tick;
    // An event cut short by the end of the file is what it always was; a chunk that ends
    // without an end-of-track event, or cuts an event that the next chunk follows, ends the
    // track and the reading goes on with that chunk.
    if (chunkEnd == nullptr || (cut && chunkEnd == fileLast + 1)) {
      events.Flush();
      aPByte = p;
      return iUnexpectedEof(aPByte, N);
    }
    if (StressTestRunning) {
      LoadLog.push_back("ReadWriteSMF - Track " + std::to_string(N) +
                        (cut ? " cut short" : " without end of track") + ": it ends with its chunk at " +
                        iFilePosText(chunkEnd));
    }
    events.EndMarker(true);
    aPByte = chunkEnd;
    return 0;
  };

  for (;;) {
    const uint8_t* const eventStart = p;
    if (p > last) return endOfFile(false);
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
          message |= dataByte(*p, p) << 16;
          ++p;
        }
        lastKind = kKindChannel;
        events.Append(tick, message | portBits);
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
      uint32_t message = b | dataByte(p[0], p) << 8;
      if (runningLength == 3) message |= dataByte(p[1], p + 1) << 16;
      p += runningLength - 1;
      lastKind = kKindChannel;
      events.Append(tick, message | portBits);
      continue;
    }

    switch (b) {
      case 0xF0: {
        lastKind = kKindSysEx;
        uint32_t len = 0;
        if (!readVarLength(p, last, len)) return endOfFile();
        const uint8_t* const message = p;
        const bool cut = len > BytesLeft(message, last);
        // The cursor moves by the declared length (never past the image); a message without an
        // F7 inside it is not kept, and the next event is read where the length says.
        if (!MySysExList.AddSysEx(p, tick, len, last) && len >= 2 && StressTestRunning && !cut) {
          LoadLog.push_back("ReadWriteSMF - SysEx event of " + std::to_string(len) +
                            " bytes without F7 in Track " + std::to_string(N) + " at " +
                            iFilePosText(message) + " dropped");
        }
        if (cut) return endOfFile();
        break;
      }
      case 0xF7: {
        // An escape event carries bytes to be sent as they stand (a SysEx continuation packet);
        // they are not kept, but the events behind them are read on.
        lastKind = kKindEscape;
        uint32_t len = 0;
        if (!readVarLength(p, last, len)) return endOfFile();
        if (len > BytesLeft(p, last)) {
          p = last + 1;
          return endOfFile();
        }
        if (StressTestRunning) {
          LoadLog.push_back("ReadWriteSMF - escape event ($F7) of " + std::to_string(len) +
                            " bytes in Track " + std::to_string(N) + " at " + iFilePosText(p) + " skipped");
        }
        p += len;
        break;
      }
      case 0xFF: {
        lastKind = kKindMeta;
        const uint8_t* const metaStart = p - 1;
        const uint64_t available = BytesLeft(p, last);
        if (available >= 2 && p[0] == 0x2F && p[1] == 0x00) {
          p += 2;
          events.EndMarker(true);
          trackEndTick_ = tick;
          aPByte = p;
          if (chunkEnd != nullptr && p != chunkEnd) {
            // Bytes behind the end of track still belong to the chunk; the next one begins
            // where its length says.
            if (StressTestRunning) {
              LoadLog.push_back("ReadWriteSMF - " + std::to_string(chunkEnd - p) +
                                " bytes after the end of Track " + std::to_string(N) + " at " +
                                iFilePosText(p) + " skipped");
            }
            aPByte = chunkEnd;
          }
          return 0;
        }
        if (available == 0) return endOfFile();
        lastMeta = metaStart;
        if (*p == 0x51) {
          ++p;
          uint32_t len = 0;
          uint32_t value = 0;
          if (!readVarLength(p, last, len) || !readBigEndian(p, last, len, value)) return endOfFile();
          // Every track's tempo changes count; the tempo map is built from them all once the
          // tracks have been read.
          tempoChanges_.push_back({tick, value, static_cast<uint16_t>(N)});
          break;
        }
        const uint8_t type = *p++;
        if (type == 0x21) {
          // One byte, the port; a longer event keeps its first byte, an empty one changes nothing.
          const uint8_t* const lengthAt = p;
          uint32_t len = 0;
          if (readVarLength(p, last, len) && len >= 1 && len <= BytesLeft(p, last)) {
            const uint32_t port = p[0] & 0x7F;
            portBits = port << 24;
            PortCount = static_cast<uint16_t>(std::max<uint32_t>(PortCount, port + 1));
          }
          p = lengthAt;
        }
        const int r = iCheckMetaEvent(p, tick, N, type);
        if (r == kSmfUnexpectedEof) return endOfFile();
        if (r < 0 || r == kSmfIllegalMeta) {
          trackEndTick_ = tick;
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
