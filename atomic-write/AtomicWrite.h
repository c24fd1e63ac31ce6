#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Writing a whole file so that readers see the old content or the new, never a
// part: used by qelefficiency (through QelCore), interaction_geometry and
// generate_sample, which share nothing else, so it stands on its own with no
// dependency.
namespace atomic_write {

// A file that could not be written. The text names the path, the step that failed
// and the system's reason: "'out.csv': write: No space left on device".
class Error : public std::runtime_error {
 public:
  Error(const std::string& path, const std::string& step, int error_number);
  const std::string& path() const { return path_; }
  const std::string& step() const { return step_; }
  int error_number() const { return error_number_; }

 private:
  std::string path_;
  std::string step_;
  int error_number_;
};

// The step named in Error when the temporary file cannot be created: the folder is
// missing or not writable.
extern const char* const kCreateStep;
// The step named when `path` leads to a standard stream that the process
// started without (see ClosedStreams.h).
extern const char* const kClosedStreamStep;

// A file being replaced. What `path` names is decided on the path as given (lstat):
// - a regular file, or nothing yet: the bytes go to a temporary file beside it,
//   created by the constructor (so that a missing or read-only folder is found
//   before any work is done) and renamed over `path` by commit(). Its name,
//   `<name>.partial-<pid>@<host>-XXXXXX`, says which process wrote it: a
//   constructor removes those of processes of this host that are gone (killed
//   by SIGKILL, say), and SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE
//   and SIGABRT, like a normal exit without commit(), remove the file before the
//   process ends. The replaced file's permission bits are kept.
// - a symbolic link: never renamed over; the file it leads to is written through
//   it in place. When that is the file standard output or standard error is
//   writing (-O /dev/stdout > out.csv), the bytes follow on that stream.
// - a device, FIFO or socket: written in place.
// - a folder: refused by the constructor.
class Replacement {
 public:
  explicit Replacement(const std::string& path);  // throws Error
  ~Replacement();                                 // discards when not committed
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  const std::string& path() const { return path_; }
  // Whether the target is written in place (no temporary file).
  bool in_place() const { return in_place_; }

  void write(const void* data, std::size_t size);  // throws Error
  // Rewrites earlier bytes; only when not in_place() (a temporary file).
  void write_at(std::uint64_t offset, const void* data, std::size_t size);  // throws Error
  // Syncs the temporary file and renames it over the path (or closes the
  // special file). A signal already pending when the rename would happen
  // stops it: the temporary file is removed and the signal ends the process,
  // so that an interrupted run never installs its results. One that arrives
  // during the rename is too late and is dropped: the results are installed.
  void commit();  // throws Error
  // commit() in two steps, for files installed together: prepare() syncs and
  // closes the temporary file (or closes the special file, which is then
  // done); install() renames it into place (see commit_together).
  void prepare();  // throws Error
  // Removes the temporary file (or closes the special file); no error.
  void discard() noexcept;

 private:
  void open_in_place();
  // The rename of a prepared temporary file; call with the signals held.
  void rename_into_place();
  friend void commit_together(const std::vector<Replacement*>&, const std::vector<std::string>&);
  [[noreturn]] void fail(const char* step, int error);

  std::string path_;
  std::string temporary_;  // empty when written in place
  int fd_ = -1;
  int slot_ = -1;  // the signal-cleanup slot that holds temporary_
  bool in_place_ = false;
  bool through_link_ = false;  // a symbolic link: its target may be a regular file
  bool fifo_ = false;          // opened at the first write: a reader may come later
  bool truncate_pending_ = false;
  bool done_ = false;
  bool prepared_ = false;
};

// Installs several files as one step, as far as the system allows: every file
// is synced and closed first, so that a failure there (a full disk) installs
// none; then, with the cleaned signals held, they are renamed into place in
// the order given (a signal already pending installs none), and the files of
// `remove` are removed last (what these files replace, such as a stale record
// beside them). Only a rename that fails after an earlier one succeeded (the
// same folder, so hardly ever) can leave some installed: Error says which.
void commit_together(const std::vector<Replacement*>& files,
                     const std::vector<std::string>& remove = {});

// Replaces the file at `path` by `content` as one step (see Replacement). On any
// failure the temporary file is removed, an earlier file at `path` stays whole, and
// atomic_write::Error says why.
void write_file(const std::string& path, const std::string& content);

// Removes the temporary files that processes of this host left beside `path` and
// that are gone; Replacement's constructor calls it.
void remove_stale_temporaries(const std::string& path);

}  // namespace atomic_write
