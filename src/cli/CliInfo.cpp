// zelbrin-cli info FILE: what the reader makes of one file.
#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/CliInfoJson.h"
#include "cli/Commands.h"
#include "song/LoadLog.h"
#include "song/LoadResults.h"
#include "song/MelodyPart.h"
#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"
#include "song/TickTime.h"

namespace zelbrin::cli {

namespace {

// A file's text for the terminal: UTF-8 (read in the song's code page where it is the song's),
// its CR and CR LF line breaks as indented new lines.
std::string Printable(const std::string& text, const char* indent, const TSMF* song = nullptr) {
  // Line breaks are rewritten on the raw bytes and the result is converted once at the end. With
  // an indent of two spaces, "a\r\nb" becomes "a", a new line, two spaces and "b".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // The LF of a CR LF pair is skipped here, so that the pair gives one new line and not two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += '\n';
      out += indent;
    } else {
      out += text[i];
    }
  }
  // Without a song there is no code page to go by: the diagnostics are printed that way, texts
  // from the song pass it along.
  return song != nullptr ? SongText(*song, out) : ConvertToUTF8(out);
}

// Tracks are numbered from 1, so the loop starts there and includes NumTracks itself; the number
// printed is also the index into Tracks.
void PrintTracks(const TSMF& song) {
  std::printf("\nTrack  Events   Bytes  Program  Name / Instrument\n");
  for (int n = 1; n <= song.NumTracks; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    std::printf("%5d %7u %7u  %7u  \"%s\" / \"%s\"\n", n, track.NumMIDImessages, track.NumBytes,
                track.ProgChangeValue, Printable(track.TrackName, " ", &song).c_str(),
                Printable(track.InstrName, " ", &song).c_str());
  }
}

// The list carries no entry count. Its end is the first entry with tempo 0 or, without one, the
// end of its memory: MemSize is in bytes and is divided by the entry size. Room for 10 entries
// with 3 filled gives a count of 3. The loop tests the pointer and the bound before it reads an
// entry, and a null list prints only the heading with 0.
void PrintTempoMap(const TSMF& song) {
  const R_TEMPO* entry = song.TempoList.TempoFirst();
  const uint32_t capacity = song.TempoList.MemSize / sizeof(R_TEMPO);
  uint32_t count = 0;
  while (entry != nullptr && count < capacity && entry[count].Tempo != 0) ++count;
  std::printf("\nTempo map (%u):\n        tick          ms     tempo    BPM\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    std::printf("  %10u  %10u  %8u  %5u\n", entry[i].AbsTicks, entry[i].AbsTime, entry[i].Tempo,
                entry[i].BPM);
  }
}

// The time signatures sit in a track record, whose message count is used only when it has an event
// array; otherwise the heading shows 0.
void PrintTimeSignatures(const TSMF& song) {
  const R_ONE_TRACK& list = song.TimeSigList;
  const uint32_t count = list.FirstEvent == nullptr ? 0 : list.NumMIDImessages;
  std::printf("\nTime signatures (%u):\n        tick          ms  signature\n", count);
  for (uint32_t i = 0; i < count; ++i) {
    const R_MIDI_EVENT& entry = list.FirstEvent[i];
    // TimeSig packs four bytes, lowest first: numerator, denominator as a power of two, clocks per
    // click, 32nds per quarter. 0x08180306 prints as 6/8, 24 clocks and 8 32nds, since 2 to the
    // power 3 is 8. Shifting a 64-bit value by 64 or more is undefined in C++, so such a power
    // prints 0.
    const unsigned power = (entry.TimeSig >> 8) & 0xFF;
    std::printf("  %10u  %10u  %u/%llu  %u clocks per click, %u 32nds per quarter\n", entry.AbsTicks,
                entry.AbsTime, entry.TimeSig & 0xFF, power < 64 ? 1ull << power : 0ull,
                (entry.TimeSig >> 16) & 0xFF, entry.TimeSig >> 24);
  }
}

void PrintKeySignatures(const TSMF& song) {
  std::printf("\nKey signatures (%zu):\n        tick  sharps  key\n", song.KeySignatures.size());
  for (const KeySignature& key : song.KeySignatures)
    std::printf("  %10u  %6d  %s\n", key.AbsTicks, key.Sharps, GermanKeyName(key).c_str());
}

// The heading says "none" only when the four single tags and both tag lists are empty. Tags with
// an empty text are left out one by one in the lambda below, so absent kinds leave no blank lines.
void PrintKaraokeTags(const TSMF& song) {
  const TKaraokeFileTags& tags = song.MyTextList.KaraokeTags;
  const bool any = !tags.KTag.empty() || !tags.VTag.empty() || !tags.LTag.empty() || !tags.TTag.empty() ||
                   !tags.ITags.empty() || !tags.WTags.empty();
  std::printf("\nKaraoke tags:%s\n", any ? "" : " none");
  auto print = [&song](const std::string& tag) {
    if (!tag.empty()) std::printf("  %s\n", Printable(tag, "  ", &song).c_str());
  };
  print(tags.KTag);
  print(tags.VTag);
  print(tags.LTag);
  print(tags.TTag);
  for (const std::string& tag : tags.ITags) print(tag);
  for (const std::string& tag : tags.WTags) print(tag);
}

