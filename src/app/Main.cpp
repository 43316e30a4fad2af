#include "app/Main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "app/BuildDate.h"
#include "app/CommandLine.h"
#include "app/FileNameBytes.h"
#include "app/IniFile.h"
#include "app/PortChoice.h"
#include "app/Settings.h"
#include "app/StresstestProgressWin.h"
#include "app/TempoBox.h"
#include "display/DisplayScale.h"
#include "engine/EngineMessages.h"
#include "engine/PortCaps.h"
#include "platform/BuiltInSynth.h"
#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"

namespace zelbrin {

namespace {

// Colours are written with red in the low byte: 0x010203 becomes red 3, green 2 and blue 1.
QColor FromLowRed(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

void Paint(QWidget* w, const QColor& colour) {
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
}

// The program's texts use "\r\n" and "\r" for line breaks.
QString ShownText(const std::string& text) {
  QString s = QString::fromStdString(text);
  // The pair goes first: replacing '\r' first would turn "\r\n" into two line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(u'\r', u'\n');
  return s;
}
}  // namespace

TMainForm::TMainForm(TMainFormSetup setup_) : setup(std::move(setup_)) {
  settingsPath = SettingsFileInUse(setup.SettingsPath.isEmpty() ? SettingsFilePath() : setup.SettingsPath);
  WatchSettingsFile();
  FormCreate();
}

void TMainForm::FormCreate() {
  // The exception handler is installed by the application object (ZelbrinApplication).
  StressRunNumber = 0;
  AutoPlay.Stop();
  setWindowTitle(QString::fromStdString("Zelbrin  - V 1.0.016   " + BuildDateText()));
  setAcceptDrops(true);
  resize(683, 410);
  setMinimumSize(208, 240);

  auto* central = new QWidget(this);
  auto* centralLayout = new QVBoxLayout(central);
  centralLayout->setContentsMargins(0, 0, 0, 0);
  Splitter1 = new QSplitter(Qt::Vertical, central);
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  centralLayout->addWidget(Splitter1);
  setCentralWidget(central);

  TrackScrollBox = new QScrollArea(Splitter1);
  TrackScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  TrackScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  TrackScrollBox->setWidgetResizable(true);
  TrackScrollBox->setMinimumHeight(36);
  TrackScrollBox->setFrameShape(QFrame::NoFrame);
  TrackContent = new QWidget;
  auto* trackLayout = new QHBoxLayout(TrackContent);
  trackLayout->setContentsMargins(0, 0, 0, 0);
  Splitter3 = new QSplitter(Qt::Horizontal, TrackContent);
  Splitter3->setHandleWidth(3);
  Splitter3->setChildrenCollapsible(false);
  trackLayout->addWidget(Splitter3);
  PanelForTrackInfo = new QWidget(Splitter3);
  PanelForTrackInfo->setMaximumWidth(ScaleS(280, ScreenPPI(this)));
  PanelForTrackInfo->setMinimumWidth(30);
  PanelForClips = new QWidget(Splitter3);
  PanelForClips->setMinimumWidth(16);
  PanelForClips->installEventFilter(this);
  Splitter3->setSizes({ScaleS(280, ScreenPPI(this)), 400});
  connect(Splitter3, &QSplitter::splitterMoved, this, &TMainForm::Splitter3Moved);
  TrackScrollBox->setWidget(TrackContent);

  BottomPanel = new QWidget(Splitter1);
  BottomPanel->setMinimumHeight(100);
  auto* bottomLayout = new QVBoxLayout(BottomPanel);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->setSpacing(0);
  KaraokeView = new TKaraokePanel(BottomPanel, LyricLines);
  bottomLayout->addWidget(KaraokeView, 1);
  connect(KaraokeView, &TKaraokePanel::DoubleClicked, this, &TMainForm::ToggleLyricsScreen);
  BuildTransportPanel();
  bottomLayout->addWidget(TransportPanel, 0);
  // The design width, or more where this system's font pushes the port list further right.
  resize(std::max(683, MIDIoutComboBox->geometry().right() + 12), 410);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  SetBottomHeight(80);

  Timer1 = new QTimer(this);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::TimerFunction);

