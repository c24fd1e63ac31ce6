#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BasketRecord.h"
#include "Compression.h"

namespace root_writer {

// Compresses baskets on worker threads and hands them back in the order they
// came, so that the file's layout does not depend on thread timing. At most
// `max_in_flight` baskets wait or are compressed at a time: submit() first
// hands back (through `write`, on the caller's thread) the oldest ones until
// there is room, which bounds memory whatever the number of entries.
class BasketPipeline {
 public:
  using Writer = std::function<void(Basket&)>;

  // `threads` 0 compresses on the caller's thread.
  BasketPipeline(Compression compression, unsigned threads, std::size_t max_in_flight,
                 Writer write);
  ~BasketPipeline();
  BasketPipeline(const BasketPipeline&) = delete;
  BasketPipeline& operator=(const BasketPipeline&) = delete;

  void submit(Basket basket);
  // Hands back every basket still in flight.
  void finish();

 private:
  struct Job {
    Basket basket;
    bool done = false;
    std::exception_ptr error;
  };

  void work();
  void write_oldest();

  Compression compression_;
  std::size_t max_in_flight_;
  Writer write_;
  std::deque<std::shared_ptr<Job>> in_flight_;  // in submission order
  std::deque<std::shared_ptr<Job>> queue_;      // not yet taken by a worker
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable job_done_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Compression threads for this machine: its hardware threads, at most 8.
unsigned default_compression_threads();

}  // namespace root_writer
