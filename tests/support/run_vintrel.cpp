#include "support/run_vintrel.hpp"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "app/result_line.hpp"
#include "support/process.hpp"

namespace vintrel::test_support {
namespace {

// A run that has printed nothing for this long is taken to hang. Generous, so that it
// holds under valgrind too; it only keeps a hang from stalling the suite.
constexpr int HANG_SECONDS = 300;

void pause_milliseconds(long milliseconds)
{
  timespec delay{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

// Reads both pipes to their ends. In slow mode standard output is read a few bytes at a
// time, after a pause that lets the writer fill the pipe, with further pauses between.
bool drain(int out_fd, int err_fd, bool slow, RunResult& run)
{
  std::size_t slow_reads = 0;
  if (slow) {
    pause_milliseconds(100);
  }
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const int ready = ::poll(fds, 2, HANG_SECONDS * 1000);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[65536];
      // Slow reads take 1 to 7 bytes, pausing after every 4096 of them.
      const std::size_t want = (slow && i == 0) ? 1 + slow_reads % 7 : sizeof buffer;
      const std::size_t got = read_some(fds[i].fd, buffer, want);
      if (got == 0) {
        continue;
      }
      sinks[i]->append(buffer, got);
      if (slow && i == 0 && ++slow_reads % 4096 == 0) {
        pause_milliseconds(2);
      }
    }
  }
  return true;
}

// The variables of a small environment, as a shell passes them.
const char* const SMALL_ENVIRONMENT[] = {"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/nonexistent", "LANG=C.UTF-8",
                                         "TERM=dumb", "SHELL=/bin/sh", "PWD=/"};

// About 1 MiB of environment in 1,024 variables of 1,000 bytes or so each.
constexpr int LARGE_VARIABLES = 1024;
constexpr std::size_t LARGE_VARIABLE_BYTES = 1000;

// The environment's texts for the child, in a vector that owns them.
std::vector<std::string> child_environment(Environment environment)
{
  if (environment == Environment::FROM_TEST) {
    const char* const chosen = std::getenv("VINTREL_TEST_ENVIRONMENT");
    const std::string name = chosen != nullptr ? chosen : "";
    environment = name == "small" ? Environment::SMALL : name == "large" ? Environment::LARGE : Environment::EMPTY;
  }
  std::vector<std::string> variables;
  if (environment == Environment::SMALL) {
    variables.assign(std::begin(SMALL_ENVIRONMENT), std::end(SMALL_ENVIRONMENT));
  }
  else if (environment == Environment::LARGE) {
    for (int i = 0; i < LARGE_VARIABLES; ++i) {
      variables.push_back("VINTREL_FILL_" + std::to_string(i) + '=' + std::string(LARGE_VARIABLE_BYTES, 'e'));
    }
  }
  return variables;
}

// A seccomp filter that answers each denied call with its error and lets every other
// call through, or with allowed_only, only those calls and execve (any other kills the
// process). It compares the call number only: the child runs natively.
std::vector<sock_filter> seccomp_program(const std::vector<DeniedCall>& denied, const std::vector<long>& allowed_only)
{
  std::vector<sock_filter> program;
  program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const DeniedCall& call : denied) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call.number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(call.error) &
                                                                     SECCOMP_RET_DATA)));
  }
  if (allowed_only.empty()) {
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
  }
  std::vector<long> allowed = allowed_only;
  allowed.push_back(SYS_execve);
  for (const long number : allowed) {
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(number), 0, 1));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
  return program;
}

// In the child, between vfork and exec: only system calls, on local data.
[[noreturn]] void start_child(const RunOptions& options, int out_fd, int err_fd, const char* file_path,
                              const std::vector<sock_filter>& filter, char* const* argv, char* const* environment)
{
  const int input = ::open("/dev/null", O_RDONLY);
  if (input < 0 || ::dup2(input, 0) < 0) {
    ::_exit(127);
  }
  if (options.output == Output::CLOSED) {
    ::close(1);
  }
  else if (options.output == Output::FULL_DEVICE || options.output == Output::FILE) {
    const int file = options.output == Output::FILE ? ::open(file_path, O_WRONLY) : ::open("/dev/full", O_WRONLY);
    if (file < 0 || ::dup2(file, 1) < 0) {
      ::_exit(127);
    }
  }
  else if (::dup2(out_fd, 1) < 0) {
    ::_exit(127);
  }
  if (::dup2(err_fd, 2) < 0) {
    ::_exit(127);
  }

  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGXFSZ, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  if (options.pipe_signal_blocked) {
    sigaddset(&mask, SIGPIPE);
  }
  ::sigprocmask(SIG_SETMASK, &mask, nullptr);

  if (options.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      ::_exit(127);
    }
  }
  if (!filter.empty()) {
    sock_fprog program{static_cast<unsigned short>(filter.size()), const_cast<sock_filter*>(filter.data())};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      ::_exit(127);
    }
  }
  ::execve(argv[0], argv, environment);
  ::_exit(127);
}

