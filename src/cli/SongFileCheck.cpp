/*
 * Screens a song path by its stat data first and then by a trial open, so that a wrong path ends
 * with one message on standard error.
 */
#include "cli/SongFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelbrin::cli {

bool CheckSongFile(const std::string& path) {
  auto refuse = [&](const char* why) {
    std::fprintf(stderr, "zelbrin-cli: cannot read \"%s\": %s\n", path.c_str(), why);
    return false;
  };
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return refuse("it is a folder");
  if (!S_ISREG(info.st_mode)) return refuse("it is not a regular file");
  if (info.st_size == 0) return refuse("the file is empty");
  // O_NONBLOCK in case the file was swapped for a FIFO since the check above.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // stat succeeds without read permission on the file itself, so only the open finds that out.
  if (fd < 0) return refuse(std::strerror(errno));
  close(fd);
  return true;
}

}  // namespace zelbrin::cli