  BuildMenu();
  StatusPanels[4]->setText(QStringLiteral("Low-Level-MIDI"));
  poster = std::make_unique<WindowPoster>([this](const Notification& n) { HandleNotification(n); });
  std::unique_ptr<MidiSystem> system = std::move(setup.System);
  const SoundFontChoices sound = LoadSoundFontChoices(settingsPath);
  if (!system) {
    BuiltInSynthOptions synthOptions;
    sound.ApplyTo(synthOptions);
    system = MidiSystem::CreateDefault(synthOptions);
  }
  engine = std::make_unique<TMidiEngine>(std::move(system), poster.get());
  engine->Reset.kind.store(sound.reset);
  engine->Reset.delayMs.store(sound.resetDelayMs);
  transport = std::make_unique<Transport>(*engine);
  transport->AddListener(*this);
  // Until a port is chosen nothing may sound: time-0 program changes would go to a port the
  // user never chose, or nowhere.
  engine->CurrentOut.store(-1);
  TrackView = new TTrackManagerPanel(PanelForTrackInfo, PanelForClips, transport.get());
  ShowSingerControls();
  DescribeControls();

  std::vector<std::string> saved;
  std::vector<PlaylistEntryInfo> savedInfo;
  LoadPlaylist(settingsPath, saved, &savedInfo);
  Playlist.SetEntries(std::move(saved), std::move(savedInfo));
  SetUpPlaylist();
  // Every change is on disk by the next turn of the event loop, so a crash or a kill loses
  // nothing the window showed; a drop of many files is still one write.
  playlistSaveTimer = new QTimer(this);
  playlistSaveTimer->setSingleShot(true);
  playlistSaveTimer->setInterval(0);
  connect(playlistSaveTimer, &QTimer::timeout, this, [this] { SavePlaylistNow(); });
  const auto saveSoon = [this] { playlistSaveTimer->start(); };
  connect(&Playlist, &QAbstractItemModel::rowsInserted, this, saveSoon);
  connect(&Playlist, &QAbstractItemModel::rowsRemoved, this, saveSoon);
  connect(&Playlist, &QAbstractItemModel::rowsMoved, this, saveSoon);
  connect(&Playlist, &QAbstractItemModel::dataChanged, this, saveSoon);
  connect(&Playlist, &QAbstractItemModel::modelReset, this, saveSoon);
  connect(&Playlist, &QAbstractItemModel::layoutChanged, this, saveSoon);

