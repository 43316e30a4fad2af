// Reads a Standard MIDI File into the song: the file access, the header and the order of the
// steps that follow the track decoding.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include "song/AsciiCase.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/MidiNames.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfBytes_p.h"

namespace zelbrin {

namespace {

// "MThd", the header length (four bytes), format, track count and division.
constexpr uint64_t kHeaderBytes = 14;
// How far "MThd" may stand behind the start of a RIFF-wrapped file.
constexpr int kMaxRiffSkip = 40;
// Microseconds per quarter note where no tempo is set.
constexpr uint32_t kDefaultTempo = 500000;
// Entries iFindProgChange looks at.
constexpr uint32_t kProgChangeWindow = 20;
// The highest program number that can name a drum kit.
constexpr uint8_t kLastDrumKitProgram = 48;
// The file buffer goes back once it is more than this many times the file, plus a slack below
// which keeping it costs less than fetching it again.
constexpr size_t kKeepBufferFactor = 4;
constexpr size_t kKeepBufferSlack = 1 << 20;

bool StartsWith(const uint8_t* p, const uint8_t* last, const char (&tag)[5]) {
  return BytesLeft(p, last) >= 4 && std::memcmp(p, tag, 4) == 0;
}

std::string UpperExtension(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return UpperAscii(name.substr(dot));
}

// The start of the "data" chunk of a RIFF file (RIFF, size, form type, then chunks with
// little-endian sizes, padded to even lengths); the image start when there is none.
const uint8_t* RiffDataChunk(const uint8_t* image, const uint8_t* last) {
  constexpr uint64_t kRiffHeader = 12;
  constexpr uint64_t kChunkHeader = 8;
  uint64_t at = kRiffHeader;
  const uint64_t size = BytesLeft(image, last);
  while (size >= kChunkHeader && at <= size - kChunkHeader) {
    const uint8_t* chunk = image + at;
    const uint64_t length =
        chunk[4] | uint32_t{chunk[5]} << 8 | uint32_t{chunk[6]} << 16 | uint32_t{chunk[7]} << 24;
    if (std::memcmp(chunk, "data", 4) == 0) return chunk + kChunkHeader;
    at += kChunkHeader + length + (length & 1);
  }
  return image;
}

int OpenFailed(int error) {
  // A socket or a device without a driver behind it cannot be opened as a file.
  if (error == ENXIO || error == ENODEV) {
    ShowMessage("The system cannot find the specified device");
  } else {
    // The number alone tells a user nothing; the system's wording follows it.
    ShowMessage("Error while FileOpen !  $" + HexText(static_cast<uint32_t>(error) & 0xFF, 2) + "  (" +
                std::strerror(error) + ")");
  }
  return kSmfOpenFailed;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

int TSMF::SMF_ReadFile(const std::string& name) {
  try {
    std::error_code error;
    if (name.empty() || !std::filesystem::exists(name, error)) return kSmfFileMissing;
    FileName = name;
    // Non-blocking, so that a FIFO without a writer does not hold the reader up.
    const FileDescriptor file(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return OpenFailed(errno);
    struct stat info {};
    if (fstat(file.get(), &info) != 0) return OpenFailed(errno);
    if (S_ISDIR(info.st_mode)) return OpenFailed(EISDIR);
    // FileLength has 32 bits.
    if (info.st_size > static_cast<off_t>(UINT32_MAX)) return OpenFailed(EFBIG);
    // Devices and pipes have no size: they give an empty image.
    const size_t size = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    // A buffer far larger than this file goes back; one too small is replaced. Fresh pages for
    // every file would cost more than reading it.
    if (fileBufferBytes_ < size || fileBufferBytes_ > kKeepBufferFactor * size + kKeepBufferSlack) {
      fileBuffer_.reset();
      fileBufferBytes_ = 0;
    }
    if (size > fileBufferBytes_) {
      fileBuffer_.reset(new (std::nothrow) uint8_t[size]);
      if (!fileBuffer_) return OpenFailed(ENOMEM);
      fileBufferBytes_ = size;
    }
    uint8_t* const image = fileBuffer_.get();
    size_t got = 0;
    while (got < size) {
      const ssize_t n = read(file.get(), image + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return OpenFailed(errno);
      if (n == 0) break;  // the file became shorter: keep what is there
      got += static_cast<size_t>(n);
    }
    return ReadImage(image, static_cast<uint32_t>(got), name);
  } catch (...) {
    return kSmfOpenFailed;
  }
}

int TSMF::ReadImage(const uint8_t* image, uint32_t length, const std::string& name) {
  int result = kSmfTrackException;
  try {
    FileName = name;
    FileImage = (image != nullptr && length != 0) ? image : nullptr;
    FileLength = FileImage != nullptr ? length : 0;
    FileImageLast = FileImage != nullptr ? FileImage + (length - 1) : nullptr;
    result = iReadSong();
  } catch (...) {
    // Every step keeps what it has stored; the song is left as far as it got.
    result = kSmfTrackException;
  }
  iLinkTexts();
  // Also after an early return, so that a song without a lyric chain never claims lyrics.
  hasLyrics_ = MyTextList.LyricChain != nullptr;
  iTrimStores();
  FileImage = nullptr;
  FileImageLast = nullptr;
  return result;
}

int TSMF::iReadSong() {
  const uint8_t* aPByte = FileImage;
  const int header = iReadHeader(aPByte);
  // A header warning still lets the tracks be read; it is the result unless a track has one.
  if (header != 0 && header != kSmfZeroDivision) return header;
  int result = 0;

  Format0TrackNames.clear();
  KeySignatures.clear();
  tempoChanges_.clear();
  const int declaredTracks = NumTracks;
  sequenceStart_ = 0;
  for (int i = 1; i <= NumTracks; ++i) {
    if (MIDIfileFormat == 2 && i >= 2) {
      // The sequences of a format-2 file play one after another, each from where the one before
      // ended and at the default tempo until it sets its own; a tempo change at the very end of
      // the one before would otherwise stand in for it.
      sequenceStart_ = trackEndTick_;
      while (!tempoChanges_.empty() && tempoChanges_.back().AbsTicks >= sequenceStart_)
        tempoChanges_.pop_back();
      tempoChanges_.push_back({sequenceStart_, kDefaultTempo, static_cast<uint16_t>(i)});
    }
    if (!iReserveStores(i)) {
      LoadLog.push_back("Program Error - Heap:  no more memory available for Track " + std::to_string(i));
      NumTracks = static_cast<uint16_t>(i - 1);
      result = kSmfTrackException;
      break;
    }
    const int r = iReadTrack(aPByte, i);
    result = r;
    if (r != 0) {
      if (StressTestRunning) {
        LoadLog.push_back("Error " + std::to_string(r) + " while reading Track " + std::to_string(i) +
                          " of " + std::to_string(NumTracks) + " Tracks !");
      }
      if (r < 0 || r == kSmfIllegalMeta || r == kSmfUnexpectedEof) {
        NumTracks = static_cast<uint16_t>(i);
        break;
      }
    }
    if (i >= 2) iNameInstrument(i);
  }
  sequenceStart_ = 0;
  iFreeTracksAbove(NumTracks, declaredTracks);
  iLinkTexts();
  iBuildTempoMap();
  OrderKeySignatures(KeySignatures);

  if (MIDIfileFormat == 0) iSplitFormat0();
  if (Tracks[1].TrackName.empty()) Tracks[1].TrackName = "MIDI File Format " + std::to_string(MIDIfileFormat);

  iCalcTempoTimes();
  for (int i = 1; i <= NumTracks; ++i) iCalcTrackTimes(Tracks[i]);
  iCalcTrackTimes(TimeSigList);
  try {
    MySysExList.iChainSetTime(TempoList.TempoFirst(), Division);
  } catch (...) {
    ShowMessage("EXCEPTION in SMF_ReadFile while MyTextList.ChainSetTime");
  }

  const int lyrics = TTextList::CountNodes(MyTextList.LyricChain);
  const int returns = TTextList::CountLineBreaks(MyTextList.LyricChain);
  const int texts = TTextList::CountNodes(MyTextList.TextChain);
  iFindLyrics(lyrics, returns, texts);

  try {
    const R_TEMPO* tempoMap = TempoList.TempoFirst();
    TTextList::ChainSetTime(MyTextList.LyricChain, tempoMap, Division);
    TTextList::ChainSetTime(MyTextList.TextChain, tempoMap, Division);
    TTextList::ChainSetTime(MyTextList.CueChain, tempoMap, Division);
    TTextList::ChainSetTime(MyTextList.MarkerChain, tempoMap, Division);
  } catch (...) {
    ShowMessage("EXCEPTION in SMF_ReadFile while MyTextList.ChainSetTime");
  }

  iCalcTotalTime();
  iCalcTotalTicks();
  return result != 0 ? result : header;
}

int TSMF::iReadHeader(const uint8_t*& aPByte) {
  if (FileImage == nullptr) return kSmfEmptyImage;
  const uint8_t* const last = FileImageLast;

  if (StartsWith(FileImage, last, "RIFF")) aPByte = RiffDataChunk(FileImage, last);
  if ((UpperExtension(FileName) == ".RMI" || StartsWith(FileImage, last, "RIFF")) &&
      !StartsWith(aPByte, last, "MThd")) {
    for (int step = 0; step < kMaxRiffSkip && aPByte <= last && !StartsWith(aPByte, last, "MThd"); ++step)
      ++aPByte;
  }
  if (!StartsWith(aPByte, last, "MThd")) {
    const uint64_t shown = std::min<uint64_t>(4, BytesLeft(aPByte, last));
    LoadLog.push_back("ReadWriteSMF line 1648 - File Error - wrong HEADERCHUNK:  \"" +
                      std::string(reinterpret_cast<const char*>(aPByte), shown) + "\"" + "\r" +
                      "  This is NOT a MIDI-File ..");
    return kSmfNoHeader;
  }

  const uint64_t left = BytesLeft(aPByte, last);
  const uint32_t length = left >= 8 ? uint32_t{aPByte[4]} << 24 | uint32_t{aPByte[5]} << 16 |
                                          uint32_t{aPByte[6]} << 8 | aPByte[7]
                                    : 0;
  if (left < kHeaderBytes || length < 6) {
    // A header cut short by the end of the file reports the bytes it really has.
    const uint64_t shown = left >= kHeaderBytes ? length : (left > 8 ? left - 8 : 0);
    LoadLog.push_back("ReadWriteSMF line 1661\r\nFile Error:  wrong HeaderLength:\r\n\r\n" +
                      std::to_string(shown));
    return kSmfWrongHeaderLength;
  }
  const uint8_t* const fields = aPByte + 8;
  const uint8_t* const known = fields + 6;
  aPByte = known;
  if (length > 6) {
    // Later versions of the standard may lengthen the header, and a reader passes over what it
    // does not know; but a length field that is simply wrong, running past the file or past the
    // first track that stands right behind the six known bytes, is not followed.
    const bool wrong = length - 6 > BytesLeft(known, last) ||
                       (StartsWith(known, last, "MTrk") && !StartsWith(fields + length, last, "MTrk"));
    if (!wrong) aPByte = fields + length;
    LoadLog.push_back("ReadWriteSMF - header length " + std::to_string(length) + ": " +
                      std::to_string(aPByte - known) + " header bytes after the division skipped");
  }
  const uint8_t* field = fields;
  uint32_t value = 0;
  readBigEndian(field, last, 2, value);
  MIDIfileFormat = static_cast<uint16_t>(value);
  if (MIDIfileFormat > 2) {
    ShowMessage("Program Error:  Can't process MIDI-FileFormat " + std::to_string(MIDIfileFormat));
    NumTracks = 0;
    return kSmfFormatRefused;
  }
  readBigEndian(field, last, 2, value);
  NumTracks = static_cast<uint16_t>(value);
  int result = iInitLists();
  readBigEndian(field, last, 2, value);
  Division = static_cast<uint16_t>(value);
  if ((Division & 0x8000) != 0) {
    ShowMessage(
        "ReadWriteSMF line 1709\r\nProgram Error:  Can't read DIVISION (DeltaTime) recorded in SMPTE "
        "format!");
  } else if (Division == 0 && result == 0) {
    LoadLog.push_back("ReadWriteSMF - File Error:  DIVISION 0 in the header: every event lies at 0 ms");
    result = kSmfZeroDivision;
  }
  return result;
}

uint8_t TSMF::iFindProgChange(const R_ONE_TRACK& track) const {
  if (track.FirstEvent == nullptr) return 0;
  const uint32_t entries = std::min<uint32_t>(kProgChangeWindow, track.MemSize / sizeof(R_MIDI_EVENT));
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t message = track.FirstEvent[i].Message;
    if ((message & 0xF0) == 0xC0) return static_cast<uint8_t>(message >> 8);
  }
  return 0;
}

void TSMF::iNameInstrument(int i) {
  R_ONE_TRACK& track = Tracks[i];
  track.ProgChangeValue = iFindProgChange(track);
  if (!track.InstrName.empty()) return;
  if (track.ProgChangeValue <= kLastDrumKitProgram &&
      UpperAscii(track.TrackName).find("DRUM") != std::string::npos) {
    track.InstrName = DrumKitName(track.ProgChangeValue);
  } else {
    track.InstrName = GMProgramName(track.ProgChangeValue);
  }
}

void TSMF::iLinkTexts() {
  textBatches_.Text.LinkInto(MyTextList.TextChain);
  textBatches_.Lyric.LinkInto(MyTextList.LyricChain);
  textBatches_.Marker.LinkInto(MyTextList.MarkerChain);
  textBatches_.Cue.LinkInto(MyTextList.CueChain);
}

void TSMF::iFreeTracksAbove(int from, int to) {
  for (int n = from + 1; n <= to && n <= Tracks.Count(); ++n) iFreeTrack(Tracks[n]);
}

}  // namespace zelbrin
