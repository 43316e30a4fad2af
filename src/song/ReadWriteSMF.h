#pragma once
// The song object: everything read from a Standard MIDI File, in a form that the scheduler can
// walk from a timer callback without allocating.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "song/KeySignatures.h"
#include "song/SongTypes.h"
#include "song/SysExlist.h"
#include "song/TextBatch.h"
#include "song/Textlist.h"
#include "song/TickTime.h"

namespace zelbrin {

/// Reader result codes.
enum SmfResult : int {
  kSmfOk = 0,
  kSmfFileMissing = 2,
  kSmfOpenFailed = -2,
  kSmfEmptyImage = -1020,
  kSmfNoHeader = -1021,
  kSmfWrongHeaderLength = -1022,
  kSmfNoTracks = 1010,
  kSmfZeroDivision = 1011,  // the header's division is 0: the tracks are read, every time is 0
  kSmfNoTrackChunk = -1000,
  kSmfTrackException = -1111,
  kSmfUnexpectedEof = 1001,
  kSmfIllegalMeta = 1030,
  kSmfForeignTempo = 1002,      // no longer given: every track's tempo changes are used
  kSmfSecondInstrument = 1042,  // no longer given: escape events no longer end a track
  kSmfFormatRefused = -1023,    // a format above 2: no track is read
  kSmfTooManyTracks = -1024,    // no longer given: every track the header declares is read
};

class TSMF {
 public:
  TSMF();
  ~TSMF();
  TSMF(const TSMF&) = delete;
  TSMF& operator=(const TSMF&) = delete;

  bool HasLyrics() const { return hasLyrics_; }

  const uint8_t* FileImage = nullptr;  // only while SMF_ReadFile runs
  const uint8_t* FileImageLast = nullptr;
  TTextList MyTextList;
  TSysExList MySysExList;
  std::string FileName;
  uint16_t NumTracks = 0;
  uint16_t MIDIfileFormat = 0;
  uint16_t Division = 0;
  uint32_t FileLength = 0;
  uint32_t TotalTime = 0;
  uint32_t TotalTicks = 0;
  /// MIDI ports the song addresses by port meta events (FF 21), at least 1. A channel event
  /// sent to port p (0-based) carries p in the top byte of its Message.
  uint16_t PortCount = 1;
  std::string Copyright;
  std::atomic<int8_t> Transpose{0};
  R_ONE_TRACK TempoList;
  /// Exact start of each tempo segment of TempoList, one per entry the time pass walked; the
  /// timed ports take their event times from it.
  std::vector<ScaledTime> TempoStarts;
  R_ONE_TRACK TimeSigList;
  /// In tick order; the main thread's only.
  std::vector<KeySignature> KeySignatures;
  TTrackArray Tracks;
  R_ONE_TRACK Format0Copy;
  std::vector<std::string> Format0TrackNames;

  /// Releases all song data (see the header comment of each field for what is kept).
  void Clear();
  /// Clear, then read the file; CurrentSong := this on result 0.
  int LoadSong(const std::string& name);
  /// Puts every cursor at the start and StartTime at now (acts on CurrentSong).
  static void Rewind();
  /// Every track's PlayPos := first entry at or after ms, or its end entry.
  void SetPlayPosition(uint32_t ms);
  /// Writes the song as "Test.mid" in the current directory; 0 or -1.
  int WriteFile(const std::string& name);
  /// Gives tracks 1..NumTracks, the tempo map and the time-signature list their storage; 1010
  /// when there are no tracks.
  int iInitTracks();

  // ---- reader (ReadWriteSMF reader and track decoder) ----
  int SMF_ReadFile(const std::string& name);
  /// Reads the song from a memory image instead of a file (the fuzzer and benchmarks use it).
  int ReadImage(const uint8_t* image, uint32_t length, const std::string& name);
  int iReadHeader(const uint8_t*& aPByte);
  uint8_t iFindProgChange(const R_ONE_TRACK& track) const;
  int iReadTrack(const uint8_t*& aPByte, int N);
  int iCheckMetaEvent(const uint8_t*& aPByte, uint32_t tick, int N, uint8_t type);
  /// Reads a meta event's length and text; false when the length is 0 or the text runs past the
  /// end of the image (eof then set).
  bool iReadMetaText(const uint8_t*& aPByte, uint8_t type, std::string& text, bool& eof);
  std::string iFilePosText(const uint8_t* position) const;

  // ---- tick-to-time (SongTiming) ----
  void iCalcTempoTimes();
  void iCalcTrackTimes(R_ONE_TRACK& store);
  void iCalcTotalTime();
  void iCalcTotalTicks();

 private:
  bool hasLyrics_ = false;
  /// A tempo change met in track Track; the tempo map is built from all of them.
  struct TempoChange {
    uint32_t AbsTicks;
    uint32_t Tempo;
    uint16_t Track;
  };
  std::vector<TempoChange> tempoChanges_;
  /// Tick at which the track being read starts: 0, or in a format-2 file the end of the
  /// sequence before.
  uint32_t sequenceStart_ = 0;
  /// Tick at which the track last read ended.
  uint32_t trackEndTick_ = 0;
  /// The last byte the track being read may take: its chunk's, or the image's when the chunk
  /// length cannot be trusted.
  const uint8_t* trackLast_ = nullptr;
  /// Texts read but not yet in MyTextList's chains.
  struct {
    TTextBatch Text;
    TTextBatch Lyric;
    TTextBatch Marker;
    TTextBatch Cue;
  } textBatches_;
  /// Links the texts read so far into MyTextList's chains.
  void iLinkTexts();
  /// The bytes of the file being read; kept for the next file unless far larger than it.
  std::unique_ptr<uint8_t[]> fileBuffer_;
  size_t fileBufferBytes_ = 0;

  /// Steps of SMF_ReadFile behind the file access, on FileImage.
  int iReadSong();
  /// iReadTrack without the exception guard.
  int iDecodeTrack(const uint8_t*& aPByte, int N);
  /// Logs the end of the image inside track N and closes it with an end marker; returns 1001.
  int iUnexpectedEof(const uint8_t*& aPByte, int N);
  /// Program value and derived instrument name of a format-1 track i >= 2.
  void iNameInstrument(int i);
  /// Splits the single track of a format-0 file into 16 channel tracks.
  void iSplitFormat0();
  /// Karaoke detection and lyric heuristics; L, R, T are the counts taken before.
  void iFindLyrics(int L, int R, int T);
  /// iInitTracks without the track stores: the reader gives each track its store as it reads it,
  /// so that a header that declares thousands of tracks the file lacks costs nothing.
  int iInitLists();
  /// Makes stores 1..n exist; false when out of memory.
  bool iReserveStores(int n);
  /// The highest track whose store may hold a block that iTrimStores has not seen.
  int storesUsed_ = 0;
  /// Frees the stores from + 1 up to `to`, so that no store beyond NumTracks holds storage.
  void iFreeTracksAbove(int from, int to);
  /// The tempo map from the tempo changes of every track, in tick order.
  void iBuildTempoMap();
  /// Gives back the store blocks that are far larger than this song needs; the others stay for
  /// the next song.
  void iTrimStores();
  /// Gives back every store block (the song is going away).
  void iReleaseStores();
};

/// Beep, then show text (the decoder's warnings).
void ReportError(const std::string& text);
/// Bytes a status byte and its data take in a track: -1 for a data byte, 1 for SysEx and the
/// undefined system bytes (see ShortMessageLength).
int iStatusLength(uint8_t status);

}  // namespace zelbrin