  pendingTimer = new QTimer(this);
  pendingTimer->setSingleShot(true);
  pendingTimer->setInterval(20);
  connect(pendingTimer, &QTimer::timeout, this, &TMainForm::RunPending);
  // Nothing can be played before a port is chosen.
  MenuOpen->setEnabled(false);
  BtnAutoPlayList->setEnabled(false);
  StressTestMenuItem->setEnabled(false);
}

TMainForm::~TMainForm() {
  // FormDestroy: the settings are written once, then the engine stops and closes the ports.
  SetSettingsFallbackNotice(nullptr);  // a window on its way out shows nothing more
  SavePlaylistNow();
  if (portChosenByUser) SaveOutputPortName(settingsPath, chosenPortName);
  SaveMixerNow();
  SaveSongChoicesNow();
  Timer1->stop();
  pendingTimer->stop();
  pending.clear();
  // The sub-windows and the track rows read the song, which goes with the engine: they go now.
  DestroySubWindows();
  delete LyricsScreen;  // it listens to the transport
  delete TrackView;
  TrackView = nullptr;
  transport.reset();
  engine.reset();
  poster.reset();
}

void TMainForm::BuildMenu() {
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(tr("Datei"));
  MenuOpen = file->addAction(tr("&Öffnen"), this, &TMainForm::MenuOpenFileClick);
  MenuSave = file->addAction(tr("Speichern"));
  MenuSave->setEnabled(false);
  file->addAction(tr("Speichern unter…"), this, [this] { SaveCopyClick(false); });
  file->addAction(tr("Speichern mit Änderungen…"), this, [this] { SaveCopyClick(true); });
  MenuExportAudio = file->addAction(tr("Als Audio exportieren…"), this, &TMainForm::ExportAudioClick);
  file->addSeparator();
  file->addAction(tr("Beenden"), this, [this] { close(); });
  QMenu* edit = bar->addMenu(tr("Bearbeiten"));
  edit->addAction(tr("Text und Lyrics"), this, &TMainForm::OpenLyricListClick);
  edit->addAction(tr("Midi-Event-Liste"), this, &TMainForm::OpenEventListClick);
  BuildEncodingMenu(edit);
  BuildLanguageMenu(edit);
  QMenu* play = bar->addMenu(tr("Wiedergabe"));
  MenuLoopA = play->addAction(tr("A-Punkt setzen"), QKeySequence(Qt::Key_A), this, &TMainForm::SetLoopA);
  MenuLoopB = play->addAction(tr("B-Punkt setzen"), QKeySequence(Qt::Key_B), this, &TMainForm::SetLoopB);
  MenuLoopClear =
      play->addAction(tr("A–B-Schleife aufheben"), QKeySequence(Qt::Key_X), this, &TMainForm::ClearLoopAB);
  MenuLoopClear->setEnabled(false);
  play->addAction(tr("Kanäle"), this, &TMainForm::OpenMixerClick);
  play->addAction(tr("Soundfonts und Klang…"), this, &TMainForm::OpenSoundFontsClick);
  MenuMelody = play->addAction(tr("Melodie aus"), QKeySequence(Qt::Key_M), this, &TMainForm::MelodyClick);
  MenuMelody->setCheckable(true);
  BtnMelody->setDefaultAction(MenuMelody);
  MenuForgetSong =
      play->addAction(tr("Einstellungen für dieses Lied vergessen"), this, &TMainForm::ForgetSongClick);
  MenuOutputLatency = play->addAction(tr("Latenz des Ausgangs…"), this, &TMainForm::OutputLatencyClick);
  MenuLyricsScreen = play->addAction(tr("Karaoke-Vollbild"), QKeySequence(Qt::Key_F11), this,
                                     &TMainForm::ToggleLyricsScreen);
  play->addAction(tr("Karaoke-Vollbild einrichten…"), this, &TMainForm::LyricsScreenLookClick);
  MenuLyricsScreenChoice = play->addMenu(tr("Karaoke-Bildschirm"));
  connect(MenuLyricsScreenChoice, &QMenu::aboutToShow, this, [this] {
    MenuLyricsScreenChoice->clear();
    const QString chosen = LoadLyricsScreenName(settingsPath);
    for (QScreen* s : QGuiApplication::screens()) {
      QAction* entry = MenuLyricsScreenChoice->addAction(
          s->name(), this, [this, name = s->name()] { ChooseLyricsScreen(name); });
      entry->setCheckable(true);
      entry->setChecked(!chosen.isEmpty() && s->name() == chosen);
    }
  });
  MenuPlaylist = bar->addAction(tr("Playliste"), this, &TMainForm::OpenPlaylistClick);
  bar->addAction(tr("Hilfe"), this, &TMainForm::MenuItem1Click);
  MenuInfo = bar->addAction(tr("Info"), this, &TMainForm::Info);
  MenuInfo->setToolTip(tr("Programm-Information"));
  // Added last, behind "Info".
  StressTestMenuItem = bar->addAction(tr("Stress-Test"), this, &TMainForm::RunStressTest);
}

void TMainForm::BuildTransportPanel() {
  TransportPanel = new QWidget(BottomPanel);
  TransportPanel->setFixedHeight(102);
  Paint(TransportPanel, palette().color(QPalette::Window));
  QFont small = font();
  small.setPixelSize(12);

  playPicture = MakeTwoHalfPicture(ButtonSymbol::Play);
  stopPicture = MakeTwoHalfPicture(ButtonSymbol::Stop);
  ImgButtonSTOP = new ImageButton(TransportPanel);
  ImgButtonSTOP->SetPicture(stopPicture);
  ImgButtonSTOP->setToolTip(tr("Stop"));
  connect(ImgButtonSTOP, &ImageButton::MouseDown, this, &TMainForm::ImgButtonSTOPMouseDown);
  connect(ImgButtonSTOP, &ImageButton::Clicked, this, &TMainForm::StopBtnClick);
  ImgButtonPLAY = new ImageButton(TransportPanel);
  ImgButtonPLAY->SetPicture(playPicture);
  ImgButtonPLAY->setToolTip(tr("Play"));
  connect(ImgButtonPLAY, &ImageButton::MouseDown, this, &TMainForm::ImgButtonPLAYMouseDown);

  LoopBtn = new QToolButton(TransportPanel);
  LoopBtn->setFixedSize(90, 34);
  LoopBtn->setIconSize(QSize(90, 34));
  LoopBtn->setIcon(QIcon(MakeLoopPicture(false)));
  LoopBtn->setAutoRaise(true);
  LoopBtn->setToolTip(tr("Loop"));
  connect(LoopBtn, &QToolButton::clicked, this, &TMainForm::LoopBtnClick);

  BtnAutoPlayList = new QToolButton(TransportPanel);
  BtnAutoPlayList->setText(tr("PlayList abspielen"));
  BtnAutoPlayList->setCheckable(true);
  BtnAutoPlayList->setFont(small);
  connect(BtnAutoPlayList, &QToolButton::clicked, this, &TMainForm::BtnAutoPlayListClick);

  LabelTranspose = new QLabel(tr("Transpose:"), TransportPanel);
  LabelTranspose->setFont(small);
  SpinEditTranspose = new QSpinBox(TransportPanel);
  SpinEditTranspose->setRange(-12, 12);
  connect(SpinEditTranspose, &QSpinBox::valueChanged, this, &TMainForm::SpinEditTransposeChange);
  LabelKey = new QLabel(TransportPanel);
  LabelKey->setFont(small);
  LabelKey->hide();
  BtnMelody = new QToolButton(TransportPanel);
  BtnMelody->setFont(small);
  LabelTempo = new QLabel(tr("Tempo:"), TransportPanel);
  LabelTempo->setFont(small);
  SpinEditTempo = new TTempoBox(TransportPanel);
  SpinEditTempo->setRange(static_cast<int>(kTempoMinPercent), static_cast<int>(kTempoMaxPercent));
  SpinEditTempo->setSingleStep(static_cast<int>(kTempoStepPercent));
  SpinEditTempo->setValue(100);
  SpinEditTempo->setSuffix(QStringLiteral(" %"));
  SpinEditTempo->setToolTip(tr("Tempo in Prozent des Originals, Tonhöhe bleibt"));
  // A typed value counts once it is complete, not at each digit.
  SpinEditTempo->setKeyboardTracking(false);
  connect(SpinEditTempo, &QSpinBox::valueChanged, this, &TMainForm::SpinEditTempoChange);
  LabelInput = new QLabel(tr("Input:"), TransportPanel);
  LabelInput->setFont(small);
  PanelInputLED = new QFrame(TransportPanel);
  PanelInputLED->setFixedSize(5, 21);
  PanelInputLED->setAutoFillBackground(true);
  SpinEditMidiInput = new QSpinBox(TransportPanel);
  SpinEditMidiInput->setRange(1, 16);
  SpinEditMidiInput->setValue(1);
  connect(SpinEditMidiInput, &QSpinBox::valueChanged, this, &TMainForm::SpinEditMidiInputChange);
  MIDIoutComboBox = new QComboBox(TransportPanel);
  connect(MIDIoutComboBox, &QComboBox::activated, this, &TMainForm::MIDIoutComboBoxSelect);

  InfoPanel = new QFrame(TransportPanel);
  InfoPanel->setFrameShape(QFrame::StyledPanel);
  Paint(InfoPanel, QColor(192, 192, 192));
  // Silver whatever the desktop's palette: its texts stay dark on it.
  QPalette onSilver = InfoPanel->palette();
  onSilver.setColor(QPalette::WindowText, Qt::black);
  InfoPanel->setPalette(onSilver);
  auto* infoLayout = new QHBoxLayout(InfoPanel);
  infoLayout->setContentsMargins(6, 2, 6, 2);
  auto* copyrightSign = new QLabel(QStringLiteral("©"), InfoPanel);
  LabelCopyright = new QLabel(QStringLiteral("- - -"), InfoPanel);
  QFont bold = LabelCopyright->font();
  bold.setBold(true);
  LabelCopyright->setFont(bold);
  LabelCopyright->setStyleSheet(QStringLiteral("color: red"));
  infoLayout->addWidget(copyrightSign);
  infoLayout->addWidget(LabelCopyright, 1);

  PanelMIDIinfo = new QFrame(TransportPanel);
  PanelMIDIinfo->setFixedSize(621, 54);
  static const int kCapsPlace[9][2] = {{6, 2},   {6, 37},   {250, 2},  {6, 19},  {250, 19},
                                       {480, 2}, {480, 19}, {480, 37}, {250, 37}};
  for (size_t i = 0; i < 9; ++i) {
    LabelMIDIinfo[i] = new QLabel(PanelMIDIinfo);
    LabelMIDIinfo[i]->setFont(small);
    LabelMIDIinfo[i]->move(kCapsPlace[i][0], kCapsPlace[i][1]);
  }

  BuildLoopControls(small);
  ProgressBar = new LoopMarksBar(TransportPanel);
  ProgressBar->setRange(0, 999);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setFixedHeight(12);
  ProgressBar->installEventFilter(this);
  ProgressBar->setCursor(Qt::PointingHandCursor);

  StatusBar = new QWidget(TransportPanel);
  StatusBar->setFixedHeight(23);
  // The desktop's button colour, also after the desktop changes between light and dark.
  StatusBar->setAutoFillBackground(true);
  StatusBar->setBackgroundRole(QPalette::Button);
  auto* statusLayout = new QHBoxLayout(StatusBar);
  statusLayout->setContentsMargins(2, 0, 2, 0);
  statusLayout->setSpacing(2);
  const char* const texts[5] = {"0:00", "0:00", "120 BPM", "Zelbrin", ""};
  const int widths[5] = {32, 32, 53, 304, 40};
  for (size_t i = 0; i < 5; ++i) {
    QLabel* panel = new QLabel(QString::fromUtf8(texts[i]), StatusBar);
    if (i < 4) panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(i < 3 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    panel->setMinimumWidth(widths[i]);
    StatusPanels[i] = panel;
    statusLayout->addWidget(panel, i == 3 ? 1 : 0);
  }
  // The section that names the file takes what the others leave; its full text is in the tooltip.
  StatusPanels[3]->setMinimumWidth(50);
  StatusPanels[3]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  TransportPanel->installEventFilter(this);
  LayoutTransportPanel();
}

void TMainForm::LayoutTransportPanel() {
  // Design positions, moved right only where this system's font needs more room than the design.
  ImgButtonSTOP->move(8, 25);
  ImgButtonPLAY->move(104, 25);
  LoopBtn->move(200, 25);
  // The A-B buttons in the free row above play and stop, left of the playlist button.
  BtnLoopA->setGeometry(8, 3, 26, 18);
  BtnLoopB->setGeometry(36, 3, 26, 18);
  BtnLoopClear->setGeometry(64, 3, std::max(80, BtnLoopClear->sizeHint().width()), 18);
  const QSize autoSize = BtnAutoPlayList->sizeHint();
  BtnAutoPlayList->setGeometry(152, 3, std::max(138, autoSize.width()), 18);
  int x = std::max(300, BtnAutoPlayList->geometry().right() + 8);
  LabelTranspose->adjustSize();
  LabelTranspose->move(x, 8);
  const int spinW = std::max(40, SpinEditTranspose->sizeHint().width());
  x = std::max(x + 60, LabelTranspose->geometry().right() + 4);
  SpinEditTranspose->setGeometry(x, 5, spinW, 23);
  x = SpinEditTranspose->geometry().right() + 8;
  LabelTempo->adjustSize();
  LabelTempo->move(x, 8);
  x = LabelTempo->geometry().right() + 4;
  SpinEditTempo->setGeometry(x, 5, std::max(60, SpinEditTempo->sizeHint().width()), 23);
  x = std::max(408, SpinEditTempo->geometry().right() + 8);
  LabelInput->adjustSize();
  LabelInput->move(x, 8);
  x = std::max(x + 34, LabelInput->geometry().right() + 3);
  PanelInputLED->move(x, 6);
  x += 6;
  SpinEditMidiInput->setGeometry(x, 5, std::max(40, SpinEditMidiInput->sizeHint().width()), 23);
  x = std::max(504, SpinEditMidiInput->geometry().right() + 16);
  MIDIoutComboBox->setGeometry(x, 5, 168, 23);
  const int right = MIDIoutComboBox->geometry().right();
  // Below the transposition: the key it gives, the melody's mute, then the copyright.
  int infoLeft = 298;
  if (LabelKey->isVisible()) {
    LabelKey->adjustSize();
    LabelKey->move(infoLeft, 35 + (24 - LabelKey->height()) / 2);
    infoLeft = LabelKey->geometry().right() + 8;
  }
  BtnMelody->setGeometry(infoLeft, 35, BtnMelody->sizeHint().width(), 24);
  infoLeft = BtnMelody->geometry().right() + 6;
  InfoPanel->setGeometry(infoLeft, 35, std::max(40, right - infoLeft + 1), 24);
  PanelMIDIinfo->move(right + 16, 6);
  const int w = TransportPanel->width();
  StatusBar->setGeometry(0, TransportPanel->height() - 23, w, 23);
  ProgressBar->setGeometry(0, TransportPanel->height() - 23 - 12, w, 12);
}

void TMainForm::SetBottomHeight(int height) {
  // 390 stands in while the splitter has no height. With 390, a wish of 102 and a 3 pixel handle,
  // the tracks get 285 and the lower part 102; the tracks are not asked to go below 36.
  const int total = Splitter1->height() > 0 ? Splitter1->height() : 390;
  const int bottom = std::max(height, BottomPanel->minimumHeight());
  Splitter1->setSizes({std::max(36, total - bottom - Splitter1->handleWidth()), bottom});
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Show events also come when a hidden window is shown again; the start-up sequence must run
  // once.
  if (!formShown) {
    formShown = true;
    FormShow();
  }
}

void TMainForm::FormShow() {
  const QColor grey = FromLowRed(0x515151);
  Paint(BottomPanel, grey);
  Paint(TrackScrollBox->viewport(), grey);
  Paint(TrackContent, grey);
  Paint(TransportPanel, grey);
  Paint(PanelMIDIinfo, FromLowRed(0x737373));
  LabelCopyright->setText(QStringLiteral("- - -"));
  move(0, 0);
  SetBottomHeight(102);
  // Loading a large sound font takes longer than any fixed wait, and notes sent to a port that is
  // not open yet are lost: the window stays responsive and goes on once the ports are open.
  StatusPanels[3]->setText(tr("MIDI-Ports werden geöffnet …"));
  // A wedged audio server would keep a port from opening for ever: after the limit the window goes
  // on with the ports that opened.
  auto* wait = new QTimer(this);
  wait->setInterval(20);
  auto* limit = new QElapsedTimer;
  limit->start();
  connect(wait, &QTimer::timeout, this, [this, wait, limit] {
    const bool ready = engine->PortsReady();
    if (!ready && limit->elapsed() < setup.PortWaitLimitMs) return;
    wait->stop();
    wait->deleteLater();
    delete limit;
    if (ready)
      PortsAreOpen();
    else
      PortWaitExpired();
  });
  wait->start();
}

void TMainForm::PortWaitExpired() {
  const int32_t hanging = engine->OpeningOutPort();
  std::string name;
  if (hanging >= 0) {
    MidiOutCaps caps;
    engine->System().OutCaps(static_cast<uint32_t>(hanging), caps);
    name = caps.szPname;
  }
  if (hanging < 0)
    ShowMessage(tr("Die MIDI-Ports antworten nicht; es geht mit den geöffneten weiter.").toStdString());
  else
    ShowMessage(tr("Der MIDI-Ausgang \"%1\" antwortet nicht und wird nicht benutzt.")
                    .arg(QString::fromStdString(name.empty() ? std::to_string(hanging) : name))
                    .toStdString());
  PortsAreOpen();
}

void TMainForm::PortsAreOpen() {
  poster->Deliver();  // port errors posted while opening
  UpdateControls();
  StatusPanels[3]->setText(QStringLiteral("Zelbrin"));
  std::vector<std::string> names;
  if (engine->System().OutCount() > 0) engine->MIDIoutGetNames(names);
  std::vector<bool> opened;
  std::string detail;
  for (size_t i = 0; i < names.size(); ++i) {
    const int32_t device = static_cast<int32_t>(i);
    const uint32_t result = engine->OutPortResult(device);
    // Before the ports are ready (start-up gave up waiting) only an open handle counts.
    opened.push_back((result == MMSYSERR_NOERROR || result == TMidiEngine::kPortNotTried) &&
                     engine->MidiOutHandles.Get(device) != 0);
    if (result != MMSYSERR_NOERROR && result != TMidiEngine::kPortNotTried && outOpenError == 0) {
      outOpenError = result;
      detail = engine->OutPortError(device);
    }
  }
  for (const std::string& name : names) MIDIoutComboBox->addItem(QString::fromStdString(name));
  const int32_t chosen = ChooseStartPort(names, opened, LoadOutputPortName(settingsPath).toStdString());
  MIDIoutComboBox->setCurrentIndex(chosen);
  engine->CurrentOut.store(chosen);
  TakeOutputLatency();
  ShowCapsLabels();

  if (chosen < 0) {
    NoSoundReason = NoSoundText(!names.empty(), outOpenError);
    StatusPanels[3]->setText(QString::fromStdString(NoSoundReason));
    StatusPanels[3]->setToolTip(QString::fromStdString(NoSoundReason));
    ShowMessage(detail.empty() ? NoSoundReason : NoSoundReason + "\r\n\r\n" + detail);
  }

  startupDone = true;
  MenuOpen->setEnabled(true);
  BtnAutoPlayList->setEnabled(true);
  StressTestMenuItem->setEnabled(true);
  const TCommLineArgs a = ParseArguments(setup.Arguments);
  const TCommLineOptions b = ParseOptions(setup.Arguments);
  // Hand-overs that came during the wait follow the command line's file.
  pending.push_front([this, a, b] {
    if (b.KaraokeScreen) {
      // A party machine: the song comes up on the lyrics screen, even when it cannot be read.
      if (IsExistingFile(b.Args.FileName)) LoadFile(b.Args.FileName);
      ToggleLyricsScreen();
    } else if (!a.FileName.empty())
      LoadFile(a.FileName);
    else if (!b.Args.FileName.empty() && IsExistingFile(b.Args.FileName))
      LoadFile(b.Args.FileName);
  });
  RunPending();
}

bool TMainForm::Busy() const {
  // Each term is a time when queued work would get in the way: ports not ready, a load under way,
  // a stress run or its form still open, a modal box waiting for an answer.
  return !startupDone || loading > 0 || StressTestRunning || StresstestForm ||
         QApplication::activeModalWidget() != nullptr;
}

void TMainForm::WhenIdle(std::function<void()> work) {
  // First come, first served. When nothing is busy the work runs before this method returns.
  pending.push_back(std::move(work));
  RunPending();
}

void TMainForm::RunPending() {
  if (closeRequested) {
    // Cancelled boxes and dialogs return from their loops first; the close follows.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    if (StresstestForm) StresstestForm->close();
  }
  // Busy is asked again for each item, as the work just done may have started a load or opened a
  // box.
  while (!pending.empty() && !Busy()) {
    std::function<void()> work = std::move(pending.front());
    // Removed before it runs: work that opens an event loop can come back into RunPending, which
    // must not find the same item again.
    pending.pop_front();
    work();
  }
  // Nothing tells the window when a modal box has closed: it looks again shortly.
  if (!pending.empty() && !pendingTimer->isActive()) pendingTimer->start();
}

void TMainForm::RequestClose() {
  if (closeRequested) return;
  closeRequested = true;
  // Waiting work is dropped in favour of the close, which itself waits until Busy is false; during
  // the port wait that means until start-up is done. closeRequested, set above, makes RunPending
  // cancel the boxes that would hold it up.
  pending.clear();
  WhenIdle([this] { close(); });
}

void TMainForm::ShowCapsLabels() {
  std::vector<std::string> lines;
  const int32_t out = engine->CurrentOut.load();
  if (out >= 0) engine->MIDIoutGetCaps(lines, static_cast<uint32_t>(out));
  for (size_t i = 0; i < 9; ++i) {
    // Labels without a line are set to the bare prefix, so with no port, or a port that gives
    // fewer lines, nothing of the previous port stays.
    const std::string line = i < lines.size() ? lines[i] : std::string();
    LabelMIDIinfo[i]->setText(QString::fromUtf8(kCapsLabelPrefixes[i]) + QString::fromStdString(line));
    LabelMIDIinfo[i]->adjustSize();
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A stress run loads into this window until it is acknowledged: closing asks it to stop instead.
  if (StresstestForm) {
    StresstestForm->close();
    // The window stays open for now; a close queued by RequestClose is tried again once the form
    // is gone.
    event->ignore();
    return;
  }
  // FormClose
  PausePlayback();
  CloseSubWindows();
  QMainWindow::closeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TMainForm::FormResize() {
  // The file section takes the room the layout gives it; nothing else depends on the width.
  StatusPanels[3]->setToolTip(StatusPanels[3]->text());
}

void TMainForm::PanelForClipsResize() {
  if (TrackView != nullptr) TrackView->SetClipWidths(PanelForClips->width());
}

void TMainForm::Splitter3Moved() {
  if (TrackView == nullptr) return;
  TrackView->GrowInfoWidths(PanelForTrackInfo->width());
  if (CurrentSong.load() != nullptr && !TrackView->InfoPanels.empty())
    TrackView->SetClipWidths(PanelForClips->width());
  if (!TrackView->InfoPanels.empty() && TrackView->InfoPanels[0]) {
    const QWidget* solo = TrackView->InfoPanels[0]->SoloButton;
    const int right = solo->geometry().right() + 1;
    // The panel's maximum must leave the Solo button in view, with row 0 as the measure. With a
    // maximum of 280 and the button ending at 300, the maximum grows to 300 plus the scaled 10.
    if (right > PanelForTrackInfo->maximumWidth())
      PanelForTrackInfo->setMaximumWidth(right + ScaleS(10, ScreenPPI(this)));
  }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ProgressBar && event->type() == QEvent::MouseButtonPress) {
    ProgressBarMouseDown(static_cast<QMouseEvent*>(event)->position().toPoint().x());
    return true;
  }
  if (watched == TransportPanel && event->type() == QEvent::Resize) LayoutTransportPanel();
  if (watched == PanelForClips && event->type() == QEvent::Resize) PanelForClipsResize();
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here gets no dropEvent, so a drop brings URLs with it.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> names;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) names.push_back(LocalFileBytes(url));
  event->acceptProposedAction();
  FormDropFiles(names);
}

// Without a support address the request to send the file would end in nothing: it is left out.
namespace {
QString CrashText(const QString& supportAddress) {
  QString text =
      TMainForm::tr("Ein unbekannter Fehler ist aufgetreten.\r\nBitte beenden Sie diese Anwendung.");
  if (!supportAddress.isEmpty())
    text +=
        QStringLiteral("\r\n\r\n") +
        TMainForm::tr("Bitte senden Sie die MIDI-Datei, die diesen Fehler ausgelöst hat, zur Prüfung an %1")
            .arg(supportAddress);
  return text;
}
}  // namespace

void TMainForm::GlobalExceptionHandler(const QString& message) {
  PausePlayback();
  QMessageBox box(QMessageBox::Critical, message,
                  ShownText(CrashText(LoadAboutContacts(settingsPath).supportAddress).toStdString()),
                  QMessageBox::Ok, this);
  box.exec();
  close();
}

QString ShownMessageText(const std::string& text) {
  // Makes the line break conversion, local to this file, available to others.
  return ShownText(text);
}

}  // namespace zelbrin
