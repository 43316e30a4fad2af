// The channel mixer in the main window: shown as a dock, fed by each loaded song, and what the
// user sets goes to the transport and into the song's remembered settings.
#include <QDockWidget>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>

#include "app/Main.h"
#include "app/MixerPanel.h"
#include "app/SongSettings.h"
#include "engine/MixerParts.h"

namespace zelbrin {

void TMainForm::OpenMixerClick() {
  if (MixerDock == nullptr) {
    MixerDock = new QDockWidget(QStringLiteral("Kanäle"), this);
    MixerDock->setObjectName(QStringLiteral("MixerDock"));
    // Sixteen strips are wider than the window: they scroll.
    auto* scroll = new QScrollArea(MixerDock);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(MixerDock->windowTitle());
    Mixer = new MixerPanel(scroll);
    scroll->setWidget(Mixer);
    MixerDock->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, MixerDock);
    // The title bar's close button takes no focus: Esc in the mixer closes it from the keyboard.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), MixerDock, nullptr, nullptr,
                                Qt::WidgetWithChildrenShortcut);
    connect(close, &QShortcut::activated, MixerDock, &QWidget::close);
    connect(Mixer, &MixerPanel::MixerChanged, this, &TMainForm::MixerChangedByUser);
    // A dragged slider changes the mix many times a second; the file is written once it rests.
    MixerSaveTimer = new QTimer(this);
    MixerSaveTimer->setSingleShot(true);
    MixerSaveTimer->setInterval(500);
    connect(MixerSaveTimer, &QTimer::timeout, this, &TMainForm::SaveMixerNow);
    if (CurrentSong.load(std::memory_order_acquire) != nullptr)
      Mixer->SetParts(MixerParts(engine->Song), transport->Mixer());
  }
  MixerDock->show();
  MixerDock->raise();
}

void TMainForm::MixerSongLoaded() {
  SaveMixerNow();
  const std::optional<SongSettings> saved = LoadSongSettings(settingsPath, engine->Song.FileName);
  const MixerSettings mixer = saved ? saved->mixer : MixerSettings{};
  transport->SetMixer(mixer);
  if (Mixer != nullptr) Mixer->SetParts(MixerParts(engine->Song), mixer);
}

void TMainForm::MixerChangedByUser(const MixerSettings& mixer) {
  transport->SetMixer(mixer);
  MixerSaveFile = engine->Song.FileName;
  MixerSaveTimer->start();
}

void TMainForm::SaveMixerNow() {
  if (MixerSaveFile.empty()) return;
  MixerSaveTimer->stop();
  // Only the mix changes; what else is remembered for the file stays.
  SongSettings settings = LoadSongSettings(settingsPath, MixerSaveFile).value_or(SongSettings{});
  settings.mixer = transport->Mixer();
  SaveSongSettings(settingsPath, MixerSaveFile, settings);
  MixerSaveFile.clear();
}

}  // namespace zelbrin
