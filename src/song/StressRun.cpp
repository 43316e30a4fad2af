/*
 * Ties a stress run to the object's lifetime: the constructor diverts message boxes into LoadLog,
 * TestFile turns that log into report blocks and counts exceptions, and the destructor restores
 * the hook.
 */
#include "song/StressRun.h"

#include "platform/MsClock.h"
#include "song/FileNames.h"
#include "song/FindFiles.h"
#include "song/LoadLog.h"

namespace zelbrin {

TStressRun::TStressRun() : startTime_(timeGetTime()) {
  // A message box per faulty file would hold a run over thousands of files.
  savedHook_ =
      ReplaceMessageHook([](const std::string& text) { LoadLog.push_back(StressMessageLine(text)); });
  StressTestRunning = true;
}

TStressRun::~TStressRun() {
  ReplaceMessageHook(std::move(savedHook_));
  LoadLog.clear();
  StressTestRunning = false;
}

void TStressRun::Begin(const std::string& folder) {
  FindFiles(files_, folder, MidiFileExtensionList(), &skipped_);
  report_.Begin(files_.size(), folder, StressReportDateTime(), skipped_);
}

int TStressRun::TestFile(size_t index, const StressLoadFunction& load) {
  bool exceptionRaised = false;
  // index is not checked; it must be below Files().size(), so Begin has to come first.
  const int result = StressTestFile(files_[index], load, report_, exceptionRaised);
  if (exceptionRaised) ++exceptions_;
  return result;
}

uint32_t TStressRun::ElapsedMs() const {
  // Unsigned subtraction stays right when the counter wraps once: from 0xFFFFFFF0 to 0x10 gives
  // 32.
  return timeGetTime() - startTime_;
}

std::string TStressRun::Finish() {
  return report_.Finish(exceptions_, ElapsedMs() / 1000);
}

bool TStressRun::Save(const std::string& path) {
  const bool saved = report_.Save(path);
  if (saved) report_.RemoveTempFile();
  return saved;
}

}  // namespace zelbrin
