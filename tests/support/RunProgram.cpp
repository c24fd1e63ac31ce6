/*
 * Runs programs as child processes and reports how they ended. run_program connects the three
 * standard streams to pipes, forks, applies the options in the child and execs; the parent then
 * sends the input, gathers both outputs until they close, and only then reaps the child.
 * signal_when_ready is the simpler path: it spawns with the test's own streams and environment,
 * polls a condition and sends a signal.
 */
#include "RunProgram.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

void make_pipe(int fds[2]) {
  // With O_CLOEXEC the original pipe ends vanish at exec, while the copies dup2 makes on 0, 1 and
  // 2 stay open. Otherwise the child would hold the write end of its own input and never see it
  // end.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + strerror(errno));
}

}  // namespace

namespace {

// This process's resident memory now, from /proc/self/statm (0 if unknown).
long own_resident_kb() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  long size = 0;
  long resident = 0;
  const int read = std::fscanf(statm, "%ld %ld", &size, &resident);
  std::fclose(statm);
  // statm counts pages: with 4096-byte pages, 2500 resident pages give 2500 * 4 = 10000 kB.
  return read == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace

ProgramResult run_program(const std::string& program, const std::vector<std::string>& args,
                          const RunOptions& options) {
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child's environment, made before fork: the child only calls exec.
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  for (const std::string& change : options.environment) {
    const std::string name = change.substr(0, change.find('='));
    // The old entry goes first, so that a name never appears twice. Matching on the name with its
    // '=' keeps longer names: a change to "LANG" leaves "LANGUAGE=en" alone.
    env_text.erase(
        std::remove_if(env_text.begin(), env_text.end(),
                       [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; }),
        env_text.end());
    if (change.find('=') != std::string::npos) env_text.push_back(change);
  }
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const long resident_at_fork_kb = own_resident_kb();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + strerror(errno));
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    // When merged, nothing is copied from err[1], so the error pipe just reports its end after
    // exec and result.err stays empty.
    dup2(options.merge_stderr ? out[1] : err[1], STDERR_FILENO);
    if (options.unprivileged && geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      constexpr gid_t kNoGroup = 65534;
      // The groups must go before the user, since after setuid the process may no longer change
      // them. Setup failures leave through _exit, which skips the exit handlers and stdio buffers
      // copied from the test process.
      if (setgroups(0, nullptr) != 0 || setgid(kNoGroup) != 0 || setuid(kNobody) != 0) _exit(125);
    }
    // This runs after the change of user, so an unprivileged child needs access to the folder.
    if (!options.workdir.empty() && chdir(options.workdir.c_str()) != 0) _exit(126);
    if (options.closed_descriptor >= 0) close(options.closed_descriptor);
    if (options.address_space_limit != 0) {
      const rlimit limit{options.address_space_limit, options.address_space_limit};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(124);
    }
    if (options.data_limit != 0) {
      const rlimit limit{options.data_limit, options.data_limit};
      if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(124);
    }
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. The test sees 127 as an ordinary exit status, like 124 to
    // 126 above.
    _exit(127);
  }
  // The parent must drop its copies of the child's ends: while it held a write end, read would
  // never report the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Feed standard input in one go; the tests only send a few bytes.
  if (!options.stdin_text.empty()) {
    ssize_t ignored = write(in[1], options.stdin_text.data(), options.stdin_text.size());
    (void)ignored;
  }
  close(in[1]);

  ProgramResult result;
  bool signalled = false;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_fds = 2;
  char buffer[65536];
  // Both pipes are watched together, so that a child filling one is not blocked while the parent
  // waits on the other. The loop ends once both are closed, also by any process that inherited
  // them.
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor.
        fds[i].fd = -1;
        --open_fds;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
      // The search covers all output so far, so a text split over two reads is still found. The
      // signal is sent once.
      if (i == 0 && options.kill_after_signal != 0 && !signalled &&
          result.out.find(options.kill_after_output) != std::string::npos) {
        kill(pid, options.kill_after_signal);
        signalled = true;
      }
    }
  }

  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.peak_rss_kb = usage.ru_maxrss;
  result.resident_at_fork_kb = resident_at_fork_kb;
  if (WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

int signal_when_ready(const std::string& program, const std::vector<std::string>& args,
                      const std::function<bool()>& ready, int signal_number) {
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // After the deadline the signal is sent all the same. The child is not reaped until waitpid, so
  // its pid cannot pass to another process before the kill.
  while (!ready() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, signal_number);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

std::string own_messages(const std::string& err) {
  return err;
}

}  // namespace testing_support
