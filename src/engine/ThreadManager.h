#pragma once
// Named object queues for threads, and the base class of the engine's threads. The program
// registers no queue; the manager lives as long as the engine.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelbrin {

/// A lock-protected first-in-first-out queue that owns the objects it holds.
class TThreadQueue {
 public:
  struct Object {
    virtual ~Object() = default;
  };

  ~TThreadQueue() { Clear(); }
  void Add(std::unique_ptr<Object> object);
  /// Removes and returns the oldest object, or nullptr when the queue is empty.
  std::unique_ptr<Object> Take();
  void Clear();

 private:
  std::mutex lock_;
  std::deque<std::unique_ptr<Object>> items_;
};

/// Keeps the named queues; releases them when it is destroyed.
class TNewThreadManager {
 public:
  ~TNewThreadManager() { ReleaseAllQueues(); }
  TThreadQueue& Queue(const std::string& name);
  void ReleaseAllQueues();

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TThreadQueue>>> queues_;
};

/// Base of the engine's threads: Execute runs on the thread until it returns.
class TManagerClientThread {
 public:
  TManagerClientThread() = default;
  virtual ~TManagerClientThread();
  TManagerClientThread(const TManagerClientThread&) = delete;
  TManagerClientThread& operator=(const TManagerClientThread&) = delete;

  /// Starts the thread; call once the derived object is complete.
  void Start();
  void Terminate() { terminated_.store(true, std::memory_order_release); }
  bool Terminated() const { return terminated_.load(std::memory_order_acquire); }
  /// Waits until Execute has returned.
  void WaitFor();

 protected:
  virtual void Execute() = 0;

 private:
  std::thread thread_;
  std::atomic<bool> terminated_{false};
};

}  // namespace zelbrin
