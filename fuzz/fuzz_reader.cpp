// The reader on arbitrary bytes: every input must end in a result code, without a crash, a hang,
// a read outside the image or a leak.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "song/LoadLog.h"
#include "song/Messages.h"
#include "song/ReadWriteSMF.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Message boxes would only slow the run down.
  zelbrin::SetMessageHook([](const std::string&) {});
  zelbrin::SetBeepHook([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  // One song for every run, as the player reads every file into the same song: a fresh one
  // would zero-fill its stores anew each time, which was most of a run's time.
  static const auto song = std::make_unique<zelbrin::TSMF>();
  // After the song: creating it clears the flag. With it set, every diagnostic is built.
  zelbrin::StressTestRunning = true;
  zelbrin::LoadLog.clear();
  // The last byte picks the name, so that RIFF unwrapping by extension is reached as well.
  const std::string name = size != 0 && (data[size - 1] & 1) != 0 ? "fuzz.rmi" : "fuzz.mid";
  song->ReadImage(size != 0 ? data : nullptr, static_cast<uint32_t>(size), name);
  song->Clear();
  zelbrin::LoadLog.clear();
  return 0;
}
