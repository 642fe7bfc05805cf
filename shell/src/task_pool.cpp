/*
 * Runs queued tasks on a thread pool that is either fixed in size or grows when no thread is idle,
 * and wraps page calls as jobs that answer their Reply. spawn queues a task under the mutex and
 * wakes one worker. Each worker in run waits, pops one task and runs it with the lock released.
 * shutdown sets the stop flag, drops the queue and joins the threads. A CallJob destroyed before
 * running rejects as cancelled, and a job whose work throws rejects with its task number.
 */
#include "shell/task_pool.h"

#include <atomic>
#include <exception>
#include <string>
#include <system_error>

#include "common/json_messages.h"

namespace harnwick {

ThreadPool::ThreadPool(std::size_t threads, Growth growth) : growth_(growth) {
  // A fixed pool with no threads could never run a task, so it gets one; a growing pool may start
  // empty and add threads in spawn.
  if (growth_ == Growth::Fixed && threads == 0) threads = 1;
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < threads; ++i) add_thread_locked();
}

ThreadPool::~ThreadPool() { shutdown(); }

bool ThreadPool::add_thread_locked() {
  try {
    threads_.emplace_back([this] { run(); });
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool ThreadPool::spawn(Task task) {
  std::unique_lock lock(mutex_);
  if (stopping_) return false;
  // Growing pools add a thread when idle threads do not outnumber queued tasks. For example, 0
  // idle and 0 queued adds one thread for this task. A failed add is accepted only if some thread
  // already exists.
  if (growth_ == Growth::Grows && idle_ <= queue_.size()) {
    if (!add_thread_locked() && threads_.empty()) return false;
  }
  queue_.push_back(std::move(task));
  lock.unlock();
  wake_.notify_one();
  return true;
}

void ThreadPool::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    try {
      task();
    } catch (...) {
      // A task answers its own failures; nothing may end the pool's thread.
    }
    task = nullptr;  // its captures go before the next wait
    lock.lock();
  }
}

void ThreadPool::shutdown() {
  std::deque<Task> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
    threads.swap(threads_);
  }
  wake_.notify_all();
  dropped.clear();  // unrun tasks go now, outside the lock (their replies answer)
  for (auto& t : threads) {
    // A pool shut down from one of its own threads cannot join that thread, so that thread is
    // detached instead.
    if (t.joinable() && t.get_id() != std::this_thread::get_id()) t.join();
    else if (t.joinable()) t.detach();
  }
}

std::size_t ThreadPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

namespace {

std::atomic<std::uint64_t> g_task_number{0};

std::string task_label(std::uint64_t n) { return "task " + std::to_string(n); }

// The message between double quotes with quotes, backslashes and control characters escaped.
std::string quoted_message(std::string_view what) {
  std::string s = json_msg::found_string(what);  // string "..."
  constexpr std::string_view prefix = "string ";
  if (s.compare(0, prefix.size(), prefix) == 0) s.erase(0, prefix.size());
  return s;
}

struct CallJob {
  CallJob(Reply r, std::function<void(const Reply&)> w, std::uint64_t n)
      : reply(std::move(r)), work(std::move(w)), number(n) {}
  ~CallJob() {
    // A job destroyed without running, such as one dropped by shutdown, answers as cancelled.
    if (!ran) reply.reject(task_label(number) + " was cancelled");
  }
  void run() {
    ran = true;
    try {
      work(reply);
    } catch (const std::exception& e) {
      reply.reject(task_label(number) + " panicked with message " + quoted_message(e.what()));
    } catch (...) {
      reply.reject(task_label(number) + " panicked");
    }
    work = nullptr;
  }

  Reply reply;
  std::function<void(const Reply&)> work;
  std::uint64_t number;
  bool ran = false;
};

}  // namespace

void spawn_answering(TaskPool& pool, Reply reply, std::function<void(const Reply&)> body) {
  // Numbers come from one process-wide counter starting at 1, so labels stay distinct across
  // pools.
  auto job = std::make_shared<CallJob>(std::move(reply), std::move(body), ++g_task_number);
  pool.spawn([job] { job->run(); });
}

void spawn_call(TaskPool& pool, Reply reply, std::function<CallOutcome()> work) {
  spawn_answering(pool, std::move(reply), [work = std::move(work)](const Reply& r) { r.settle(work()); });
}

}  // namespace harnwick
