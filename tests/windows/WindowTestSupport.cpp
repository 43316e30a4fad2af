/*
 * Loads songs through TSMF from memory or from files below two compile-time folders, and routes
 * the message and beep hooks into a MessageRecorder. Its destructor sets both hooks to null
 * instead of restoring earlier ones, so a second recorder's end would silence the first.
 */
#include "WindowTestSupport.h"

#include "song/Messages.h"

namespace zelbrin::test {

std::unique_ptr<TSMF> SongFromBytes(const Bytes& bytes, const std::string& name) {
  auto song = std::make_unique<TSMF>();
  song->ReadImage(bytes.data(), static_cast<uint32_t>(bytes.size()), name);
  return song;
}

std::unique_ptr<TSMF> CorpusSong(const std::string& path) {
  auto song = std::make_unique<TSMF>();
  song->LoadSong(std::string(ZELBRIN_CORPUS_DIR) + "/" + path);
  return song;
}

std::unique_ptr<TSMF> ExampleSong(const std::string& name) {
  auto song = std::make_unique<TSMF>();
  song->LoadSong(std::string(ZELBRIN_SOURCE_DIR) + "/examples/" + name);
  return song;
}

MessageRecorder::MessageRecorder() {
  SetMessageHook([this](const std::string& text) { Messages.push_back(text); });
  SetBeepHook([this] { ++Beeps; });
}

MessageRecorder::~MessageRecorder() {
  SetMessageHook(nullptr);
  SetBeepHook(nullptr);
}

}  // namespace zelbrin::test
