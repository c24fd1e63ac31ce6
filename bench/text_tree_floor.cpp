// The floor for qelefficiency over a text tree: the same results CSV computed
// straight from the file with every processor and nothing else. The file is
// mapped, cut into pieces of whole lines, and each thread takes pieces in turn,
// converts the fields the definitions use with std::from_chars and counts them
// into counters of its own; the counters are added up at the end. No chain, no
// reader, no progress line, no check of the fields it does not use.
//
//   text_tree_floor DETECTORS EFFICIENCY INPUT OUTPUT   (DETECTORS may be "")
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "FloorCounts.h"
#include "FloorProgram.h"
#include "ParallelCounts.h"
#include "qel_root_subset/TextTreeFormat.h"
#include "qel_root_subset/WorkerPool.h"

namespace {

using qel_root_subset::Branch;

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The file mapped read-only.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) throw std::runtime_error("cannot open '" + path + "'");
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      ::close(fd);
      throw std::runtime_error("cannot stat '" + path + "'");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    if (size_ > 0) {
      void* map = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map == MAP_FAILED) {
        ::close(fd);
        throw std::runtime_error("cannot map '" + path + "'");
      }
      data_ = static_cast<const char*>(map);
      ::madvise(map, size_, MADV_SEQUENTIAL);
    }
    ::close(fd);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view text() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Converts the value of type letter `type` at p into a double; returns the
// first byte after it, or nullptr when the bytes are not such a value.
template <typename T>
const char* convert(const char* p, const char* end, double& out) {
  T value{};
  std::from_chars_result result;
  if constexpr (std::is_floating_point_v<T>) {
    result = std::from_chars(p, end, value, std::chars_format::general);
  } else {
    result = std::from_chars(p, end, value, 10);
  }
  if (result.ec != std::errc() || (result.ptr != end && !is_blank(*result.ptr))) return nullptr;
  out = static_cast<double>(value);
  return result.ptr;
}

const char* convert_value(const char* p, const char* end, char type, double& out) {
  switch (type) {
    case 'D':
      return convert<double>(p, end, out);
    case 'F':
      return convert<float>(p, end, out);
    case 'I':
    case 'S':
      return convert<int>(p, end, out);
    case 'i':
    case 's':
      return convert<unsigned>(p, end, out);
    case 'L':
      return convert<long long>(p, end, out);
    case 'l':
      return convert<unsigned long long>(p, end, out);
    case 'O':
      if (*p != '0' && *p != '1') return nullptr;
      out = *p == '1';
      return p + 1;
    default:
      return nullptr;
  }
}

struct Columns {
  std::vector<int> value_of_column;  // per column: its index among the plan's branches, or -1
  std::vector<char> type_of_column;
};

// Counts the entry lines of text[begin, end) (whole lines) into `counts`.
void count_piece(std::string_view text, std::size_t begin, std::size_t end, const Columns& columns,
                 floor_counts::Counts& counts, std::vector<double>& values) {
  const char* p = text.data() + begin;
  const char* const stop = text.data() + end;
  const std::size_t width = columns.value_of_column.size();
  while (p < stop) {
    const char* line_end = static_cast<const char*>(std::memchr(p, '\n', stop - p));
    if (line_end == nullptr) line_end = stop;
    while (p < line_end && is_blank(*p)) ++p;
    if (p == line_end || *p == '#') {  // blank or comment
      p = line_end + 1;
      continue;
    }
    for (std::size_t column = 0; p < line_end; ++column) {
      const int value = column < width ? columns.value_of_column[column] : -1;
      if (value >= 0) {
        p = convert_value(p, line_end, columns.type_of_column[column],
                          values[static_cast<std::size_t>(value)]);
        if (p == nullptr) throw std::runtime_error("a row holds a value it cannot convert");
      } else {
        while (p < line_end && !is_blank(*p)) ++p;
      }
      while (p < line_end && is_blank(*p)) ++p;
    }
    counts.fill(values.data());
    p = line_end + 1;
  }
}

int run(const std::string& detectors, const std::string& efficiency, const std::string& input,
        const std::string& output) {
  const MappedFile file(input);
  const std::string_view text = file.text();

  // The first line neither blank nor a comment is the branch description.
  std::size_t rows_begin = 0;
  std::vector<Branch> branches;
  while (rows_begin < text.size()) {
    std::size_t line_end = text.find('\n', rows_begin);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::string_view line = text.substr(rows_begin, line_end - rows_begin);
    rows_begin = std::min(line_end + 1, text.size());
    if (qel_root_subset::is_blank_or_comment(line)) continue;
    auto description = qel_root_subset::parse_branch_description(line);
    if (!description) throw std::runtime_error("'" + input + "' holds no branch description");
    branches = std::move(*description);
    break;
  }
  const auto column_of = [&](const std::string& name) {
    for (std::size_t c = 0; c < branches.size(); ++c)
      if (branches[c].name == name) return static_cast<int>(c);
    return -1;
  };
  const int flange_column = column_of("Flange");
  const floor_counts::Plan plan = floor_counts::make_plan(
      detectors, efficiency,
      flange_column >= 0 && std::strchr("IiLlSs", branches[flange_column].type) != nullptr);
  Columns columns;
  columns.value_of_column.assign(branches.size(), -1);
  for (const auto& branch : branches) columns.type_of_column.push_back(branch.type);
  for (std::size_t i = 0; i < plan.branches.size(); ++i) {
    const int column = column_of(plan.branches[i]);
    if (column < 0) throw std::runtime_error("'" + input + "' has no branch " + plan.branches[i]);
    columns.value_of_column[static_cast<std::size_t>(column)] = static_cast<int>(i);
  }

  // Pieces of whole lines, a few per thread so that the threads end together.
  const unsigned threads = qel_root_subset::configured_threads();
  const std::size_t piece = std::max<std::size_t>((text.size() - rows_begin) / (threads * 16), 1);
  std::vector<std::size_t> cuts{rows_begin};
  while (cuts.back() < text.size()) {
    std::size_t cut = std::min(cuts.back() + piece, text.size());
    const std::size_t newline = text.find('\n', cut);
    cut = newline == std::string_view::npos ? text.size() : newline + 1;
    cuts.push_back(cut);
  }

  const auto new_counter = [&]() -> floor_counts::PieceCounter {
    // A thread's own room for one entry's values.
    return [&, values = std::vector<double>(plan.branches.size())](
               std::size_t i, floor_counts::Counts& counts) mutable {
      count_piece(text, cuts[i], cuts[i + 1], columns, counts, values);
    };
  };
  floor_counts::write_results(
      floor_counts::count_pieces(plan, cuts.size() - 1, threads, new_counter), output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return floor_counts::floor_main(
      argc, argv, "text_tree_floor", "DETECTORS EFFICIENCY INPUT OUTPUT",
      [](char** words) { return run(words[1], words[2], words[3], words[4]); });
}
