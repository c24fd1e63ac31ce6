/*
 * Compresses baskets in parallel yet writes them in submission order. submit() puts each job on
 * two queues: workers take it from queue_, while the calling thread keeps it in in_flight_ and
 * waits there for the oldest to be done. mutex_ guards queue_, stopping_ and each job's done and
 * error; in_flight_ is touched by the calling thread alone and needs no lock. Call finish() before
 * destruction, since the destructor writes nothing.
 */
#include "BasketPipeline.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace root_writer {

namespace {

void compress(Basket& basket, const Compression& compression) {
  basket.compressed = compress_blocks(basket.data.data(), basket.data.size(), compression);
}

}  // namespace

// A limit of 0 is raised to 1, or submit() would ask for the oldest job of an empty in_flight_.
BasketPipeline::BasketPipeline(Compression compression, unsigned threads, std::size_t max_in_flight,
                               Writer write)
    : compression_(compression),
      max_in_flight_(std::max<std::size_t>(1, max_in_flight)),
      write_(std::move(write)) {
  if (!compression_.enabled()) threads = 0;
  try {
    workers_.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // No more threads to be had (a thread or address-space limit): compress
    // with those started, or on the caller's thread.
  } catch (const std::bad_alloc&) {
  }
}

BasketPipeline::~BasketPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void BasketPipeline::submit(Basket basket) {
  if (workers_.empty()) {
    compress(basket, compression_);
    write_(basket);
    return;
  }
  while (in_flight_.size() >= max_in_flight_) write_oldest();
  auto job = std::make_shared<Job>();
  job->basket = std::move(basket);
  in_flight_.push_back(job);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
  }
  work_ready_.notify_one();
}

void BasketPipeline::finish() {
  while (!in_flight_.empty()) write_oldest();
}

void BasketPipeline::write_oldest() {
  const std::shared_ptr<Job> job = in_flight_.front();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    job_done_.wait(lock, [&] { return job->done; });
  }
  // Popped before the rethrow, so that a later call moves on to the next basket instead of meeting
  // the same error again.
  in_flight_.pop_front();
  if (job->error) std::rethrow_exception(job->error);
  write_(job->basket);
}

void BasketPipeline::work() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_ready_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // Tested instead of stopping_, so that jobs still queued are compressed before the thread
      // ends.
      if (queue_.empty()) break;
      job = queue_.front();
      queue_.pop_front();
    }
    std::exception_ptr error;
    try {
      compress(job->basket, compression_);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job->error = error;
      job->done = true;
    }
    job_done_.notify_all();
  }
  release_thread_compression_state();
}

unsigned default_compression_threads() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

}  // namespace root_writer
