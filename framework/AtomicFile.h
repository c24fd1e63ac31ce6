#pragma once

#include <memory>
#include <string>
#include <vector>

namespace atomic_write {
class Replacement;
}

namespace qel {

// Replaces the file at `path` by `content` as one step: the text goes to a
// temporary file beside it, which is renamed into place only once every byte is
// written and the file is closed. On any failure the temporary file is removed,
// an earlier file at `path` stays whole, and qel::Error names the path and the cause.
// A special file (a device such as /dev/stdout, a pipe, a symbolic link) is
// written in place instead.
void write_file_atomically(const std::string& path, const std::string& content);

// The same in two steps, so that the file is created before the work that fills
// it: the constructor creates the temporary file (or opens the special file), so
// that a missing folder or a read-only one is found at once; replace() writes
// the content and installs it. Going without replace() removes the temporary file.
class PendingFile {
 public:
  explicit PendingFile(const std::string& path);  // throws qel::Error
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  void replace(const std::string& content);  // throws qel::Error
  // replace() in two steps, for files installed together (replace_together).
  void write(const std::string& content);  // throws qel::Error
  const std::string& path() const;

 private:
  friend void replace_together(const std::vector<PendingFile*>&, const std::vector<std::string>&);

  std::unique_ptr<atomic_write::Replacement> file_;
};

// Installs files whose content write() gave, together: all or none of them
// (atomic_write::commit_together), in the order given, then removes the
// files of `remove`. Throws qel::Error naming the file that failed.
void replace_together(const std::vector<PendingFile*>& files,
                      const std::vector<std::string>& remove = {});

}  // namespace qel
