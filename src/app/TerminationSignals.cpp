/*
 * Carries termination signals from the handler into the Qt event loop, where ordinary code may
 * run. The constructor creates a connected socket pair, watches one end with a notifier and then
 * installs OnSignal, which writes to the other end; Read turns each byte into Arrived. The
 * descriptors are file-level state because a C signal handler receives no object pointer.
 */
#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace zelbrin {

namespace {
int pipeEnds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Only async-signal-safe calls here: one write of one byte.
void OnSignal(int number) {
  // The write may change errno, which the interrupted code may be about to test.
  const int saved = errno;
  const char byte = static_cast<char>(number);
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) {
    std::perror("zelbrin: socketpair");
    // Without the pair no handler is installed, and the signals keep the action they had.
    return;
  }
  // A full pipe must not block the handler; the signals already waiting are enough.
  ::fcntl(pipeEnds[1], F_SETFL, ::fcntl(pipeEnds[1], F_GETFL) | O_NONBLOCK);
  notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::Read);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  // The handlers go before the descriptors: a signal arriving in between would otherwise write to
  // a closed one.
  for (int number : kSignals) ::sigaction(number, &action, nullptr);
  for (int& end : pipeEnds) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}

void TerminationSignals::Read() {
  char byte = 0;
  // Takes one byte per activation; the notifier fires again while more are waiting.
  if (::read(pipeEnds[0], &byte, 1) == 1) emit Arrived(static_cast<unsigned char>(byte));
}

}  // namespace zelbrin
