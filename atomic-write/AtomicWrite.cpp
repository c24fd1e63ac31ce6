#include "AtomicWrite.h"

#include "ClosedStreams.h"
#include "FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace atomic_write {

const char* const kCreateStep = "cannot create a temporary file beside it";
const char* const kClosedStreamStep =
    "it leads to a standard stream that was closed when the program started, so the results "
    "would be lost; name a file, or run with that stream open";

Error::Error(const std::string& path, const std::string& step, int error_number)
    : std::runtime_error("'" + path + "': " + step + ": " + std::strerror(error_number)),
      path_(path),
      step_(step),
      error_number_(error_number) {}

namespace {

// --- Removing temporary files when the process ends without committing them ---

// The temporary files a signal must remove, kept where a handler can read them
// without allocating.
constexpr int kSlots = 16;
constexpr std::size_t kNameBytes = 4096;
char g_names[kSlots][kNameBytes];
volatile sig_atomic_t g_used[kSlots];

// The signals that end a process by default and leave it time to clean up.
constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGPIPE, SIGABRT};

void remove_remembered() {
  for (int i = 0; i < kSlots; ++i)
    if (g_used[i]) unlink(g_names[i]);
}

extern "C" void remove_temporaries_and_die(int signal_number) {
  remove_remembered();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

extern "C" void remove_temporaries_at_exit() {
  remove_remembered();
}

void install_signal_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(remove_temporaries_at_exit);
  for (int s : kCleanedSignals) {
    struct sigaction previous {};
    // A signal the caller ignores stays ignored; one it handles stays its own.
    if (sigaction(s, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = remove_temporaries_and_die;
    sigemptyset(&action.sa_mask);
    sigaction(s, &action, nullptr);
  }
}

sigset_t cleaned_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanedSignals) sigaddset(&set, s);
  return set;
}

// Holds the cleaned signals back while it lives, so that the steps between
// (remembering a name, renaming and forgetting it) are one step for a handler.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t held = cleaned_set();
    sigprocmask(SIG_BLOCK, &held, &saved_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

  // Whether a signal held back now will end the process once let through.
  static bool fatal_signal_pending() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int s : kCleanedSignals) {
      if (sigismember(&pending, s) != 1) continue;
      struct sigaction current {};
      if (sigaction(s, nullptr, &current) != 0) continue;
      if (current.sa_handler == SIG_DFL || current.sa_handler == remove_temporaries_and_die)
        return true;
    }
    return false;
  }

  // Takes the held signals off the pending set: they came too late to stop
  // what was done while they were held.
  static void drop_pending() {
    const sigset_t held = cleaned_set();
    const timespec now{0, 0};
    while (sigtimedwait(&held, nullptr, &now) > 0) {
    }
  }

 private:
  sigset_t saved_;
};

// A slot holding `name`, or -1 when none is free (the file is then removed only
// by the objects that own it). Call with the signals held.
int remember(const std::string& name) {
  if (name.size() >= kNameBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (g_used[i]) continue;
    std::memcpy(g_names[i], name.c_str(), name.size() + 1);
    g_used[i] = 1;
    return i;
  }
  return -1;
}

void forget(int slot) {
  if (slot >= 0) g_used[slot] = 0;
}

// --- Names of temporary files ---

std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string host_name() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0) return "host";
  std::string name(host);
  // Keep the name one path component, and short enough for any file name.
  for (char& c : name)
    if (c == '/' || c == '-') c = '_';
  return name.substr(0, 64);
}

// "<name>.partial-" with the name cut so that the whole temporary name fits the
// 255 bytes of a file name.
std::string temporary_prefix(const std::string& path) {
  return name_of(path).substr(0, 160) + ".partial-";
}

// Whether `rest` (what follows the prefix) is "<pid>@<this host>-XXXXXX" of a
// process that no longer runs.
bool left_by_a_gone_process(const std::string& rest, const std::string& host) {
  const auto at = rest.find('@');
  if (at == 0 || at == std::string::npos || rest.size() != at + 1 + host.size() + 7) return false;
  for (std::size_t i = 0; i < at; ++i)
    if (rest[i] < '0' || rest[i] > '9') return false;
  if (rest.compare(at + 1, host.size(), host) != 0 || rest[at + 1 + host.size()] != '-')
    return false;
  const long pid = std::strtol(rest.substr(0, at).c_str(), nullptr, 10);
  if (pid <= 0 || pid == static_cast<long>(getpid())) return false;
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The temporary name is cut to fit, so a last name longer than its folder's
// file system takes would be refused only by the rename, after all the work:
// refuse it when the temporary file would be created.
void check_name_fits(const std::string& path) {
  const std::string folder = folder_of(path);
  long most = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  if (most <= 0) most = NAME_MAX;
  const std::size_t length = name_of(path).size();
  if (length > static_cast<std::size_t>(most))
    throw Error(path,
                "its name is " + std::to_string(length) + " bytes long, longer than the " +
                    std::to_string(most) + " bytes a file name can have in its folder",
                ENAMETOOLONG);
}

}  // namespace

void remove_stale_temporaries(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::string prefix = temporary_prefix(path);
  const std::string host = host_name();
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (left_by_a_gone_process(name.substr(prefix.size()), host)) ::unlink((folder + name).c_str());
  }
  ::closedir(dir);
}

