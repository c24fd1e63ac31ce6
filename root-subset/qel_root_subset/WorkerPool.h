#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace qel_root_subset {

// A fixed set of threads that run queued jobs in order of submission. With no
// threads, submit_quietly() runs the job at once on the caller's thread.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool the readers share: QEL_THREADS threads when that is set (1 means
  // none: a plain one-thread read), else one per processor.
  static WorkerPool& shared();
  unsigned threads() const { return static_cast<unsigned>(workers_.size()); }

  // Queues `job` without waking a thread: the readers queue several jobs at
  // once, then call wake(), so that a batch costs one wake-up instead of one each.
  template <typename Job>
  auto submit_quietly(Job job) -> std::future<decltype(job())> {
    using Result = decltype(job());
    auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    std::future<Result> result = task->get_future();
    if (workers_.empty()) {
      (*task)();
    } else {
      enqueue([task] { (*task)(); });
    }
    return result;
  }
  // Wakes threads for the jobs queued: one for every few jobs, since waking a
  // thread costs more than a short job. A thread that finds a long queue wakes
  // another, so that the threads at work follow the backlog.
  void wake();

 private:
  void enqueue(std::function<void()> job);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  unsigned idle_ = 0;  // threads waiting for a job
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// The threads asked for by QEL_THREADS (a number from 1 to 256; a larger one
// gives 256 and a warning on standard error, once), else the processors of
// the machine. Throws ThreadSettingError when QEL_THREADS is set to anything
// but a positive whole number.
unsigned configured_threads();

}  // namespace qel_root_subset
