// The shell's task pools: the asynchronous command pool (a fixed set of threads) and the blocking
// pool (grows a thread whenever no idle one is free), and running a call's work on either.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/reply.h"

namespace harnwick {

class TaskPool {
 public:
  using Task = std::function<void()>;
  virtual ~TaskPool() = default;
  // Queues the task. False when the pool takes no more tasks (stopped, or no thread could be
  // made); the task is then destroyed without running.
  virtual bool spawn(Task task) = 0;
};

// A pool of threads that run queued tasks in order of arrival. Thread-safe.
class ThreadPool : public TaskPool {
 public:
  enum class Growth { Fixed, Grows };

  // Fixed: `threads` threads (at least one) made now. Grows: `threads` made now, then one more
  // whenever a task arrives and no thread is idle.
  ThreadPool(std::size_t threads, Growth growth);
  ~ThreadPool() override;  // shutdown()
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  bool spawn(Task task) override;

  // Takes no more tasks, destroys the queued ones unrun, and joins every thread once the task it
  // is running has ended. Harmless when called again.
  void shutdown();

  // Threads made so far (for tests of growth).
  std::size_t thread_count() const;

 private:
  void run();
  bool add_thread_locked();

  const Growth growth_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

// Runs `work` as a task of `pool` and settles `reply` with its outcome. A work that throws fails
// the call with "task {n} panicked with message \"{what}\"" (quotes, backslashes and control
// characters escaped) or "task {n} panicked"; a task that the pool drops before it runs fails it
// with "task {n} was cancelled". {n} numbers the tasks of the process from 1.
void spawn_call(TaskPool& pool, Reply reply, std::function<CallOutcome()> work);

// The same for a task that answers through the reply itself (or hands it on to another task):
// only an abnormal end or a cancellation is answered here.
void spawn_answering(TaskPool& pool, Reply reply, std::function<void(const Reply&)> body);

}  // namespace harnwick
