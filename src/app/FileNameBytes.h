#pragma once
// File names are bytes on Linux and need not be UTF-8 (Latin-1 names from old disks and archives).
// The window keeps them as bytes from wherever they come to open() and converts them only to
// show them.
#include <QString>
#include <string>

class QUrl;

namespace zelbrin {

/// A file name as the window shows it: UTF-8 as it is, other bytes read as Windows-1252.
QString ShownFileName(const std::string& name);
/// The bytes of a file name that Qt hands over as text (file dialogs).
std::string FileNameBytes(const QString& name);
/// The bytes of a local file URL's path, undecodable percent escapes included.
std::string LocalFileBytes(const QUrl& url);
/// True when name is an existing regular file (or a link to one).
bool IsExistingFile(const std::string& name);
/// True when name is an existing folder.
bool IsExistingFolder(const std::string& name);
/// The filter of the open dialogs: every MIDI file, then each kind of MIDI file.
QString MidiFileDialogFilter();

}  // namespace zelbrin
