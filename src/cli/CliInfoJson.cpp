/*
 * Turns a loaded song and its reader diagnostics into one JSON object and writes it to standard
 * output. PrintInfoJson builds the object from small helpers, one for each part of the song, which
 * only read the song and return finished values. Song texts pass through Text, while diagnostics,
 * which belong to no code page of the song, go through ConvertToUTF8. The ordered JSON type keeps
 * the keys in the order in which they are added, so the output has a steady layout. Lists without
 * entries come out as empty arrays, so a script finds the same top-level keys for each file.
 */
#include "cli/CliInfoJson.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "song/LoadResults.h"
#include "song/MelodyPart.h"
#include "song/SongEncoding.h"
#include "song/TextEncoding.h"

namespace zelbrin::cli {

namespace {

using Json = nlohmann::ordered_json;

// Every text of the file is read in the song's one code page, as the window shows it.
std::string Text(const TSMF& song, const std::string& raw) {
  return SongText(song, raw);
}

// The common start of timed entries: callers add their own keys afterwards, and these follow tick
// and ms in the output.
Json Timed(uint32_t ticks, uint32_t ms) {
  return Json{{"tick", ticks}, {"ms", ms}};
}

// Builds one array from a linked chain of text nodes, following Next up to null. When FindFirst
// reports no first node, the array stays empty.
Json Chain(const TSMF& song, R_TEXT_NODE* node) {
  Json list = Json::array();
  if (!TTextList::FindFirst(node)) return list;
  for (; node != nullptr; node = node->Next) {
    Json entry = Timed(node->AbsTicks, node->AbsTime);
    entry["text"] = Text(song, node->Text);
    list.push_back(std::move(entry));
  }
  return list;
}

Json Tracks(const TSMF& song) {
  Json list = Json::array();
  for (int n = 1; n <= song.NumTracks; ++n) {
    const R_ONE_TRACK& track = song.Tracks[n];
    // Each inner pair starts with a string, so the JSON library reads the outer braces as an
    // object and not as an array. A plain value among them would turn the whole entry into an
    // array.
    list.push_back({{"number", n},
                    {"events", track.NumMIDImessages},
                    {"bytes", track.NumBytes},
                    {"program", track.ProgChangeValue},
                    {"name", Text(song, track.TrackName)},
                    {"instrument", Text(song, track.InstrName)}});
  }
  return list;
}

// Stops under the same conditions as the text report: a null list, the end of its memory, or an
// entry with tempo 0. The tests stand in this order so that an entry is read only inside the
// memory. A tempo of 500000 microseconds per quarter is 120 BPM.
Json TempoMap(const TSMF& song) {
  Json list = Json::array();
  const R_TEMPO* entry = song.TempoList.TempoFirst();
  const uint32_t capacity = song.TempoList.MemSize / sizeof(R_TEMPO);
  for (uint32_t i = 0; entry != nullptr && i < capacity && entry[i].Tempo != 0; ++i) {
    Json item = Timed(entry[i].AbsTicks, entry[i].AbsTime);
    item["microsecondsPerQuarter"] = entry[i].Tempo;
    item["bpm"] = entry[i].BPM;
    list.push_back(std::move(item));
  }
  return list;
}

Json TimeSignatures(const TSMF& song) {
  Json list = Json::array();
  const R_ONE_TRACK& sigs = song.TimeSigList;
  const uint32_t count = sigs.FirstEvent == nullptr ? 0 : sigs.NumMIDImessages;
  for (uint32_t i = 0; i < count; ++i) {
    const R_MIDI_EVENT& entry = sigs.FirstEvent[i];
    // The second byte is an exponent: 0x08180203 gives numerator 3, power 2 and so denominator 4,
    // then 24 clocks and 8 32nds.
    const unsigned power = (entry.TimeSig >> 8) & 0xFF;
    Json item = Timed(entry.AbsTicks, entry.AbsTime);
    item["numerator"] = entry.TimeSig & 0xFF;
    // A power of two too large for any real bar is shown as 0, as the text output does.
    item["denominator"] = power < 64 ? 1ull << power : 0ull;
    item["clocksPerClick"] = (entry.TimeSig >> 16) & 0xFF;
    item["thirtySecondsPerQuarter"] = entry.TimeSig >> 24;
    list.push_back(std::move(item));
  }
  return list;
}

// Unlike the other timed lists, these entries carry the tick without a time in ms, so Timed is not
// used here.
Json KeySignatures(const TSMF& song) {
  Json list = Json::array();
  for (const KeySignature& key : song.KeySignatures) {
    list.push_back(
        {{"tick", key.AbsTicks}, {"sharps", key.Sharps}, {"minor", key.Minor}, {"name", GermanKeyName(key)}});
  }
  return list;
}

// null when the song has no part that sings its lyrics.
Json Melody(const TSMF& song) {
  const std::optional<MelodyPart> part = FindMelodyPart(song);
  if (!part) return nullptr;
  // The number found is stored as "track" for each format, and a format 0 song gets it once more
  // as "channel": part 4 there gives both keys with the value 4. A script can tell the two cases
  // apart by whether "channel" is present.
  Json melody = {{"track", part->Track}, {"hits", part->Hits}, {"syllables", part->Syllables}};
  // The tracks of a format-0 song are its channels.
  if (song.MIDIfileFormat == 0) melody["channel"] = part->Track;
  return melody;
}

Json KaraokeTags(const TSMF& song) {
  const TKaraokeFileTags& tags = song.MyTextList.KaraokeTags;
  Json lines = Json::array();
  for (const std::string& tag : tags.ITags) lines.push_back(Text(song, tag));
  Json warnings = Json::array();
  for (const std::string& tag : tags.WTags) warnings.push_back(Text(song, tag));
  return Json{{"K", Text(song, tags.KTag)}, {"V", Text(song, tags.VTag)}, {"L", Text(song, tags.LTag)},
              {"T", Text(song, tags.TTag)}, {"I", std::move(lines)},      {"W", std::move(warnings)}};
}

}  // namespace

void PrintInfoJson(const TSMF& song, const std::string& path, int result,
                   const std::vector<std::string>& diagnostics) {
  Json log = Json::array();
  // JSON strings have to be UTF-8, so each line is converted before it goes in.
  for (const std::string& line : diagnostics) log.push_back(ConvertToUTF8(line));
  const TTextList& texts = song.MyTextList;
  const Json info = {
      {"file", path},
      {"result", result},
      {"reason", LoadResultReasonEnglish(result)},
      {"diagnostics", std::move(log)},
      {"format", song.MIDIfileFormat},
      {"division", song.Division},
      {"fileLength", song.FileLength},
      {"encoding", TextCodecName(song.MyTextList.Encoding)},
      {"copyright", Text(song, song.Copyright)},
      {"totalTimeMs", song.TotalTime},
      {"totalTicks", song.TotalTicks},
      {"tracks", Tracks(song)},
      {"tempoMap", TempoMap(song)},
      {"timeSignatures", TimeSignatures(song)},
      {"keySignatures", KeySignatures(song)},
      {"lyrics", Chain(song, texts.LyricChain)},
      {"texts", Chain(song, texts.TextChain)},
      {"markers", Chain(song, texts.MarkerChain)},
      {"cuePoints", Chain(song, texts.CueChain)},
      {"karaokeTags", KaraokeTags(song)},
      {"melody", Melody(song)},
      {"sysExMessages", song.MySysExList.NumSysExMessages()},
  };
  // A file name or text that is still not UTF-8 must not make the whole output unreadable.
  const std::string out = info.dump(2, ' ', false, Json::error_handler_t::replace);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fputc('\n', stdout);
}

}  // namespace zelbrin::cli
