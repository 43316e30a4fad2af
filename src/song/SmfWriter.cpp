// The Standard MIDI File writer: the loaded song as a file that the reader reads back as the
// same song; TSMF::WriteFile saves it as "Test.mid".
#include "song/SmfWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "song/FileNames.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"
#include "song/SmfBytes_p.h"

namespace zelbrin {

namespace {

constexpr uint32_t kEndOfTrackDelta = 100;
constexpr char kOutputName[] = "Test.mid";

void AppendTag(SmfBytes& out, const char (&tag)[5]) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// The stored events of a track up to its first entry with Message 0, never past its storage.
uint32_t WritableEventCount(const R_ONE_TRACK& track) {
  if (track.FirstEvent == nullptr) return 0;
  const uint32_t limit =
      std::min(track.NumMIDImessages, static_cast<uint32_t>(track.MemSize / sizeof(R_MIDI_EVENT)));
  uint32_t n = 0;
  while (n < limit && track.FirstEvent[n].Message != 0) ++n;
  return n;
}

// A gap longer than a delta time can hold is bridged by empty text events, each as far as one
// delta reaches, so that no item moves; returns the delta left for the item itself.
uint32_t BridgeGap(SmfBytes& out, uint32_t delta, uint8_t& running) {
  while (delta > kMaxVarLength) {
    writeVarLength(out, kMaxVarLength);
    out.insert(out.end(), {0xFF, 0x01, 0x00});
    delta -= kMaxVarLength;
    running = 0;
  }
  return delta;
}

// A meta event or SysEx message of a track: the bytes behind its delta time.
struct TimedItem {
  uint32_t tick;
  SmfBytes body;
};

void AddMeta(std::vector<TimedItem>& items, uint32_t tick, uint8_t type, const uint8_t* data, size_t size) {
  SmfBytes body{0xFF, type};
  writeVarLength(body, static_cast<uint32_t>(std::min<size_t>(size, kMaxVarLength)));
  body.insert(body.end(), data, data + std::min<size_t>(size, kMaxVarLength));
  items.push_back({tick, std::move(body)});
}

void AddText(std::vector<TimedItem>& items, uint32_t tick, uint8_t type, const std::string& text) {
  // The reader keeps no empty text; a "-" is a syllable of its own here, unlike a name.
  if (text.empty()) return;
  AddMeta(items, tick, type, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void AddChain(std::vector<TimedItem>& items, R_TEXT_NODE* node, uint8_t type) {
  TTextList::FindFirst(node);
  for (; node != nullptr; node = node->Next) AddText(items, node->AbsTicks, type, node->Text);
}

void AddTempoMap(std::vector<TimedItem>& items, const R_ONE_TRACK& map) {
  const R_TEMPO* entry = map.TempoFirst();
  const uint32_t capacity = map.MemSize / sizeof(R_TEMPO);
  for (uint32_t i = 0; entry != nullptr && i < capacity && entry[i].Tempo != 0; ++i) {
    const uint32_t tempo = entry[i].Tempo;
    const uint8_t data[4] = {static_cast<uint8_t>(tempo >> 24), static_cast<uint8_t>(tempo >> 16),
                             static_cast<uint8_t>(tempo >> 8), static_cast<uint8_t>(tempo)};
    // Three bytes as the standard has it; a file whose tempo took four (the reader takes any
    // length) gets its four back rather than another tempo.
    const size_t bytes = tempo > 0xFFFFFF ? 4 : 3;
    AddMeta(items, entry[i].AbsTicks, 0x51, data + 4 - bytes, bytes);
  }
}

// The reader lists time signatures track after track, so the list starts again at a lower tick
// where a track's come after another's; each such run goes into a track of its own, in order,
// which the reader lists in the same order again. Runs beyond the last track join it.
void AddTimeSignatures(std::vector<std::vector<TimedItem>>& tracks, const R_ONE_TRACK& list) {
  // A 4/4 entry is all zero but for its numerator, so the count decides, not a zero entry.
  const uint32_t limit = list.FirstEvent == nullptr ? 0 : list.MemSize / sizeof(R_MIDI_EVENT);
  size_t run = 0;
  for (uint32_t i = 0; i < std::min(list.NumMIDImessages, limit); ++i) {
    const R_MIDI_EVENT& entry = list.FirstEvent[i];
    if (i > 0 && entry.AbsTicks < list.FirstEvent[i - 1].AbsTicks && run + 1 < tracks.size()) ++run;
    const uint32_t sig = entry.TimeSig;
    const uint8_t data[4] = {static_cast<uint8_t>(sig), static_cast<uint8_t>(sig >> 8),
                             static_cast<uint8_t>(sig >> 16), static_cast<uint8_t>(sig >> 24)};
    AddMeta(tracks[run], entry.AbsTicks, 0x58, data, sizeof data);
  }
}

void AddKeySignatures(std::vector<TimedItem>& items, const std::vector<KeySignature>& keys) {
  for (const KeySignature& key : keys) {
    const uint8_t data[2] = {static_cast<uint8_t>(key.Sharps), static_cast<uint8_t>(key.Minor ? 1 : 0)};
    AddMeta(items, key.AbsTicks, 0x59, data, sizeof data);
  }
}

void AddSysEx(std::vector<TimedItem>& items, const TSysExList& list) {
  R_SYSEX_NODE* node = list.SysExChain;
  TSysExList::FindFirst(node);
  for (; node != nullptr; node = node->Next) {
    // F0 F7 alone would be read back as nothing; it is not written either.
    if (node->Data == nullptr || node->Size < 3) continue;
    SmfBytes body{0xF0};
    writeVarLength(body, node->Size - 1);
    body.insert(body.end(), node->Data + 1, node->Data + node->Size);
    items.push_back({node->AbsTicks, std::move(body)});
  }
}

bool IsBreak(const R_TEXT_NODE* node) {
  return node != nullptr && node->Text == "\r";
}

// The reader opens karaoke lyrics with the title and an empty line; the first node behind them.
R_TEXT_NODE* BehindKaraokeOpening(R_TEXT_NODE* node, const std::vector<std::string>& titleLines) {
  std::string title;
  for (const std::string& line : titleLines) title += (title.empty() ? "" : " - ") + line.substr(2);
  if (node != nullptr && !title.empty() && node->AbsTicks == 0 && node->Text == title) node = node->Next;
  for (int i = 0; i < 2 && IsBreak(node) && node->AbsTicks == 0; ++i) node = node->Next;
  return node;
}

// Whether the reader took the lyrics from karaoke text events: it then moved the tags out and
// opened the lyrics with the title and an empty line.
bool IsKaraokeSong(const TTextList& texts) {
  const TKaraokeFileTags& tags = texts.KaraokeTags;
  return !tags.KTag.empty() || !tags.VTag.empty() || !tags.LTag.empty() || !tags.TTag.empty() ||
         !tags.ITags.empty() || !tags.WTags.empty();
}

// Karaoke lyrics go back as the text events they came from: the tag lines first, then the
// syllables, a line break before a syllable as the '/' mark that the reader turns into it.
void AddKaraokeLyrics(std::vector<TimedItem>& items, const TTextList& texts) {
  const TKaraokeFileTags& tags = texts.KaraokeTags;
  const std::vector<std::string> titleLines = tags.TitleLines();
  for (const std::string* tag : {&tags.KTag, &tags.VTag, &tags.LTag}) AddText(items, 0, 0x01, *tag);
  for (const std::string& line : titleLines) AddText(items, 0, 0x01, line);
  for (const std::string& tag : tags.ITags) AddText(items, 0, 0x01, tag);
  for (const std::string& tag : tags.WTags) AddText(items, 0, 0x01, tag);

  R_TEXT_NODE* node = texts.LyricChain;
  TTextList::FindFirst(node);
  node = BehindKaraokeOpening(node, titleLines);
  // The first syllable opens a line too: without a mark line a file with no karaoke mark would
  // not be taken for karaoke, and the reader drops the break in front of it with the tags.
  const R_TEXT_NODE* previous = nullptr;
  if (node != nullptr && !IsBreak(node)) {
    AddText(items, node->AbsTicks, 0x01, "/" + node->Text);
    previous = node;
    node = node->Next;
  }
  for (; node != nullptr; node = node->Next) {
    R_TEXT_NODE* next = node->Next;
    // The reader puts the break of a '/' mark at the tick of the syllable before it.
    if (IsBreak(node) && previous != nullptr && node->AbsTicks == previous->AbsTicks && next != nullptr &&
        !next->Text.empty() && !IsBreak(next)) {
      AddText(items, next->AbsTicks, 0x01, "/" + next->Text);
      previous = next;
      node = next;
      continue;
    }
    AddText(items, node->AbsTicks, 0x01, node->Text);
    previous = node;
    // The reader ends every @-line with a break of its own; it would add a second one.
    if (!node->Text.empty() && node->Text[0] == '@' && IsBreak(next) && next->AbsTicks == node->AbsTicks) {
      previous = next;
      node = next;
    }
  }
}

// Everything of the song that is not a channel event, for each of trackCount tracks: the first
// gets the tempo map, the key signatures, texts of every kind and the SysEx messages; time signatures go
// where the reader's list says. Each track's items are in tick order (equal ticks keep the order they were
// added in, which keeps each chain's own order).
std::vector<std::vector<TimedItem>> TrackItems(const TSMF& song, int trackCount) {
  std::vector<std::vector<TimedItem>> tracks(static_cast<size_t>(std::max(trackCount, 1)));
  std::vector<TimedItem>& items = tracks[0];
  AddTempoMap(items, song.TempoList);
  AddTimeSignatures(tracks, song.TimeSigList);
  AddKeySignatures(items, song.KeySignatures);
  const TTextList& texts = song.MyTextList;
  R_TEXT_NODE* firstLyric = texts.LyricChain;
  TTextList::FindFirst(firstLyric);
  // A .kar file without tags: the reader still opened the lyrics with an empty line.
  if (IsKaraokeSong(texts) ||
      (IsKarFileName(song.FileName) && IsBreak(firstLyric) && firstLyric->AbsTicks == 0)) {
    // The reader swapped the chains: what it keeps as texts were the lyric events.
    AddKaraokeLyrics(items, texts);
    AddChain(items, texts.TextChain, 0x05);
  } else {
    AddChain(items, texts.TextChain, 0x01);
    AddChain(items, texts.LyricChain, 0x05);
  }
  AddChain(items, texts.MarkerChain, 0x06);
  AddChain(items, texts.CueChain, 0x07);
  AddSysEx(items, song.MySysExList);
  for (std::vector<TimedItem>& track : tracks)
    std::stable_sort(track.begin(), track.end(),
                     [](const TimedItem& a, const TimedItem& b) { return a.tick < b.tick; });
  return tracks;
}

// The channel events of track merged with items; at one tick the items go first, so that a
// tempo, a time signature or a SysEx set-up reaches a player before the notes it belongs to.
// Running status and the last tick only move when something was actually written.
void WriteMerged(const R_ONE_TRACK& track, const std::vector<TimedItem>& items, SmfBytes& out,
                 uint8_t& running, uint32_t& lastTick) {
  const uint32_t eventCount = WritableEventCount(track);
  uint32_t eventIndex = 0;
  size_t itemIndex = 0;
  uint32_t port = 0;  // as the reader starts every track
  while (eventIndex < eventCount || itemIndex < items.size()) {
    const bool item =
        itemIndex < items.size() &&
        (eventIndex >= eventCount || items[itemIndex].tick <= track.FirstEvent[eventIndex].AbsTicks);
    const uint32_t tick = item ? items[itemIndex].tick : track.FirstEvent[eventIndex].AbsTicks;
    if (tick < lastTick) {
      // Out of order only in a song not set up by the reader; nothing is written backwards.
      item ? ++itemIndex : ++eventIndex;
      continue;
    }
    const uint32_t gap = tick - lastTick;
    const uint32_t delta = BridgeGap(out, gap, running);
    if (delta != gap) lastTick = tick - delta;
    if (item) {
      writeVarLength(out, delta);
      const SmfBytes& body = items[itemIndex++].body;
      out.insert(out.end(), body.begin(), body.end());
      running = 0;
      lastTick = tick;
    } else {
      const uint32_t message = track.FirstEvent[eventIndex++].Message;
      uint32_t eventDelta = delta;
      if (message >> 24 != port) {
        // The port the event goes to (FF 21) before it, at its tick.
        port = message >> 24;
        writeVarLength(out, delta);
        out.insert(out.end(), {0xFF, 0x21, 0x01, static_cast<uint8_t>(port)});
        running = 0;
        lastTick = tick;
        eventDelta = 0;
      }
      if (writeMIDIevent(out, message, running, eventDelta) > 0) lastTick = tick;
    }
  }
}

// The song as the reader kept a format-0 file: one track with every channel's events, which
// the reader splits again the same way.
bool IsSplitFormatZero(const TSMF& song) {
  return song.MIDIfileFormat == 0 && song.NumTracks > 1 && song.Format0Copy.FirstEvent != nullptr;
}

void BeginTrack(SmfBytes& out, size_t& lengthPos) {
  AppendTag(out, "MTrk");
  lengthPos = out.size();
  writeBigEndian(out, 0, 4);
}

void EndTrack(SmfBytes& out, size_t lengthPos) {
  writeVarLength(out, kEndOfTrackDelta);
  out.insert(out.end(), {0xFF, 0x2F, 0x00});
  const uint32_t length = static_cast<uint32_t>(out.size() - lengthPos - 4);
  for (int i = 0; i < 4; ++i) out[lengthPos + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
}

}  // namespace

SmfBytes BuildSmfImage(const TSMF& song) {
  SmfBytes out;
  out.reserve(static_cast<size_t>(song.FileLength) * 2);
  const bool formatZero = IsSplitFormatZero(song);
  const int trackCount = formatZero ? 1 : std::min<int>(song.NumTracks, kMaxTracks);
  const std::vector<std::vector<TimedItem>> items = TrackItems(song, trackCount);
  AppendTag(out, "MThd");
  writeBigEndian(out, 6, 4);
  // A format-0 header over more than one chunk would make every reader drop all but the first.
  // The sequences of a format-2 file stand one after another in the song, as format 1 keeps them.
  const uint16_t format = formatZero ? 0
                          : (song.NumTracks > 1 && song.MIDIfileFormat == 0) || song.MIDIfileFormat == 2
                              ? 1
                              : song.MIDIfileFormat;
  writeBigEndian(out, format & 0xFF, 2);
  writeBigEndian(out, formatZero ? 1 : song.NumTracks, 2);
  writeBigEndian(out, song.Division, 2);

  size_t lengthPos = 0;
  if (formatZero) {
    BeginTrack(out, lengthPos);
    uint8_t running = 0;
    uint32_t lastTick = 0;
    // The names the reader gives the channel tracks, in their order; instrument names are its own.
    for (const std::string& name : song.Format0TrackNames) writeMetaText(out, name, 0, 0x03);
    writeMetaText(out, song.Copyright, 0, 0x02);
    WriteMerged(song.Format0Copy, items[0], out, running, lastTick);
    EndTrack(out, lengthPos);
    return out;
  }
  for (int n = 1; n <= trackCount; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    BeginTrack(out, lengthPos);
    uint8_t running = 0;
    uint32_t lastTick = 0;
    writeMetaText(out, track.TrackName, 0, 0x03);
    writeMetaText(out, track.InstrName, 0, 0x04);
    writeMetaText(out, song.Copyright, 0, 0x02);
    WriteMerged(track, items[static_cast<size_t>(n - 1)], out, running, lastTick);
    EndTrack(out, lengthPos);
  }
  return out;
}

int WriteSmfImageFile(const TSMF& song, const std::string& path) {
  SmfBytes image;
  try {
    image = BuildSmfImage(song);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return errno;
  int error = 0;
  size_t done = 0;
  while (error == 0 && done < image.size()) {
    const ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n > 0) done += static_cast<size_t>(n);
  }
  // On disk before the rename, so that a crash cannot leave an empty file under the name.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  // mkstemp creates the file for its owner alone; the song gets the usual rights.
  if (error == 0) {
    const mode_t mask = umask(0);
    umask(mask);
    if (chmod(temp.c_str(), 0666 & ~mask) != 0) error = errno;
  }
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temp.c_str());
  return error;
}

int writeVarLength(SmfBytes& out, uint32_t value) {
  if (value > kMaxVarLength) {
    ShowMessage("ERROR in writeVarLength:\rVAR too big !");
    value = kMaxVarLength;
  }
  int shift = 21;
  while (shift > 0 && (value >> shift) == 0) shift -= 7;
  int written = 0;
  for (; shift > 0; shift -= 7, ++written)
    out.push_back(static_cast<uint8_t>(0x80 | ((value >> shift) & 0x7F)));
  out.push_back(static_cast<uint8_t>(value & 0x7F));
  return written + 1;
}

int writeMIDIevent(SmfBytes& out, uint32_t message, uint8_t& runningStatus, uint32_t delta) {
  const uint8_t status = static_cast<uint8_t>(message & 0xFF);
  const int length = iStatusLength(status);
  if (length < 0) {
    ShowMessage("ERROR in \"writeMIDIevent\":  invalid Status Byte!\r" + HexText(message, 8));
    return 0;
  }
  const size_t before = out.size();
  writeVarLength(out, delta);
  if (status != runningStatus) {
    out.push_back(status);
    runningStatus = status;
  }
  if (length >= 2) out.push_back(static_cast<uint8_t>(message >> 8));
  if (length >= 3) out.push_back(static_cast<uint8_t>(message >> 16));
  return static_cast<int>(out.size() - before);
}

int writeMetaText(SmfBytes& out, const std::string& text, uint32_t delta, uint8_t type) {
  if (text.empty() || text == "-") return 0;
  const size_t before = out.size();
  writeVarLength(out, delta);
  out.push_back(0xFF);
  out.push_back(type);
  writeVarLength(out, static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX)));
  out.insert(out.end(), text.begin(), text.end());
  return static_cast<int>(out.size() - before);
}

int writeBigEndian(SmfBytes& out, uint32_t value, int n) {
  n = std::clamp(n, 0, 4);
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  return n;
}

int TSMF::WriteFile(const std::string&) {
  if (FileLength == 0) return -1;
  std::FILE* file = std::fopen(kOutputName, "wb");
  if (file == nullptr) {
    ShowMessage("Error while FileCreate !");
    return -1;
  }
  SmfBytes image;
  int error = 0;
  try {
    image = BuildSmfImage(*this);
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  if (error == 0 && std::fwrite(image.data(), 1, image.size(), file) != image.size())
    error = errno ? errno : EIO;
  if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
  if (error != 0) {
    // A half-written file would be taken for the song; none is better.
    std::remove(kOutputName);
    ShowMessage("Error while Blockwrite :" + std::to_string(error));
    return -1;
  }
  ShowMessage("File was saved as \"Test.mid\" in the actual DIR.");
  return 0;
}

}  // namespace zelbrin
