/*
 * Lets the user pick a format and a target, then renders the song into a sound file on a worker
 * thread. Start checks the target, resets the shared state and launches the worker, which reports
 * through renderedMs and at the end through done. The poll timer reads both on the window's
 * thread, and once done is set, Ended joins the worker and shows the outcome. A joinable worker is
 * what counts as running, so that state lasts until the join. Cancelling a render only sets a
 * flag; the dialog closes later, from Ended.
 */
#include "app/AudioExportDialog.h"

#include <unistd.h>

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "engine/SongRender.h"
#include "song/PlaySpeed.h"
#include "song/PlaybackState.h"
#include "song/TickTime.h"

namespace zelbrin {

namespace {

struct FormatChoice {
  AudioFormat format;
  const char* label;
};

// The labels are only marked for translation here; the constructor translates them when it fills
// the list.
constexpr FormatChoice kChoices[] = {
    {AudioFormat::kWav, QT_TRANSLATE_NOOP("zelbrin::TAudioExportDialog", "WAV (unkomprimiert)")},
    {AudioFormat::kFlac, QT_TRANSLATE_NOOP("zelbrin::TAudioExportDialog", "FLAC (verlustfrei)")},
    {AudioFormat::kOgg, "Ogg Vorbis"},
    {AudioFormat::kOpus, "Opus"},
    {AudioFormat::kMp3, "MP3"},
};

// Prefers 44100 and falls back to 48000 for a format that does not take it.
int RateOf(AudioFormat format) {
  return AudioFormatTakesRate(format, 44100) ? 44100 : 48000;
}

int64_t NowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

}  // namespace

TAudioExportDialog::TAudioExportDialog(TSMF& song, QWidget* parent, BuiltInSynthOptions options)
    : QDialog(parent), song(song), synthOptions(std::move(options)) {
  setWindowTitle(tr("Als Audio exportieren"));
  synthOptions.audio = false;

  Format = new QComboBox(this);
  // Each item carries its enum value as data, so FormatChanged and Start do not depend on the
  // order of the list.
  for (const FormatChoice& choice : kChoices)
    Format->addItem(tr(choice.label), static_cast<int>(choice.format));
  // Index 1 is FLAC in kChoices and must agree with the ".flac" name set below: FormatChanged is
  // not connected yet and would not correct it.
  Format->setCurrentIndex(1);
  Target = new QLineEdit(this);
  const QFileInfo songFile(QString::fromStdString(song.FileName));
  Target->setText(
      QDir(songFile.absolutePath()).filePath(songFile.completeBaseName() + QStringLiteral(".flac")));
  Target->setMinimumWidth(360);
  auto* browse = new QToolButton(this);
  browse->setText(QStringLiteral("…"));
  browse->setToolTip(tr("Zieldatei wählen"));
  // The picture-less button and the field in a row of its own have no label to name them.
  browse->setAccessibleName(browse->toolTip());
  Target->setAccessibleName(tr("Zieldatei"));
  auto* targetRow = new QHBoxLayout;
  targetRow->addWidget(Target);
  targetRow->addWidget(browse);

  Progress = new QProgressBar(this);
  // Steps of a tenth of a percent; Poll scales its fraction by the same 1000.
  Progress->setRange(0, 1000);
  Progress->setValue(0);
  TimeLeft = new QLabel(this);
  Status = new QLabel(this);
  Status->setWordWrap(true);
  ExportButton = new QPushButton(tr("Exportieren"), this);
  ExportButton->setDefault(true);
  CancelButton = new QPushButton(tr("Abbrechen"), this);

  auto* form = new QFormLayout;
  form->addRow(tr("Format:"), Format);
  form->addRow(tr("Datei:"), targetRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ExportButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(
      new QLabel(tr("Mit der eingestellten Transponierung, dem Tempo und den stummen Spuren."), this));
  layout->addWidget(Progress);
  layout->addWidget(TimeLeft);
  layout->addWidget(Status);
  layout->addLayout(buttons);

  poll = new QTimer(this);
  poll->setInterval(100);
  connect(poll, &QTimer::timeout, this, &TAudioExportDialog::Poll);
  connect(browse, &QToolButton::clicked, this, &TAudioExportDialog::ChooseTarget);
  connect(Format, &QComboBox::currentIndexChanged, this, &TAudioExportDialog::FormatChanged);
  connect(ExportButton, &QPushButton::clicked, this, [this] { Start(); });
  connect(CancelButton, &QPushButton::clicked, this, &TAudioExportDialog::reject);
}

// The worker uses members of this object, and destroying a joinable std::thread ends the program,
// so the flag is set and the thread joined first. This waits until the render has noticed the
// flag, and RenderEnded is not emitted.
TAudioExportDialog::~TAudioExportDialog() {
  cancel.store(true);
  if (worker.joinable()) worker.join();
}

void TAudioExportDialog::ChooseTarget() {
  const QString chosen = QFileDialog::getSaveFileName(this, tr("Als Audio exportieren"), Target->text());
  // An empty result means that the file dialog was cancelled; the old target then stays.
  if (!chosen.isEmpty()) Target->setText(chosen);
}

// The target's extension follows the chosen format.
void TAudioExportDialog::FormatChanged() {
  const auto format = static_cast<AudioFormat>(Format->currentData().toInt());
  QFileInfo info(Target->text());
  // Without a file name, only a bare extension would be put together.
  if (info.fileName().isEmpty()) return;
  // Only the last extension is replaced: "song.v2.flac" keeps "song.v2". The folder stays as
  // typed, relative or absolute.
  Target->setText(QDir(info.path())
                      .filePath(info.completeBaseName() + QStringLiteral(".") +
                                QString::fromLatin1(AudioFormatName(format))));
}

bool TAudioExportDialog::Start() {
  // Assigning to a std::thread that is still joinable would end the program, so a second start is
  // refused until Ended has joined the first.
  if (Running()) return false;
  const auto format = static_cast<AudioFormat>(Format->currentData().toInt());
  const std::string path = Target->text().toStdString();
  const QFileInfo target(Target->text());
  // Shows the reason and yields false, so that each check below can leave in one statement. No
  // state has changed by then and the user can simply try again.
  auto refuse = [this](const QString& why) {
    Status->setText(why);
    return false;
  };
  if (path.empty()) return refuse(tr("Bitte eine Zieldatei angeben."));
  if (target.isDir()) return refuse(tr("%1 ist ein Ordner.").arg(Target->text()));
  // The folder is tested rather than the file, which need not exist yet.
  if (access(QFile::encodeName(target.absolutePath()).constData(), W_OK) != 0)
    return refuse(tr("In %1 kann nicht geschrieben werden.").arg(target.absolutePath()));
  // Both sides are made absolute, so a relative name for the song's own file is caught as well.
  // Rendering there would overwrite the song.
  if (target.absoluteFilePath() == QFileInfo(QString::fromStdString(song.FileName)).absoluteFilePath())
    return refuse(tr("Die Zieldatei ist die MIDI-Datei selbst."));
  const uint32_t percent = TempoPercent.load(std::memory_order_acquire);
  const std::string tooLong = RenderTooLong(song, format, static_cast<uint32_t>(RateOf(format)), percent);
  if (!tooLong.empty()) return refuse(QString::fromStdString(tooLong));

  synthOptions.sampleRate = RateOf(format);
  totalMs = PlayFromSong(song.TotalTime, ClampedTempo(percent));
  // All of this is reset before the thread starts: a done left over from the last render would
  // make the first Poll end the new one, and a leftover cancel would stop it.
  renderedMs.store(0);
  cancel.store(false);
  done.store(false);
  ok = false;
  error.clear();
  startedMs = NowMs();
  Status->setText(tr("Wird exportiert …"));
  ExportButton->setEnabled(false);
  Format->setEnabled(false);
  Target->setEnabled(false);
  // The synth loads its font on the worker too, so that the window never waits for it.
  worker = std::thread([this, path, format] {
    // The options are read on the worker, so the sample rate has to be set before the thread is
    // created.
    BuiltInSynthSystem synth(synthOptions);
    MidiHandle port = 0;
    // A code other than 0 means failure. Then ok stays false and Ended shows this error.
    if (const uint32_t code = synth.OutOpen(port, 0)) {
      error =
          "the built-in synth could not be opened (" + std::to_string(code) + "): " + synth.OutOpenError(0);
    } else {
      const RenderResult result = RenderSong(
          song, synth, port, path, format,
          [this, percent = TempoPercent.load()](int64_t ms) { renderedMs.store(PlayFromSong(ms, percent)); },
          &cancel);
      synth.OutClose(port);
      ok = result.ok;
      error = result.error;
    }
    // Must stay the last store: the release here pairs with the acquire in Poll and makes ok and
    // error visible to the window's thread.
    done.store(true, std::memory_order_release);
  });
  poll->start();
  return true;
}

void TAudioExportDialog::Poll() {
  if (done.load(std::memory_order_acquire)) {
    Ended();
    return;
  }
  const int64_t rendered = renderedMs.load();
  // A total of 0 must not be divided by, and the upper limit keeps the bar in range when the
  // render runs past totalMs.
  const double part = totalMs > 0 ? std::min(1.0, static_cast<double>(rendered) / totalMs) : 0.0;
  Progress->setValue(static_cast<int>(part * 1000));
  // The time left at the pace so far; the tail after the last note is not counted.
  if (part > 0.02) {
    // With a quarter done after 5000 ms, 5000 * 0.75 / 0.25 gives 15000 ms, shown as 15 seconds.
    // The threshold above also keeps part from being 0 here.
    const double spent = static_cast<double>(NowMs() - startedMs);
    TimeLeft->setText(tr("noch %1").arg(
        QString::fromStdString(FormatMinSec(static_cast<int64_t>(spent * (1 - part) / part / 1000)))));
  }
}

void TAudioExportDialog::Ended() {
  poll->stop();
  // The worker's synth is destroyed only after done is set; the join waits for that too. From here
  // on Running is false and Start may be called again.
  worker.join();
  const bool cancelled = cancel.load();
  emit RenderEnded(ok);
  if (cancelled) {
    // This is the close that reject put off while the render was running.
    QDialog::reject();
    return;
  }
  ExportButton->setEnabled(true);
  Format->setEnabled(true);
  Target->setEnabled(true);
  TimeLeft->clear();
  if (ok) {
    Progress->setValue(1000);
    Status->setText(tr("Geschrieben: %1").arg(Target->text()));
    CancelButton->setText(tr("Schließen"));
  } else {
    Progress->setValue(0);
    Status->setText(tr("Export fehlgeschlagen: %1").arg(QString::fromStdString(error)));
  }
}

void TAudioExportDialog::Cancel() {
  cancel.store(true);
}

// While a render runs, this only asks it to stop and leaves the dialog open, since the worker
// still uses the song. Calling it again meanwhile just sets the flag once more.
void TAudioExportDialog::reject() {
  if (Running()) {
    Cancel();
    return;
  }
  QDialog::reject();
}

}  // namespace zelbrin
