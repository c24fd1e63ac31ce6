#pragma once

#include <memory>
#include <string>
#include <vector>

namespace atomic_write {
class Replacement;
}

namespace qel {

// Refuses an output that is one of the files read (`inputs`: the parts, their
// records, the definitions) or another output, compared by device and inode so
// that "./r.csv", a hard link or a symbolic link are found too; `options`
// names each output's option for messages ("-O", "--root-output").
void check_outputs_apart(const std::vector<std::string>& outputs,
                         const std::vector<std::string>& options,
                         const std::vector<std::string>& inputs);

// The merged files, installed together: each is created as a temporary file
// beside its path when added (so that a folder that cannot be written is found
// before any part is read), and install() renames them into place only once
// every one is written. The first file added is renamed last, so that the
// results a reader looks for appear after what describes them.
class MergeOutputs {
 public:
  MergeOutputs();
  ~MergeOutputs();
  MergeOutputs(const MergeOutputs&) = delete;
  MergeOutputs& operator=(const MergeOutputs&) = delete;

  // Returns the index for set_content.
  std::size_t add(const std::string& path);  // throws qel::Error
  void set_content(std::size_t index, std::string content);
  // Writes and syncs every file, then renames them into place, then removes
  // each of `stale` (records beside outputs that now carry none): one step as
  // far as the system allows (atomic_write::commit_together). Throws qel::Error.
  void install(const std::vector<std::string>& stale);

 private:
  struct Pending;
  std::vector<std::unique_ptr<Pending>> files_;
};

}  // namespace qel
