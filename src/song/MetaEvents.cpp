// Meta events other than end-of-track and tempo, and the texts they carry.
#include <string>
#include <utility>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfBytes_p.h"

namespace zelbrin {

namespace {

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaLyric = 0x05;

// Strips spaces only, from both ends; a text of nothing but spaces becomes empty.
void TrimBlanks(std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The tail goes first: erasing the front would shift the text and make a position found earlier
  // wrong.
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

// Keeps the entry when it is the first of the list or differs from the one before; otherwise
// the next time signature is written over it.
void AddTimeSignature(R_ONE_TRACK& list, uint32_t tick, uint32_t timeSig) {
  // A list without storage takes no entries, and growing it is not tried.
  if (list.FirstEvent == nullptr) return;
  // The entry and the zero entry behind it must fit.
  if (!StoreHolds(list, uint64_t{list.NumMIDImessages} + 2, sizeof(R_MIDI_EVENT)) && !iGrowTrack(list))
    return;
  R_MIDI_EVENT* entry = list.WritePos;
  entry->AbsTicks = tick;
  entry->AbsTime = 0;
  entry->TimeSig = timeSig;
  // The count is tested first because entry[-1] does not exist for an empty list. A repeated
  // signature leaves WritePos and the count alone, so the entry just written stays outside the
  // list.
  if (list.NumMIDImessages == 0 || entry[-1].TimeSig != timeSig) {
    list.WritePos = entry + 1;
    ++list.NumMIDImessages;
  }
}

}  // namespace

bool TSMF::iReadMetaText(const uint8_t*& aPByte, uint8_t type, std::string& text, bool& eof) {
  const uint8_t* const last = trackLast_ != nullptr ? trackLast_ : FileImageLast;
  text.clear();
  eof = false;
  uint32_t len = 0;
  if (!readVarLength(aPByte, last, len)) {
    eof = true;
    return false;
  }
  if (len > BytesLeft(aPByte, last)) {
    eof = true;
    aPByte = last + 1;
    return false;
  }
  // Texts and lyrics keep their line breaks; names and the other texts are single lines.
  const bool keepBreaks = type == kMetaText || type == kMetaLyric;
  text.reserve(len);
  for (uint32_t i = 0; i < len; ++i) {
    const uint8_t c = aPByte[i];
    if ((c >= 32 && c != 127) || (keepBreaks && (c == 10 || c == 13 || c == 17)))
      text.push_back(static_cast<char>(c));
  }
  aPByte += len;
  if (!keepBreaks) TrimBlanks(text);
  return len != 0;
}

int TSMF::iCheckMetaEvent(const uint8_t*& aPByte, uint32_t tick, int N, uint8_t type) {
  const uint8_t* const last = trackLast_ != nullptr ? trackLast_ : FileImageLast;
  R_ONE_TRACK* track = (N >= 1 && N <= Tracks.Count()) ? &Tracks[N] : nullptr;
  const auto skip = [&]() {
    uint32_t len = 0;
    if (!readVarLength(aPByte, last, len)) return false;
    if (len > BytesLeft(aPByte, last)) {
      aPByte = last + 1;
      return false;
    }
    aPByte += len;
    return true;
  };
  std::string text;
  bool eof = false;

  switch (type) {
    case 0x00:  // sequence number
    case 0x08:  // program name
    case 0x20:  // channel prefix
    case 0x21:  // port
    case 0x54:  // SMPTE offset
    case 0x7F:  // sequencer specific
      return skip() ? 0 : kSmfUnexpectedEof;

    case 0x01:
    case 0x05:
    case 0x06:
    case 0x07:
      iReadMetaText(aPByte, type, text, eof);
      if (eof) return kSmfUnexpectedEof;
      if (!text.empty()) {
        // Linked into the chains once all tracks are read.
        if (type == 0x01) textBatches_.Text.Add(tick, std::move(text));
        if (type == 0x05) textBatches_.Lyric.Add(tick, std::move(text));
        if (type == 0x06) textBatches_.Marker.Add(tick, std::move(text));
        if (type == 0x07) textBatches_.Cue.Add(tick, std::move(text));
      }
      return 0;

    case 0x02:
      iReadMetaText(aPByte, type, text, eof);
      if (eof) return kSmfUnexpectedEof;
      if (!text.empty()) {
        if (Copyright.empty()) {
          Copyright = text;
        } else if (text != Copyright) {
          Copyright += " " + text;
        }
      }
      return 0;

    case 0x03:
      iReadMetaText(aPByte, type, text, eof);
      if (eof) return kSmfUnexpectedEof;
      if (!text.empty()) {
        if (MIDIfileFormat == 0) {
          Format0TrackNames.push_back(text);
        } else if (track != nullptr) {
          track->TrackName = track->TrackName.empty() ? text : track->TrackName + " " + text;
        }
      }
      return 0;

    case 0x04:
      iReadMetaText(aPByte, type, text, eof);
      if (eof) return kSmfUnexpectedEof;
      if (!text.empty() && track != nullptr) {
        if (!track->InstrName.empty()) return kSmfSecondInstrument;
        track->InstrName = text;
      }
      return 0;

    case 0x2F:  // end of track with a length other than 0
      if (!skip()) return kSmfUnexpectedEof;
      ReportError("ReadWriteSMF line 1964 - ERROR:  unexpected ENDOFTRACK_EVENT !");
      return 0;

    case 0x58: {
      uint32_t len = 0;  // whatever it says, a time signature has four bytes
      if (!readVarLength(aPByte, last, len)) return kSmfUnexpectedEof;
      if (BytesLeft(aPByte, last) < 4) {
        aPByte = last + 1;
        return kSmfUnexpectedEof;
      }
      const uint32_t timeSig =
          aPByte[0] | uint32_t{aPByte[1]} << 8 | uint32_t{aPByte[2]} << 16 | uint32_t{aPByte[3]} << 24;
      aPByte += 4;
      AddTimeSignature(TimeSigList, tick, timeSig);
      return 0;
    }

    case 0x59: {
      uint32_t len = 0;
      if (!readVarLength(aPByte, last, len)) return kSmfUnexpectedEof;
      if (len > BytesLeft(aPByte, last)) {
        aPByte = last + 1;
        return kSmfUnexpectedEof;
      }
      // Two bytes as the standard has it; a shorter one says nothing and is passed over.
      if (len >= 2) {
        const std::optional<KeySignature> key = KeySignatureFromBytes(tick, aPByte[0], aPByte[1]);
        if (key) KeySignatures.push_back(*key);
      }
      aPByte += len;
      return 0;
    }

    case 0xE0:
      LoadLog.push_back("ReadWriteSMF line 2134 - illegal META_EVENT_E0 found in this file at " +
                        iFilePosText(aPByte) + " !");
      return kSmfIllegalMeta;

    case 0xF8:
      LoadLog.push_back("ReadWriteSMF line 2119 - illegal META_EVENT_F8 found in this file at " +
                        iFilePosText(aPByte) + " !");
      return kSmfIllegalMeta;

    default: {
      const uint8_t* const lengthField = aPByte;
      uint32_t len = 0;
      const bool lengthRead = readVarLength(aPByte, last, len);
      if (StressTestRunning) {
        std::string line =
            "ReadWriteSMF line 2174 - File Read Error in iCheckMetaEvent:  Unknown Meta-Event $" +
            HexText(type, 2) + " in Track " + std::to_string(N) + " at " + iFilePosText(lengthField) + " " +
            "\r\n" + "  aPByte^       =  $" + (aPByte <= last ? HexText(*aPByte, 2) : std::string()) +
            "\r\n" + "  L\xC3\xA4nge          = $" + HexText(len, 8) + "\r\n" + "  File Position =  $" +
            HexText(static_cast<uint64_t>(aPByte - FileImage), 8) + "  (PointerDiff)" + "\r\n" +
            "  FileLength     =  $" + HexText(FileLength, 8) + "\r\n" + "  ";
        // Only the bytes that exist: the dump may reach beyond the end of the image.
        const uint64_t dumped = BytesLeft(lengthField, last) < 13 ? BytesLeft(lengthField, last) : 13;
        for (uint64_t i = 0; i < dumped; ++i) line += HexText(lengthField[i], 2) + " ";
        LoadLog.push_back(line);
      }
      if (!lengthRead) return kSmfUnexpectedEof;
      if (len > BytesLeft(aPByte, last)) {
        aPByte = last + 1;
        return kSmfUnexpectedEof;
      }
      aPByte += len;
      return 0;
    }
  }
}

}  // namespace zelbrin
