#include "qel_root_subset/WorkerPool.h"

#include <errno.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <new>
#include <string>
#include <system_error>

#include "qel_root_subset/ThreadSetting.h"

namespace qel_root_subset {

namespace {

// Jobs queued for each thread woken.
constexpr std::size_t kJobsPerThread = 4;

// What a worker takes of the address space beyond its stack, at most: its
// baskets or chunks in flight and its share of the allocator's arenas.
constexpr std::uint64_t kWorkingBytesPerThread = std::uint64_t{16} << 20;

// The address space glibc reserves for each malloc arena beyond the first:
// 64 MB, mapped whole (unused pages inaccessible) when the arena is made.
constexpr std::uint64_t kArenaReservation = std::uint64_t{64} << 20;

// Under an address-space limit, no more malloc arenas than reserve a quarter
// of it. glibc gives threads arenas of their own, one each up to eight per
// processor, as long as the reservation can be mapped: with many threads the
// arenas take all the address space left, and what remains for the reading's
// large buffers (mapped on their own) then depends on where the last arena
// happened to fit, so that a run could fail at one limit and pass at a lower
// one. Threads beyond the arenas share them.
void keep_arenas_within([[maybe_unused]] std::uint64_t limit) {
#ifdef M_ARENA_MAX
  const std::uint64_t arenas = 1 + limit / 4 / kArenaReservation;
  ::mallopt(M_ARENA_MAX, static_cast<int>(std::min<std::uint64_t>(arenas, kMostThreads)));
#endif
}

// The soft limit of `resource`, or 0 when there is none.
std::uint64_t soft_limit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// At most `threads`, and under an address-space limit (ulimit -v, as batch
// nodes set) or a data limit (ulimit -d, which counts the threads' stacks
// too) no more than fit in half of the lower with their stacks, so that the
// threads started leave room for the buffers they read into. Without that, a
// data limit was filled with stacks until one more failed, leaving the reading
// whatever less than a stack remained.
unsigned within_address_space(unsigned threads) {
  const std::uint64_t address_space = soft_limit(RLIMIT_AS), data = soft_limit(RLIMIT_DATA);
  if (address_space == 0 && data == 0) return threads;
  if (address_space != 0) keep_arenas_within(address_space);
  const std::uint64_t limit =
      address_space == 0 ? data : (data == 0 ? address_space : std::min(address_space, data));
  std::size_t stack = 0;
  pthread_attr_t attributes;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_destroy(&attributes);
  }
  const std::uint64_t per_thread = std::max<std::uint64_t>(stack, 1 << 20) + kWorkingBytesPerThread;
  const std::uint64_t fit = limit / 2 / per_thread;
  return static_cast<unsigned>(std::min<std::uint64_t>(threads, fit));
}

}  // namespace

unsigned configured_threads() {
  if (const char* text = std::getenv("QEL_THREADS")) {
    std::string note;
    const unsigned threads = parse_thread_setting(text, note);
    if (!note.empty()) {
      static std::once_flag said;
      std::call_once(said, [&] {
        std::cerr << program_invocation_short_name << ": warning: " << note << std::endl;
      });
    }
    return threads;
  }
  const unsigned processors = std::thread::hardware_concurrency();
  return std::clamp(processors, 1u, kMostThreads);
}

WorkerPool::WorkerPool(unsigned threads) {
  threads = within_address_space(threads);
  if (threads <= 1) return;
  try {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had (a thread limit, or no room for another stack
    // under an address-space limit): read with those started, or on the caller's.
  } catch (const std::bad_alloc&) {
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;  // the threads leave the queue as it is
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
  // The jobs never started are run here, not dropped: dropping one whose
  // future is still held (by a reader destroyed after the pool, at exit)
  // breaks its promise, and the error that says so is allocated, which under
  // a memory limit fails inside a destructor and aborts the program. Nothing
  // here allocates. A job whose reader is gone returns at once.
  for (auto& job : jobs_) job();
}

WorkerPool& WorkerPool::shared() {
  static WorkerPool pool(configured_threads());
  return pool;
}

void WorkerPool::enqueue(std::function<void()> job) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
}

void WorkerPool::wake() {
  if (workers_.empty()) return;
  unsigned threads = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    threads = std::min<unsigned>(
        idle_, static_cast<unsigned>((jobs_.size() + kJobsPerThread - 1) / kJobsPerThread));
  }
  for (unsigned i = 0; i < threads; ++i) wake_.notify_one();
}

void WorkerPool::work() {
  while (true) {
    std::function<void()> job;
    bool more = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      --idle_;
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      const unsigned busy = threads() - idle_;
      more = idle_ > 0 && jobs_.size() > kJobsPerThread * busy;
    }
    if (more) wake_.notify_one();
    job();
  }
}

}  // namespace qel_root_subset
