#include "display/LyricScript.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "song/ReadWriteSMF.h"
#include "song/SongEncoding.h"

namespace zelbrin {

namespace {

struct RawSyllable {
  std::string text;
  uint32_t ms;
};

QString Shown(const TSMF& song, const std::string& raw) {
  return QString::fromStdString(SongText(song, raw));
}

// A line's syllables read in the song's code page. A character split over two syllables is
// read once both halves are in, so each syllable is what its line grew by.
LyricLine ConvertLine(const TSMF& song, const std::vector<RawSyllable>& raw) {
  LyricLine line;
  std::string bytes;
  QString before;
  for (const RawSyllable& s : raw) {
    bytes += s.text;
    const QString now = Shown(song, bytes);
    qsizetype common = 0;
    while (common < before.size() && common < now.size() && before[common] == now[common]) ++common;
    // The last syllables ended inside a character that this one completes: the character is
    // sung with this syllable.
    for (qsizetype extra = before.size() - common; extra > 0 && !line.syllables.empty();) {
      QString& last = line.syllables.back().text;
      const qsizetype cut = std::min(extra, last.size());
      last.chop(cut);
      extra -= cut;
      if (last.isEmpty()) line.syllables.pop_back();
    }
    QString piece = now.mid(common);
    // A line starts with its first visible character (a "/" mark read as a blank would indent it).
    if (line.syllables.empty()) {
      qsizetype first = 0;
      while (first < piece.size() && piece[first].isSpace()) ++first;
      piece = piece.mid(first);
    }
    before = now;
    if (piece.isEmpty()) continue;
    line.syllables.push_back({piece, s.ms, s.ms});
  }
  // Nor does it end with blanks, which would move it off the centre.
  while (!line.syllables.empty()) {
    QString& last = line.syllables.back().text;
    while (!last.isEmpty() && last.back().isSpace()) last.chop(1);
    if (!last.isEmpty()) break;
    line.syllables.pop_back();
  }
  return line;
}

// A tag's text without its two-character prefix.
QString TagText(const TSMF& song, const std::string& tag) {
  return tag.size() > 2 ? Shown(song, tag.substr(2)).trimmed() : QString();
}

bool IsGeneratedName(const std::string& name) {
  return name.rfind("MIDI File Format ", 0) == 0;
}

}  // namespace

LyricScript BuildLyricScript(const TSMF& song) {
  LyricScript script;
  const TKaraokeFileTags& tags = song.MyTextList.KaraokeTags;
  for (const std::string& tag : tags.TitleLines())
    if (const QString text = TagText(song, tag); !text.isEmpty()) script.titleCard.push_back(text);
  for (const std::string& tag : tags.ITags)
    if (const QString text = TagText(song, tag); !text.isEmpty()) script.titleCard.push_back(text);
  // A format-0 song's tracks are its channels, named by the reader ("Drums"); the file's own
  // names are kept aside.
  if (song.MIDIfileFormat == 0) {
    for (const std::string& name : song.Format0TrackNames)
      if (script.titleCard.isEmpty() && !name.empty())
        script.titleCard.push_back(Shown(song, name).trimmed());
  }
  for (int n = 1; song.MIDIfileFormat != 0 && script.titleCard.isEmpty() && n <= song.NumTracks; ++n) {
    const std::string& name = song.Tracks[n].TrackName;
    if (!name.empty() && !IsGeneratedName(name)) script.titleCard.push_back(Shown(song, name).trimmed());
  }
  if (script.titleCard.isEmpty())
    script.titleCard.push_back(QFileInfo(QString::fromStdString(song.FileName)).fileName());

  R_TEXT_NODE* node = song.MyTextList.LyricChain;
  std::vector<RawSyllable> raw;
  const auto endLine = [&] {
    LyricLine line = ConvertLine(song, raw);
    raw.clear();
    if (!line.syllables.empty()) script.lines.push_back(std::move(line));
  };
  if (TTextList::FindFirst(node)) {
    for (; node != nullptr; node = node->Next) {
      std::string text = node->Text;
      const bool breakAfter = !text.empty() && (text.back() == '\r' || text.back() == '\n');
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
      // Control bytes start no sung text.
      if (!text.empty() && static_cast<unsigned char>(text[0]) > 31) raw.push_back({text, node->AbsTime});
      if (breakAfter) endLine();
    }
  }
  endLine();
  // A karaoke file's lyrics open with the title, which the title card shows already.
  QStringList titleLines;
  for (const std::string& tag : tags.TitleLines()) titleLines.push_back(TagText(song, tag));
  const QString title = titleLines.join(QStringLiteral(" - "));
  if (!tags.TTag.empty() && !script.lines.empty() && script.lines.front().Text().trimmed() == title)
    script.lines.erase(script.lines.begin());

  // Each syllable fills until the next one starts, for at most a second.
  LyricSyllable* previous = nullptr;
  for (LyricLine& line : script.lines) {
    for (LyricSyllable& s : line.syllables) {
      if (previous != nullptr) previous->endMs = std::min(s.startMs, previous->startMs + kMaxSyllableFillMs);
      previous = &s;
    }
  }
  if (previous != nullptr) previous->endMs = previous->startMs + kMaxSyllableFillMs;

  std::vector<std::pair<uint32_t, double>> beats;
  const R_TEMPO* tempo = song.TempoList.TempoFirst();
  const uint32_t capacity = song.TempoList.MemSize / sizeof(R_TEMPO);
  for (uint32_t i = 0; tempo != nullptr && i < capacity && tempo[i].Tempo != 0; ++i)
    beats.emplace_back(tempo[i].AbsTime, tempo[i].Tempo / 1000.0);
  script.beatMs = [beats = std::move(beats)](uint32_t ms) {
    double beat = 500;  // 120 BPM, the standard's tempo until the first change
    for (const auto& [from, length] : beats) {
      if (from > ms) break;
      beat = length;
    }
    return beat;
  };
  return script;
}

}  // namespace zelbrin
