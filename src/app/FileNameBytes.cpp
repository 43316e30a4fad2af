/*
 * Converts file names between the bytes the system uses and the text Qt shows, tests what a name
 * refers to, and builds the filter for the open dialogs. The functions share no state; names
 * should stay bytes until they are shown, as text cannot hold every name.
 */
#include "app/FileNameBytes.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <initializer_list>

#include "song/FileNames.h"
#include "song/TextEncoding.h"

namespace zelbrin {

QString ShownFileName(const std::string& name) {
  return QString::fromStdString(ConvertToUTF8(name));
}

std::string FileNameBytes(const QString& name) {
  return QFile::encodeName(name).toStdString();
}

// The fully encoded path is plain ASCII, so toLatin1 loses nothing; "%E9" comes out as the single
// byte 0xE9.
std::string LocalFileBytes(const QUrl& url) {
  // The decoded path is text and loses bytes that are not UTF-8; the encoded one keeps them.
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

// stat follows links, so a link counts as its target and a broken one as missing. Folders, pipes
// and devices yield false.
bool IsExistingFile(const std::string& name) {
  struct stat info {};
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsExistingFolder(const std::string& name) {
  struct stat info {};
  return !name.empty() && ::stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// "*.mid *.MID" for ".mid": the dialog's patterns heed letter case.
QString DialogPatterns(std::initializer_list<const char*> extensions) {
  QStringList patterns;
  for (const char* extension : extensions) {
    const QString lower = QStringLiteral("*") + QString::fromLatin1(extension).toLower();
    patterns << lower << lower.toUpper();
  }
  return patterns.join(QLatin1Char(' '));
}

}  // namespace

// The first entry is built from kMidiFileExtensions and follows changes there; the patterns of the
// other three are written out here. Qt separates entries by ";;".
QString MidiFileDialogFilter() {
  QStringList every;
  for (const char* extension : kMidiFileExtensions) every << DialogPatterns({extension});
  return QCoreApplication::translate("FileNameBytes",
                                     "alle MIDI-Dateien (%1);;MIDI-Standart-Datei (%2);;Karaoke-Datei (%3);;"
                                     "RIFF-MIDI-Datei (%4)")
      .arg(every.join(QLatin1Char(' ')), DialogPatterns({".mid", ".midi", ".smf"}), DialogPatterns({".kar"}),
           DialogPatterns({".rmi"}));
}

}  // namespace zelbrin
