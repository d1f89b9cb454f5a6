#pragma once

// Starts the built vintrel the way a host does and collects all that comes back: the
// bytes on standard output and on standard error, and how the process ended.

#include <string>
#include <vector>

namespace vintrel::test_support {

enum class Output {
  PIPE,                   // a pipe read to its end
  SLOW_PIPE,              // a one-page pipe, read a few bytes at a time with pauses
  SLOW_NONBLOCKING_PIPE,  // the same, with the writer's end set non-blocking
  CLOSED,                 // standard output is not open at all
  READER_GONE,            // a pipe whose read end was closed before the start
  FULL_DEVICE,            // /dev/full: every write fails with ENOSPC
  FILE,                   // a new regular file, read back after the run
};

// The environment the child is given (see child_environment()).
enum class Environment {
  FROM_TEST,  // as VINTREL_TEST_ENVIRONMENT says for the whole test program: empty (unset),
              // "small" or "large"
  EMPTY,      // no variable at all
  SMALL,      // a few variables such as a host passes
  LARGE,      // about 1 MiB of variables
};

// A system call that a seccomp filter, installed just before the start, answers with an
// error instead of running it.
struct DeniedCall {
  long number;  // the native system call number
  int error;    // the error number it fails with
};

struct RunOptions {
  Output output = Output::PIPE;
  long file_size_limit = -1;         // RLIMIT_FSIZE in bytes, or -1 to leave it unlimited
  bool pipe_signal_blocked = false;  // start with SIGPIPE blocked instead of at its default
  std::vector<DeniedCall> denied;    // calls the sandbox refuses (native runs only)
  // When not empty, the only calls the sandbox lets through (with execve, which starts
  // the program, and the denied calls, which it answers): any other call kills the process
  // with SIGSYS, as a strict sandbox does (native runs only).
  std::vector<long> allowed_only;
  Environment environment = Environment::FROM_TEST;
  std::vector<std::string> wrapper;  // a program and its arguments that start vintrel (a tracer)
  std::vector<std::string> extra_environment;  // NAME=value added to the environment
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when a signal ended the run
  int signal = 0;   // the signal that ended the run, or 0
};

// Starts vintrel with arguments (after argument 0), the chosen environment and standard
// input from /dev/null, and collects what it writes. Unless told otherwise the child
// starts with SIGPIPE at its default action and no signal blocked, so a write to a broken
// pipe would kill it unless the program itself guards against that. A run that prints
// nothing for minutes is killed and reported as a test failure.
RunResult run_vintrel(const std::vector<std::string>& arguments, const RunOptions& options);
RunResult run_vintrel(const std::vector<std::string>& arguments, Output output = Output::PIPE);

// Whether vintrel runs under an emulator (a cross build): then seccomp filters and
// tracers would act on the emulator, not on vintrel.
bool emulated();

// name=value followed by the suffix of every result line.
std::string result_line(const std::string& name, const std::string& value);

// The arguments shortened for a test trace: long ones by their length.
std::string describe(const std::vector<std::string>& arguments);

}  // namespace vintrel::test_support