Replacement::Replacement(const std::string& path) : path_(path) {
  struct stat status {};
  if (lstat(path_.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) throw Error(path_, "cannot replace it", EISDIR);
    through_link_ = S_ISLNK(status.st_mode);
    in_place_ = !S_ISREG(status.st_mode);
  }
  if (in_place_) {
    // The stream behind /dev/stdout was closed at start: the bytes would be lost.
    if (closed_stream_behind(path_) >= 0) throw Error(path_, kClosedStreamStep, EBADF);
    // A FIFO is opened when the bytes come: opening it waits for a reader,
    // which may be started once this program runs.
    struct stat target {};
    fifo_ = stat(path_.c_str(), &target) == 0 && S_ISFIFO(target.st_mode);
    if (!fifo_) open_in_place();
    return;
  }

  check_name_fits(path_);
  install_signal_cleanup();
  remove_stale_temporaries(path_);
  temporary_ = folder_of(path_) + temporary_prefix(path_) + std::to_string(getpid()) + "@" +
               host_name() + "-XXXXXX";
  {
    const HeldSignals held;
    fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ >= 0) slot_ = remember(temporary_);
  }
  if (fd_ < 0) {
    const int error = errno;
    temporary_.clear();
    throw Error(path_, kCreateStep, error);
  }
  // mkstemp makes the file private: give it the replaced file's mode (and owner,
  // where allowed), or the mode a plain new file would have.
  mode_t mode = 0;
  if (S_ISREG(status.st_mode) && status.st_nlink > 0) {
    mode = status.st_mode & 07777;
    if (status.st_uid != geteuid() || status.st_gid != getegid())
      if (fchown(fd_, status.st_uid, status.st_gid) != 0) mode &= 0777;  // no set-id bits then
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd_, mode) != 0) fail("fchmod", errno);
}

Replacement::~Replacement() {
  if (!done_) discard();
}

void Replacement::open_in_place() {
  // Through a symbolic link the target may not exist yet: create it there.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC | (through_link_ ? O_CREAT : 0), 0666);
  if (fd_ < 0) fail("open", errno);
  struct stat target {};
  if (fstat(fd_, &target) != 0 || !S_ISREG(target.st_mode)) return;
  // A regular file reached through a link. When a standard stream writes it,
  // the bytes follow what that stream wrote (through a copy of its descriptor,
  // which shares its offset); otherwise the file is emptied at the first byte.
  for (int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat written {};
    if (fstat(stream, &written) != 0 || !same_file(written, target)) continue;
    const int copy = fcntl(stream, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) continue;
    ::close(fd_);
    fd_ = copy;
    return;
  }
  truncate_pending_ = true;
}

void Replacement::write(const void* data, std::size_t size) {
  if (in_place_ && fd_ < 0) open_in_place();
  if (truncate_pending_) {
    if (ftruncate(fd_, 0) != 0) fail("truncate", errno);
    truncate_pending_ = false;
  }
  int error = 0;
  write_all(fd_, data, size, nullptr, error);
  if (error != 0) fail("write", error);
}

void Replacement::write_at(std::uint64_t offset, const void* data, std::size_t size) {
  if (in_place_) fail("write", ESPIPE);
  int error = 0;
  write_all(fd_, data, size, &offset, error);
  if (error != 0) fail("write", error);
}

void Replacement::commit() {
  if (done_) return;
  commit_together({this});
}

void Replacement::prepare() {
  if (done_ || prepared_) return;
  if (in_place_) {
    write("", 0);  // opens a FIFO, empties a linked file, for results without bytes
    const int fd = fd_;
    fd_ = -1;
    done_ = true;
    if (::close(fd) != 0) throw Error(path_, "close", errno);
    return;
  }
  if (fsync(fd_) != 0) fail("fsync", errno);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail("close", errno);
  prepared_ = true;
}

void Replacement::rename_into_place() {
  if (done_) return;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) fail("rename", errno);
  forget(slot_);
  slot_ = -1;
  temporary_.clear();
  done_ = true;
}

void commit_together(const std::vector<Replacement*>& files,
                     const std::vector<std::string>& remove) {
  for (Replacement* file : files) file->prepare();
  const HeldSignals held;
  if (HeldSignals::fatal_signal_pending()) {
    // Interrupted before the results were installed: they are not.
    for (Replacement* file : files) file->discard();
    throw Error(files.empty() ? std::string() : files.front()->path(), "interrupted",
                EINTR);  // the signal ends the process first
  }
  for (Replacement* file : files) file->rename_into_place();
  for (const auto& path : remove) ::unlink(path.c_str());
  HeldSignals::drop_pending();
}

void Replacement::discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  done_ = true;
  if (temporary_.empty()) return;
  const HeldSignals held;
  ::unlink(temporary_.c_str());
  forget(slot_);
  slot_ = -1;
  temporary_.clear();
}

void Replacement::fail(const char* step, int error) {
  discard();
  throw Error(path_, step, error);
}

void write_file(const std::string& path, const std::string& content) {
  Replacement file(path);
  file.write(content.data(), content.size());
  file.commit();
}

void write_all(int fd, const void* data, std::size_t size, std::uint64_t* offset, int& error) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written =
        offset ? ::pwrite(fd, p, size, static_cast<off_t>(*offset)) : ::write(fd, p, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return;
    }
    p += written;
    size -= static_cast<std::size_t>(written);
    if (offset) *offset += static_cast<std::uint64_t>(written);
  }
}

}  // namespace atomic_write
