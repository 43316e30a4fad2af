// The channel mixer in the main window: a dock beside the track view or a window of its own, as
// the user last had it, fed by each loaded song; what the user sets goes to the transport and into
// the song's remembered settings.
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "app/IniFile.h"
#include "app/Main.h"
#include "app/MixerPanel.h"
#include "app/SongSettings.h"
#include "engine/MixerParts.h"
#include "engine/OutgoingMix.h"
#include "song/PlaybackState.h"

namespace zelbrin {
namespace {

const QString kMixerSection = QStringLiteral("Mixer");
const QString kWindowKey = QStringLiteral("Window");
const QString kGeometryKey = QStringLiteral("WindowGeometry");
// Often enough that a drum hit is seen as one.
constexpr int kMeterIntervalMs = 50;
// Two strips: less is no use beside the track view.
constexpr int kLeastDockWidth = 200;

bool LoadMixerInWindow(const QString& settingsPath) {
  IniFile ini;
  return ini.Load(settingsPath) && ini.IntValue(kMixerSection, kWindowKey, 0) == 1;
}

QByteArray LoadMixerGeometry(const QString& settingsPath) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return {};
  return QByteArray::fromBase64(ini.Value(kMixerSection, kGeometryKey).value_or(QByteArray()));
}

void SaveMixerPlacement(const QString& settingsPath, bool inWindow, const QByteArray& geometry) {
  IniFile ini;
  if (!ini.Load(settingsPath)) return;
  const QByteArray window = inWindow ? "1" : "0";
  const QByteArray encoded = geometry.toBase64();
  // Written only when it changed: this runs with every song loaded.
  if (ini.Value(kMixerSection, kWindowKey) == window &&
      (geometry.isEmpty() || ini.Value(kMixerSection, kGeometryKey) == encoded))
    return;
  ini.SetValue(kMixerSection, kWindowKey, window);
  if (!geometry.isEmpty()) ini.SetValue(kMixerSection, kGeometryKey, encoded);
  ini.Save(settingsPath);
}

}  // namespace

void TMainForm::OpenMixerClick() {
  const int centralWidth = centralWidget()->width();
  if (MixerDock == nullptr) {
    MixerDock = new QDockWidget(tr("Kanäle"), this);
    MixerDock->setObjectName(QStringLiteral("MixerDock"));
    // Sixteen strips are wider than the window: they scroll.
    auto* scroll = new QScrollArea(MixerDock);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(MixerDock->windowTitle());
    Mixer = new MixerPanel(scroll);
    scroll->setWidget(Mixer);
    MixerDock->setWidget(scroll);
    MixerDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    addDockWidget(Qt::RightDockWidgetArea, MixerDock);
    // The title bar's close button takes no focus: Esc in the mixer closes it from the keyboard.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), MixerDock, nullptr, nullptr,
                                Qt::WidgetWithChildrenShortcut);
    connect(close, &QShortcut::activated, MixerDock, &QWidget::close);
    connect(Mixer, &MixerPanel::MixerChanged, this, &TMainForm::MixerChangedByUser);
    connect(MixerDock, &QDockWidget::topLevelChanged, this, &TMainForm::MixerPlaced);
    // A dragged slider changes the mix many times a second; the file is written once it rests.
    MixerSaveTimer = new QTimer(this);
    MixerSaveTimer->setSingleShot(true);
    MixerSaveTimer->setInterval(500);
    connect(MixerSaveTimer, &QTimer::timeout, this, &TMainForm::SaveMixerNow);
    MixerMeterTimer = new QTimer(MixerDock);
    MixerMeterTimer->setInterval(kMeterIntervalMs);
    connect(MixerMeterTimer, &QTimer::timeout, this, [this] {
      // The strips offer what the port plays; another port has other instruments.
      if (engine->CurrentOut.load() != MixerPort) ShowMixerParts();
      std::array<int, 16> levels{};
      if (transport->State() == PlayState::Playing)
        for (int c = 0; c < 16; ++c) levels[static_cast<size_t>(c)] = PlayedMix.Level(c, Elapsed.load());
      Mixer->ShowLevels(levels);
    });
    // Also told while the window goes: by then only the central widget itself may be touched.
    QWidget* central = centralWidget();
    connect(MixerDock, &QDockWidget::visibilityChanged, central, [this, central](bool visible) {
      if (visible) {
        MixerMeterTimer->start();
      } else {
        MixerMeterTimer->stop();
        if (!MixerDock->isFloating()) central->setMinimumWidth(0);
      }
    });
    ShowMixerParts();
    if (LoadMixerInWindow(settingsPath)) {
      const QByteArray geometry = LoadMixerGeometry(settingsPath);
      {
        // Not placed by the user: what it would save now is the unshown window's size.
        const QSignalBlocker quiet(MixerDock);
        MixerDock->setFloating(true);
      }
      if (geometry.isEmpty() || !MixerDock->restoreGeometry(geometry)) {
        MixerDock->resize(std::min(Mixer->sizeHint().width() + 24, 900), Mixer->sizeHint().height() + 40);
        MixerDock->move(frameGeometry().topRight() + QPoint(8, 0));
      }
    }
  }
  MixerDock->show();
  MixerDock->raise();
  if (!MixerDock->isFloating()) MakeRoomForMixer(centralWidth);
  // A window of its own is reached from the keyboard, and closed by Esc, only once it has the focus.
  if (MixerDock->isFloating()) MixerDock->activateWindow();
}