// In a format 0 song the number found is a channel and in the others a track, so the label follows
// the format.
void PrintMelody(const TSMF& song) {
  const std::optional<MelodyPart> part = FindMelodyPart(song);
  if (!part) {
    std::printf("Melody:       none found\n");
    return;
  }
  std::printf("Melody:       %s %d (notes on %d of %d syllables)\n",
              song.MIDIfileFormat == 0 ? "channel" : "track", part->Track, part->Hits, part->Syllables);
}

}  // namespace

// Returns the exit status: 0 for a file read without trouble, 1 for a positive reader result, 2
// for a negative one or a path that is no regular file. The path is tested first so that a missing
// file or a folder gets its own message; these cases print no report, not even with --json.
int RunInfo(const std::string& path, bool json) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    std::fprintf(stderr, "zelbrin-cli: %s: %s\n", path.c_str(), std::strerror(errno));
    return 2;
  }
  if (S_ISDIR(info.st_mode)) {
    std::fprintf(stderr, "zelbrin-cli: %s is a folder, not a MIDI file\n", path.c_str());
    return 2;
  }
  if (!S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "zelbrin-cli: %s is not a regular file\n", path.c_str());
    return 2;
  }

  auto song = std::make_unique<TSMF>();
  // LoadLog is shared by the whole program. It is emptied before the load so that the count below
  // covers this file alone, and again on both ways out.
  LoadLog.clear();
  StressTestRunning = true;  // the reader's diagnostics go to LoadLog instead of being dropped
  const int result = song->LoadSong(path);
  StressTestRunning = false;
  // The sign of the reader's result decides: 0 stays 0, 3 becomes 1, -3 becomes 2. The report is
  // printed in each case, with whatever the song object holds after the load.
  const int status = result == 0 ? 0 : result > 0 ? 1 : 2;
  if (json) {
    PrintInfoJson(*song, path, result, LoadLog);
    LoadLog.clear();
    return status;
  }

  std::printf("File:         %s\n", path.c_str());
  if (result == 0)
    std::printf("Result:       0\n");
  else
    std::printf("Result:       %d (%s)\n", result, LoadResultReasonEnglish(result).c_str());
  std::printf("Diagnostics:  %zu\n", LoadLog.size());
  for (const std::string& line : LoadLog) std::printf("  %s\n", Printable(line, "  ").c_str());
  std::printf("Format:       %u\n", song->MIDIfileFormat);
  std::printf("Tracks:       %u\n", song->NumTracks);
  std::printf("Division:     %u\n", song->Division);
  std::printf("File length:  %u bytes\n", song->FileLength);
  std::printf("Copyright:    %s\n", Printable(song->Copyright, "              ", song.get()).c_str());
  std::printf("Encoding:     %s\n", TextCodecName(song->MyTextList.Encoding));
  PrintTracks(*song);
  PrintTempoMap(*song);
  PrintTimeSignatures(*song);
  PrintKeySignatures(*song);

  const TTextList& texts = song->MyTextList;
  std::printf("\nLyrics: %d   Texts: %d   Markers: %d   Cue points: %d   SysEx: %u\n",
              TTextList::CountNodes(texts.LyricChain), TTextList::CountNodes(texts.TextChain),
              TTextList::CountNodes(texts.MarkerChain), TTextList::CountNodes(texts.CueChain),
              song->MySysExList.NumSysExMessages());
  PrintKaraokeTags(*song);
  PrintMelody(*song);
  // TotalTime is in milliseconds, while FormatMinSec takes whole seconds: 125400 is passed on as
  // 125.
  std::printf("\nTotal time:   %s  (%s)\n", FormatDuration(song->TotalTime).c_str(),
              FormatMinSec(song->TotalTime / 1000).c_str());
  std::printf("Total ticks:  %u\n", song->TotalTicks);
  LoadLog.clear();
  return status;
}

// The parser fills the option variables after this function has returned. The callback holds
// shared pointers to them, which keeps them alive until then; status is held by reference, so the
// caller's variable must outlive the parsing.
void AddInfoCommand(CLI::App& app, int& status) {
  auto path = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  CLI::App* info = app.add_subcommand("info", "read a MIDI file and show what the reader found");
  info->add_option("FILE", *path, "the MIDI file (.mid, .midi, .smf, .kar, .rmi)")->required();
  info->add_flag(
      "--json", *json,
      "print it as JSON: tracks, tempo map, time and key signatures, texts, lyrics with their times, karaoke "
      "tags, the melody part, result and diagnostics");
  info->callback([path, json, &status] { status = RunInfo(*path, *json); });
}

}  // namespace zelbrin::cli
