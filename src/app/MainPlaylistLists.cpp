// More than one playlist: the list shown is kept in "Playlist" as always, the others under their
// names, and the playlist window's lists menu switches between them.
#include <QCoreApplication>
#include <QInputDialog>
#include <QMenu>

#include "app/Main.h"
#include "app/PlaylistWin.h"
#include "app/Settings.h"
#include "song/Messages.h"

namespace zelbrin {

namespace {
// The label stands in for an empty saved name. Comparing against it turns a picked label back into
// the empty name, so both directions must use this same translated text.
QString FirstListName() {
  return QCoreApplication::translate("TMainForm", "Playliste");
}
}  // namespace

QString TMainForm::CurrentPlaylistName() const {
  const QString name = LoadPlaylistNames(settingsPath).current;
  return name.isEmpty() ? FirstListName() : name;
}

bool TMainForm::ChoosePlaylist(const QString& name) {
  // Picking "Playliste" gives an empty wanted name; any other label is passed on as it is.
  const QString wanted = name == FirstListName() ? QString() : name;
  // Names with a ']', a line break or blanks at either end are refused here, before the settings
  // or the shown list are touched.
  if (wanted.contains(QLatin1Char(']')) || wanted.contains(QLatin1Char('\n')) || wanted != wanted.trimmed())
    return false;
  std::vector<std::string> entries;
  std::vector<PlaylistEntryInfo> infos;
  // The shown entries go in and the wanted list's come back in entries and infos; the model is
  // replaced only after success, so a failed switch leaves the shown list alone.
  if (!SwitchPlaylist(settingsPath, Playlist.Entries(), Playlist.Infos(), wanted, true, entries, infos))
    return false;
  Playlist.SetEntries(std::move(entries), std::move(infos));
  Playlist.ReadInfoSoon();
  if (PlaylistForm) PlaylistForm->ShowListName(CurrentPlaylistName());
  return true;
}

void TMainForm::DeleteCurrentPlaylist() {
  const SavedPlaylists names = LoadPlaylistNames(settingsPath);
  // Another saved list takes the place; without one the first list starts empty.
  const QString next = names.others.isEmpty() ? QString() : names.others.front();
  std::vector<std::string> entries;
  std::vector<PlaylistEntryInfo> infos;
  // Equal when the unnamed list is current and there are no others: both names are empty, so there
  // is nothing to switch to and only the entries go. With "Party" current and no others, next is
  // empty but differs, and the switch below runs.
  if (next == names.current) {
    Playlist.SetEntries({});
  } else if (SwitchPlaylist(settingsPath, Playlist.Entries(), Playlist.Infos(), next, false, entries,
                            infos)) {
    Playlist.SetEntries(std::move(entries), std::move(infos));
    Playlist.ReadInfoSoon();
  }
  if (PlaylistForm) PlaylistForm->ShowListName(CurrentPlaylistName());
}

void TMainForm::FillListsMenu(QMenu* menu) {
  const SavedPlaylists names = LoadPlaylistNames(settingsPath);
  QStringList all = names.others;
  all.append(names.current);
  // The first list is kept without a name.
  for (QString& name : all)
    if (name.isEmpty()) name = FirstListName();
  all.sort(Qt::CaseInsensitive);
  for (const QString& name : all) {
    // The name is captured by value because the action fires after this loop has ended.
    QAction* item = menu->addAction(name, this, [this, name] { ChoosePlaylist(name); });
    item->setCheckable(true);
    item->setChecked(name == CurrentPlaylistName());
  }
  menu->addSeparator();
  QWidget* parent = PlaylistForm ? static_cast<QWidget*>(PlaylistForm.data()) : this;
  menu->addAction(tr("Neue Liste …"), this, [this, parent] {
    const QString name = QInputDialog::getText(parent, tr("Neue Liste"), tr("Name der Liste:")).trimmed();
    // A cancelled dialog also returns an empty text, so it ends here without a message.
    if (name.isEmpty()) return;
    // The label needs its own test: ChoosePlaylist would turn it into the empty name and open the
    // first list instead of a new one.
    if (!IsFreePlaylistName(settingsPath, name) || name == FirstListName()) {
      ShowMessage(tr("Eine Liste \"%1\" gibt es schon, oder der Name geht nicht.").arg(name).toStdString());
      return;
    }
    ChoosePlaylist(name);
  });
  menu->addAction(tr("Liste umbenennen …"), this, [this, parent] {
    const QString name = QInputDialog::getText(parent, tr("Liste umbenennen"), tr("Name der Liste:"),
                                               QLineEdit::Normal, CurrentPlaylistName())
                             .trimmed();
    if (name.isEmpty() || name == CurrentPlaylistName()) return;
    // The label is tested first, so a refused name never reaches the settings; a rename leaves the
    // model's entries as they are.
    if (name == FirstListName() || !RenameCurrentPlaylist(settingsPath, name)) {
      ShowMessage(tr("Eine Liste \"%1\" gibt es schon, oder der Name geht nicht.").arg(name).toStdString());
      return;
    }
    if (PlaylistForm) PlaylistForm->ShowListName(name);
  });
  menu->addAction(tr("Liste löschen"), this, [this] { DeleteCurrentPlaylist(); });
}

}  // namespace zelbrin