// Starts the child with vfork: the parent waits until the child has called execve, and
// the child only makes system calls on its own stack frame. Unlike fork it works under
// Debian 12's qemu-i386, where a forked child of a dynamically linked program hangs (as
// its threads' pthread_join does). Kept apart from the caller, so that no variable of
// the caller lives across the call that returns twice.
__attribute__((noinline)) pid_t spawn_child(const RunOptions& options, int out_fd, int err_fd, const char* file_path,
                                            const std::vector<sock_filter>& filter, char* const* argv,
                                            char* const* environment)
{
  const pid_t pid = ::vfork();
  if (pid == 0) {
    start_child(options, out_fd, err_fd, file_path, filter, argv, environment);
  }
  return pid;
}

}  // namespace

bool emulated() { return EMULATOR[0] != nullptr; }

RunResult run_vintrel(const std::vector<std::string>& arguments, Output output)
{
  RunOptions options;
  options.output = output;
  return run_vintrel(arguments, options);
}

RunResult run_vintrel(const std::vector<std::string>& arguments, const RunOptions& options)
{
  RunResult run;
  const Output output = options.output;
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return run;
  }
  const bool slow = output == Output::SLOW_PIPE || output == Output::SLOW_NONBLOCKING_PIPE;
  if (slow) {
    // The smallest pipe the system allows (one page), so that a long line fills it many
    // times over.
    ::fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
  }
  if (output == Output::SLOW_NONBLOCKING_PIPE) {
    ::fcntl(out_pipe[1], F_SETFL, ::fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
  }
  if (output == Output::READER_GONE) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  std::string file_path;
  if (output == Output::FILE) {
    const char* const folder = std::getenv("TMPDIR");
    file_path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/vintrel-output-XXXXXX";
    const int file = ::mkstemp(file_path.data());
    if (file < 0) {
      ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
      return run;
    }
    ::close(file);
  }
  const bool sandboxed = !options.denied.empty() || !options.allowed_only.empty();
  if (sandboxed && emulated()) {
    ADD_FAILURE() << "a seccomp filter would act on the emulator, not on vintrel";
    return run;
  }
  const std::vector<sock_filter> filter =
      sandboxed ? seccomp_program(options.denied, options.allowed_only) : std::vector<sock_filter>{};

  // Through the wrapper and the emulator when there are any: their words, then the
  // executable's path.
  std::vector<char*> argv = command_words(VINTREL_EXECUTABLE, arguments, options.wrapper);
  std::vector<std::string> variables = child_environment(options.environment);
  variables.insert(variables.end(), options.extra_environment.begin(), options.extra_environment.end());
  std::vector<char*> environment;
  for (std::string& variable : variables) {
    environment.push_back(variable.data());
  }
  environment.push_back(nullptr);

  const pid_t pid =
      spawn_child(options, out_pipe[1], err_pipe[1], file_path.c_str(), filter, argv.data(), environment.data());
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ADD_FAILURE() << "vfork: " << std::strerror(errno);
    if (out_pipe[0] >= 0) {
      ::close(out_pipe[0]);
    }
    ::close(err_pipe[0]);
    return run;
  }

  if (!drain(out_pipe[0], err_pipe[0], slow, run)) {
    ADD_FAILURE() << "vintrel printed nothing for " << HANG_SECONDS << " s; killed";
    ::kill(pid, SIGKILL);
  }
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  const Ending ending = ending_of(wait_status);
  run.status = ending.status;
  run.signal = ending.signal;
  if (output == Output::FILE) {
    const int file = ::open(file_path.c_str(), O_RDONLY);
    char buffer[65536];
    ssize_t got = 0;
    while (file >= 0 && (got = ::read(file, buffer, sizeof buffer)) > 0) {
      run.out.append(buffer, static_cast<std::size_t>(got));
    }
    if (file >= 0) {
      ::close(file);
    }
    ::unlink(file_path.c_str());
  }
  return run;
}

std::string result_line(const std::string& name, const std::string& value)
{
  return name + '=' + value + std::string{vintrel::RESULT_SUFFIX};
}

std::string describe(const std::vector<std::string>& arguments)
{
  std::string text;
  for (const std::string& argument : arguments) {
    // Appended piece by piece: g++ 12 at -O3 warns wrongly (-Wrestrict) about "<" + text.
    if (argument.size() > 40) {
      text.append(1, '<').append(std::to_string(argument.size())).append(" bytes> ");
    }
    else {
      text.append(1, '\'').append(argument).append("' ");
    }
  }
  return text;
}

}  // namespace vintrel::test_support
