/*
 * Turns a reader result code into a sentence by looking it up in one table that holds the German
 * and the English wording side by side. Both public functions take the same path: success gives an
 * empty string, a listed code its own text, and any other code a general sentence. Callers can
 * therefore take an empty string to mean that there is nothing to report.
 */
#include "song/LoadResults.h"

#include "song/ReadWriteSMF.h"
#include "song/TextMark.h"

namespace zelbrin {

namespace {

struct Reason {
  int result;
  const char* german;
  const char* english;
};

// The search stops at the first match, so a code needs just one row and the order of rows has no
// effect. A new code without a row still gets the general sentence.
constexpr Reason kReasons[] = {
    {kSmfFileMissing, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Die Datei gibt es nicht."),
     "the file does not exist"},
    {kSmfOpenFailed, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Die Datei lässt sich nicht öffnen."),
     "the file cannot be opened"},
    {kSmfEmptyImage, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Die Datei ist leer (0 Byte)."),
     "the file is empty (0 bytes)"},
    {kSmfNoHeader,
     ZELBRIN_TRANSLATE_NOOP("LoadResults",
                            "Die Datei ist keine MIDI-Datei: ihr Anfang ist kein MIDI-Kopf („MThd“)."),
     "not a MIDI file: it does not start with a MIDI header (\"MThd\")"},
    {kSmfWrongHeaderLength, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Der MIDI-Kopf der Datei ist zu kurz."),
     "the file's MIDI header is too short"},
    {kSmfFormatRefused,
     ZELBRIN_TRANSLATE_NOOP("LoadResults", "Das MIDI-Format der Datei ist weder 0 noch 1 noch 2."),
     "the file's MIDI format is none of 0, 1 and 2"},
    {kSmfNoTrackChunk,
     ZELBRIN_TRANSLATE_NOOP("LoadResults", "Eine Spur der Datei fehlt oder beginnt nicht mit „MTrk“."),
     "a track is missing or does not start with \"MTrk\""},
    {kSmfTrackException, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Eine Spur der Datei ließ sich nicht lesen."),
     "a track could not be read"},
    {kSmfNoTracks,
     ZELBRIN_TRANSLATE_NOOP("LoadResults", "Die Datei enthält keine Spur: es gibt nichts zu spielen."),
     "the file has no track: there is nothing to play"},
    {kSmfZeroDivision,
     ZELBRIN_TRANSLATE_NOOP("LoadResults",
                            "Der MIDI-Kopf gibt die Zeiteinteilung 0 an: alle Ereignisse liegen bei 0 ms."),
     "the header's division is 0: every event lies at 0 ms"},
    {kSmfUnexpectedEof, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Die Datei endet mitten in einer Spur."),
     "the file ends in the middle of a track"},
    {kSmfIllegalMeta, ZELBRIN_TRANSLATE_NOOP("LoadResults", "Ein Meta-Ereignis der Datei ist fehlerhaft."),
     "a meta event of the file is malformed"},
};

// The pointer leads into the constant table, so it stays valid and nobody frees it. It is null for
// a code without a row, which both callers check before reading a text.
const Reason* Find(int result) {
  for (const Reason& reason : kReasons)
    if (reason.result == result) return &reason;
  return nullptr;
}

}  // namespace

std::string LoadResultReason(int result) {
  // Success has no row either, so without this early return a good load would be reported as
  // unreadable.
  if (result == kSmfOk) return {};
  const Reason* reason = Find(result);
  return reason != nullptr ? reason->german
                           : ZELBRIN_TRANSLATE_NOOP("LoadResults", "Die Datei ließ sich nicht lesen.");
}

std::string LoadResultReasonEnglish(int result) {
  if (result == kSmfOk) return {};
  // The same row serves both languages, so the two reasons for one code cannot come from different
  // entries.
  const Reason* reason = Find(result);
  return reason != nullptr ? reason->english : "the file could not be read";
}

}  // namespace zelbrin
