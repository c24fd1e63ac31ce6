#include "qel_root_subset/EntryLineCount.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "qel_root_subset/LineReader.h"
#include "qel_root_subset/TextTreeFormat.h"

namespace qel_root_subset {
namespace {

// Small, so that the count adds little to the peak memory of the run.
constexpr std::size_t kBufferSize = std::size_t{128} << 10;
// Below this many bytes per thread, starting a thread costs more than it saves.
constexpr std::uint64_t kBytesPerThread = std::uint64_t{8} << 20;
constexpr unsigned kMostThreads = 8;

// Counts the entry lines that start in [begin, end); false on a read error or
// once another range has failed.
bool count_range(const std::string& path, std::uint64_t begin, std::uint64_t end, bool first_range,
                 bool every_line_a_row, const std::atomic<bool>& failed, long long& rows) {
  LineReader lines(kBufferSize);
  // A later range starts one byte early and drops up to the first '\n': the
  // line in which `begin` falls started in the range before, unless that byte
  // ends a line.
  if (!lines.open(path, first_range ? begin : begin - 1)) return false;
  std::string_view line;
  if (!first_range && !lines.next_line(line)) return true;
  long long count = 0;
  while (lines.position() < end && lines.next_line(line)) {
    if (!every_line_a_row && is_blank_or_comment(line)) continue;
    if ((++count & 0xffff) == 0 && failed.load(std::memory_order_relaxed)) return false;
  }
  rows = count;
  return true;
}

}  // namespace

unsigned count_threads_for(std::uint64_t bytes) {
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const std::uint64_t by_size = std::max<std::uint64_t>(1, bytes / kBytesPerThread);
  return static_cast<unsigned>(std::min<std::uint64_t>({hardware, kMostThreads, by_size}));
}

std::optional<long long> count_entry_lines(const std::string& path, std::uint64_t rows_begin,
                                           unsigned threads, bool every_line_a_row) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  const std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  if (size < rows_begin) return std::nullopt;
  threads = std::max(1u, threads);
  const std::uint64_t length = size - rows_begin;

  std::vector<long long> rows(threads, 0);
  std::vector<char> ok(threads, 0);
  std::atomic<bool> failed{false};
  const auto run = [&](unsigned i) {
    const std::uint64_t begin = rows_begin + length * i / threads;
    // The last range reads on to the end of the file, however long it is now.
    const std::uint64_t end = i + 1 == threads ? std::numeric_limits<std::uint64_t>::max()
                                               : rows_begin + length * (i + 1) / threads;
    bool done = false;
    try {
      done = count_range(path, begin, end, i == 0, every_line_a_row, failed, rows[i]);
    } catch (...) {
      done = false;  // a read error: the sequential read reports it
    }
    ok[i] = done;
    if (!done) failed.store(true, std::memory_order_relaxed);
  };
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  try {
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back(run, i);
  } catch (const std::system_error&) {
    // No thread to be had: the ranges never started stay not ok, and the caller
    // counts on one thread instead.
    failed.store(true);
  } catch (const std::bad_alloc&) {
    failed.store(true);  // likewise: no memory for another thread's state
  }
  run(0);
  for (auto& worker : workers) worker.join();

  if (failed.load() || std::count(ok.begin(), ok.end(), 0) > 0) return std::nullopt;
  long long total = 0;
  for (long long n : rows) total += n;
  return total;
}

}  // namespace qel_root_subset
