// The Standard MIDI File writer: the loaded song back to "Test.mid".
#include "song/SmfWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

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

int WriteSysEx(SmfBytes& out, const R_SYSEX_NODE& node, uint32_t delta) {
  // F0 F7 alone would be read back as nothing; it is not written either.
  if (node.Data == nullptr || node.Size < 3) return 0;
  const size_t before = out.size();
  writeVarLength(out, delta);
  out.push_back(0xF0);
  writeVarLength(out, node.Size - 1);
  out.insert(out.end(), node.Data + 1, node.Data + node.Size);
  return static_cast<int>(out.size() - before);
}

// Track 1 carries every lyric, text and SysEx message of the song, merged by tick. Running
// status and the last tick only move when something was actually written, so a text that is
// left out ("-") never shifts the timing of what follows.
void WriteTrackOneItems(const TSMF& song, SmfBytes& out, uint8_t& running, uint32_t& lastTick) {
  const R_ONE_TRACK& track = song.Tracks[1];
  const uint32_t eventCount = WritableEventCount(track);
  uint32_t eventIndex = 0;
  R_TEXT_NODE* lyric = song.MyTextList.LyricChain;
  TTextList::FindFirst(lyric);
  R_TEXT_NODE* text = song.MyTextList.TextChain;
  TTextList::FindFirst(text);

  // The SysEx chain is in file order (track by track), not in tick order; merging it as it
  // stands would put a later track's early message behind track 1's last item, so it is
  // merged in tick order instead (stable: equal ticks keep file order).
  std::vector<const R_SYSEX_NODE*> sysEx;
  sysEx.reserve(song.MySysExList.NumSysExMessages());
  R_SYSEX_NODE* node = song.MySysExList.SysExChain;
  TSysExList::FindFirst(node);
  for (; node != nullptr; node = node->Next) sysEx.push_back(node);
  std::stable_sort(sysEx.begin(), sysEx.end(),
                   [](const R_SYSEX_NODE* a, const R_SYSEX_NODE* b) { return a->AbsTicks < b->AbsTicks; });
  size_t sysExIndex = 0;

  enum class Source { kNone, kEvent, kLyric, kText, kSysEx };
  for (;;) {
    Source source = Source::kNone;
    uint32_t tick = 0;
    // Strictly smaller wins, so on equal ticks the order of these checks decides.
    auto consider = [&](bool available, uint32_t candidate, Source which) {
      if (available && (source == Source::kNone || candidate < tick)) {
        source = which;
        tick = candidate;
      }
    };
    consider(eventIndex < eventCount, eventIndex < eventCount ? track.FirstEvent[eventIndex].AbsTicks : 0,
             Source::kEvent);
    consider(lyric != nullptr, lyric ? lyric->AbsTicks : 0, Source::kLyric);
    consider(text != nullptr, text ? text->AbsTicks : 0, Source::kText);
    consider(sysExIndex < sysEx.size(), sysExIndex < sysEx.size() ? sysEx[sysExIndex]->AbsTicks : 0,
             Source::kSysEx);
    if (source == Source::kNone || tick < lastTick) break;

    const uint32_t gap = tick - lastTick;
    const uint32_t delta = BridgeGap(out, gap, running);
    if (delta != gap) lastTick = tick - delta;
    int written = 0;
    switch (source) {
      case Source::kEvent:
        written = writeMIDIevent(out, track.FirstEvent[eventIndex++].Message, running, delta);
        break;
      case Source::kLyric:
        written = writeMetaText(out, lyric->Text, delta, 0x05);
        lyric = lyric->Next;
        break;
      case Source::kText:
        written = writeMetaText(out, text->Text, delta, 0x01);
        text = text->Next;
        break;
      case Source::kSysEx:
        written = WriteSysEx(out, *sysEx[sysExIndex++], delta);
        break;
      case Source::kNone:
        break;
    }
    if (written == 0) continue;
    lastTick = tick;
    if (source != Source::kEvent) running = 0;
  }
}

void WriteTrackEvents(const R_ONE_TRACK& track, SmfBytes& out, uint8_t& running, uint32_t& lastTick) {
  const uint32_t eventCount = WritableEventCount(track);
  for (uint32_t i = 0; i < eventCount; ++i) {
    const R_MIDI_EVENT& event = track.FirstEvent[i];
    const uint32_t gap = event.AbsTicks - lastTick;
    const uint32_t delta = BridgeGap(out, gap, running);
    if (delta != gap) lastTick = event.AbsTicks - delta;
    if (writeMIDIevent(out, event.Message, running, delta) > 0) lastTick = event.AbsTicks;
  }
}

}  // namespace

SmfBytes BuildSmfImage(const TSMF& song) {
  SmfBytes out;
  out.reserve(static_cast<size_t>(song.FileLength) * 2);
  AppendTag(out, "MThd");
  writeBigEndian(out, 6, 4);
  // The song of a format-0 file has been split into 16 tracks; a format-0 header over 16 chunks
  // would make every reader drop all but the first of them. The sequences of a format-2 file
  // stand one after another in the song, as format 1 keeps them.
  const uint16_t format = (song.NumTracks > 1 && song.MIDIfileFormat == 0) || song.MIDIfileFormat == 2
                              ? 1
                              : song.MIDIfileFormat;
  writeBigEndian(out, format & 0xFF, 2);
  writeBigEndian(out, song.NumTracks, 2);
  writeBigEndian(out, song.Division, 2);

  for (int n = 1; n <= song.NumTracks && n <= kMaxTracks; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    AppendTag(out, "MTrk");
    const size_t lengthPos = out.size();
    writeBigEndian(out, 0, 4);
    uint8_t running = 0;
    uint32_t lastTick = 0;
    writeMetaText(out, track.TrackName, 0, 0x03);
    writeMetaText(out, track.InstrName, 0, 0x04);
    writeMetaText(out, song.Copyright, 0, 0x02);
    if (n == 1) {
      WriteTrackOneItems(song, out, running, lastTick);
    } else {
      WriteTrackEvents(track, out, running, lastTick);
    }
    writeVarLength(out, kEndOfTrackDelta);
    out.insert(out.end(), {0xFF, 0x2F, 0x00});
    const uint32_t length = static_cast<uint32_t>(out.size() - lengthPos - 4);
    for (int i = 0; i < 4; ++i) out[lengthPos + i] = static_cast<uint8_t>(length >> (8 * (3 - i)));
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
