/*
 * Passes owned objects through locked queues found by name, and runs a derived class's Execute on
 * its own thread.
 */
#include "engine/ThreadManager.h"

namespace zelbrin {

void TThreadQueue::Add(std::unique_ptr<Object> object) {
  std::lock_guard<std::mutex> guard(lock_);
  items_.push_back(std::move(object));
}

std::unique_ptr<TThreadQueue::Object> TThreadQueue::Take() {
  std::lock_guard<std::mutex> guard(lock_);
  if (items_.empty()) return nullptr;
  std::unique_ptr<Object> oldest = std::move(items_.front());
  items_.pop_front();
  return oldest;
}

void TThreadQueue::Clear() {
  // Each object is destroyed outside the lock, so its destructor may use this queue.
  while (Take() != nullptr) {
  }
}

TThreadQueue& TNewThreadManager::Queue(const std::string& name) {
  for (auto& [queueName, queue] : queues_) {
    if (queueName == name) return *queue;
  }
  // The queue lives on the heap, so references returned earlier survive the vector's growth.
  queues_.emplace_back(name, std::make_unique<TThreadQueue>());
  return *queues_.back().second;
}

void TNewThreadManager::ReleaseAllQueues() {
  while (!queues_.empty()) queues_.erase(queues_.begin());
}

TManagerClientThread::~TManagerClientThread() {
  // The derived part is already gone here, so a derived class must end its thread in its own
  // destructor.
  Terminate();
  WaitFor();
}

void TManagerClientThread::Start() {
  thread_ = std::thread([this] { Execute(); });
}

void TManagerClientThread::WaitFor() {
  // Returns at once if never started or already joined, so repeated calls are fine; joining itself
  // would fail.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

}  // namespace zelbrin
