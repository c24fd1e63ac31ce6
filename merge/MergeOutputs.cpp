/*
 * Keeps the merge's outputs from landing on one another or on a file it reads, then holds each
 * output's replacement file and its bytes until they are installed. The order of calls is add,
 * then set_content with the index that add returned, then install, which writes the slots and
 * commits them in one call. Errors of atomic_write leave here as qel::Error with the path, the
 * failed step and the system's text.
 */
#include "MergeOutputs.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "AtomicWrite.h"
#include "Errors.h"
#include "ResultsPlace.h"

namespace qel {

namespace {

[[noreturn]] void fail(const atomic_write::Error& error) {
  throw Error(error.path() + ": cannot write the results file: " + error.step() + ": " +
              std::strerror(error.error_number()));
}

// False when either path cannot be examined, so an output that does not exist yet matches no
// input.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

void check_outputs_apart(const std::vector<std::string>& outputs,
                         const std::vector<std::string>& options,
                         const std::vector<std::string>& inputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (outputs[i] == outputs[j] || same_results_place(outputs[i], outputs[j]))
        throw Error(options[i] + " " + outputs[i] + " is the same file as " + options[j] + " " +
                    outputs[j] + ": give each output its own file");
    }
    for (const auto& input : inputs) {
      if (same_file(outputs[i], input))
        throw Error(options[i] + " " + outputs[i] + " is the same file as " + input +
                    ", which the merge reads: writing it would replace that input; give "
                    "another output file");
    }
  }
}

struct MergeOutputs::Pending {
  explicit Pending(const std::string& path) : file(path) {}
  atomic_write::Replacement file;
  std::string content;
};

MergeOutputs::MergeOutputs() = default;
// Defined here, where Pending is complete: unique_ptr needs the whole type to delete it.
MergeOutputs::~MergeOutputs() = default;

std::size_t MergeOutputs::add(const std::string& path) {
  try {
    files_.push_back(std::make_unique<Pending>(path));
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
  return files_.size() - 1;
}

void MergeOutputs::set_content(std::size_t index, std::string content) {
  files_.at(index)->content = std::move(content);
}

void MergeOutputs::install(const std::vector<std::string>& stale) {
  try {
    for (auto& f : files_) f->file.write(f->content.data(), f->content.size());
    std::vector<atomic_write::Replacement*> order;
    // Testing before the decrement stops the unsigned index at 0; three files give the order 2, 1,
    // 0.
    for (std::size_t i = files_.size(); i-- > 0;) order.push_back(&files_[i]->file);
    // Synced before any is renamed; the stale records go after the results:
    // one left by a crash here no longer describes the new bytes beside it,
    // which the next merge finds by its hash.
    atomic_write::commit_together(order, stale);
  } catch (const atomic_write::Error& error) {
    fail(error);
  }
}

}  // namespace qel