void TMainForm::ShowMixerParts() {
  if (Mixer == nullptr) return;
  MixerPort = engine->CurrentOut.load();
  const MidiHandle port = MixerPort >= 0 ? engine->MidiOutHandles.Get(MixerPort) : 0;
  const std::vector<PortPreset> presets =
      port != 0 ? engine->System().OutPresets(port) : std::vector<PortPreset>{};
  Mixer->SetParts(CurrentSong.load(std::memory_order_acquire) != nullptr ? MixerParts(engine->Song)
                                                                         : std::vector<MixerPart>{},
                  transport->Mixer(), presets);
}

void TMainForm::MixerPlaced(bool floating) {
  if (floating) {
    centralWidget()->setMinimumWidth(0);
  } else {
    MakeRoomForMixer(centralWidget()->width());
  }
  SaveMixerPlacement(settingsPath, floating, floating ? MixerDock->saveGeometry() : QByteArray());
}

void TMainForm::MakeRoomForMixer(int centralWidth) {
  // The transport row is laid out at fixed places up to the port box; the dock must never take
  // that room, and the window grows by the dock instead, as far as the screen lets it.
  const int portRoom = MIDIoutComboBox->geometry().right() + 12;
  centralWidget()->setMinimumWidth(portRoom);
  if (isMaximized() || isFullScreen()) return;
  // The screen the window lies on now, which may not yet be the one its handle was made for.
  const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
  if (screen == nullptr) screen = this->screen();
  if (screen == nullptr) return;
  const int available = screen->availableGeometry().width();
  const auto* scroll = static_cast<QScrollArea*>(MixerDock->widget());
  const int wanted = Mixer->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 8;
  const int frame = frameGeometry().width() - width();
  const int central = std::max(portRoom, centralWidth);
  const int least = std::min(wanted, kLeastDockWidth);
  if (available - frame < portRoom + least + 8) {
    // No screen room for both: a window of its own this time, not remembered as the user's choice.
    const QSignalBlocker quiet(MixerDock);
    MixerDock->setFloating(true);
    centralWidget()->setMinimumWidth(0);
    return;
  }
  const int dock = std::clamp(available - frame - central - 8, least, wanted);
  resize(std::max(width(), std::min(available - frame, central + dock + 8)), height());
  // Grown past the screen's edge, the window moves back onto it.
  const QRect room = screen->availableGeometry();
  if (frameGeometry().right() > room.right())
    move(std::max(room.left(), room.right() - frameGeometry().width() + 1), y());
  resizeDocks({MixerDock}, {dock}, Qt::Horizontal);
}

void TMainForm::MixerSongLoaded() {
  SaveMixerNow();
  const std::optional<SongSettings> saved = LoadSongSettings(settingsPath, engine->Song.FileName);
  const MixerSettings mixer = saved ? saved->mixer : MixerSettings{};
  transport->SetMixer(mixer);
  ShowMixerParts();
}

void TMainForm::MixerChangedByUser(const MixerSettings& mixer) {
  transport->SetMixer(mixer);
  MixerSaveFile = engine->Song.FileName;
  MixerSaveTimer->start();
}

void TMainForm::SaveMixerNow() {
  // Where the user's own window stands; one the screen forced keeps no place.
  if (MixerDock != nullptr && MixerDock->isFloating() && LoadMixerInWindow(settingsPath))
    SaveMixerPlacement(settingsPath, true, MixerDock->saveGeometry());
  if (MixerSaveFile.empty()) return;
  MixerSaveTimer->stop();
  // Only the mix changes; what else is remembered for the file stays.
  SongSettings settings = LoadSongSettings(settingsPath, MixerSaveFile).value_or(SongSettings{});
  settings.mixer = transport->Mixer();
  SaveSongSettings(settingsPath, MixerSaveFile, settings);
  MixerSaveFile.clear();
}

}  // namespace zelbrin
