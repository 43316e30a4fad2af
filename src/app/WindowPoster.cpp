/*
 * Post queues a notification and raises an eventfd counter; the notifier then has the event loop
 * call Deliver, which resets the counter and drains the queue.
 */
#include "app/WindowPoster.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace zelbrin {

WindowPoster::WindowPoster(Handler handler_, QObject* parent)
    : QObject(parent), handler(std::move(handler_)) {
  eventFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (eventFd >= 0) {
    notifier = std::make_unique<QSocketNotifier>(eventFd, QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &WindowPoster::Deliver);
  }
}

WindowPoster::~WindowPoster() {
  // The notifier must stop watching the descriptor before it is closed.
  notifier.reset();
  if (eventFd >= 0) close(eventFd);
}

void WindowPoster::Post(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Queued before the wake-up, or Deliver could run on an empty queue and leave this entry
  // waiting.
  queue.Post(message, wParam, lParam);
  if (eventFd >= 0) {
    const uint64_t one = 1;
    // A full counter only means that a wake-up is already pending.
    [[maybe_unused]] const ssize_t written = write(eventFd, &one, sizeof one);
  }
}

void WindowPoster::Deliver() {
  if (eventFd >= 0) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(eventFd, &count, sizeof count);
  }
  Notification n;
  while (queue.TryTake(n)) handler(n);
}

}  // namespace zelbrin
