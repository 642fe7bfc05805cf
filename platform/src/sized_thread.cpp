/*
 * Runs a function to completion on a new thread with a chosen stack size, blocking the caller
 * until it ends; an exception thrown by the work is carried back through Job and rethrown on the
 * calling thread.
 */
#include "platform/sized_thread.h"

#include <pthread.h>

#include <exception>
#include <string>

#include "platform/system_error.h"

namespace harnwick {

namespace {

struct Job {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  try {
    (*job->work)();
  } catch (...) {
    job->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

Status run_on_sized_thread(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) return Error{system_error_text(rc)};
  // A size the system refuses makes this fail, and then no thread is started.
  rc = pthread_attr_setstacksize(&attr, stack_bytes);
  // job lives on this stack, which holds because a thread that was created is joined before
  // return.
  Job job{&work, nullptr};
  pthread_t thread;
  if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{system_error_text(rc)};
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return ok_status();
}

}  // namespace harnwick
