#pragma once
// Delivers the engine's notifications to the user-interface thread: the engine's threads put
// them into a lock-free queue and wake the event loop through an eventfd, which allocates and
// locks nothing; the event loop takes them out in arrival order.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/PostQueue.h"

namespace zelbrin {

class WindowPoster : public QObject, public Poster {
  Q_OBJECT
 public:
  using Handler = std::function<void(const Notification&)>;
  explicit WindowPoster(Handler handler, QObject* parent = nullptr);
  ~WindowPoster() override;

  void Post(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
  /// Hands every queued notification to the handler now (the event loop does it on its own).
  void Deliver();

 private:
  Handler handler;
  PostQueue queue;
  int eventFd = -1;
  std::unique_ptr<QSocketNotifier> notifier;
};

}  // namespace zelbrin
