// The start without the C library, observed from outside on the real executable: the
// stack guard it seeds, the system calls of a run, and its retries of interrupted and
// refused writes (faults injected by strace). The guard and the faults need a native run
// (under an emulator ptrace and strace would see the emulator); the system calls are
// traced by strace natively and by qemu itself in a cross build.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/linux/guard_value.hpp"
#include "support/run_vintrel.hpp"

namespace {

using vintrel::test_support::emulated;
using vintrel::test_support::result_line;
using vintrel::test_support::RunOptions;
using vintrel::test_support::RunResult;
using vintrel::test_support::run_vintrel;

constexpr bool FREESTANDING = VINTREL_FREESTANDING;
const std::string STRACE = VINTREL_STRACE;
const std::string NM = VINTREL_NM;

// The address of a symbol of the executable, from nm; 0 when it has none.
std::uintptr_t symbol_address(const std::string& name)
{
  const std::string command = NM + " '" VINTREL_EXECUTABLE "'";
  FILE* const listing = ::popen(command.c_str(), "r");
  if (listing == nullptr) {
    return 0;
  }
  std::uintptr_t address = 0;
  char line[512];
  while (std::fgets(line, sizeof line, listing) != nullptr) {
    const std::string text = line;
    if (text.size() > name.size() + 1 && text.compare(text.size() - name.size() - 1, name.size(), name) == 0 &&
        text[text.size() - name.size() - 2] == ' ') {
      address = static_cast<std::uintptr_t>(std::strtoull(line, nullptr, 16));
    }
  }
  ::pclose(listing);
  return address;
}

// Runs vintrel under ptrace, stops it as it exits and reads the word at address.
bool word_at_exit(std::uintptr_t address, long& word)
{
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    std::freopen("/dev/null", "w", stdout);
    char* const argv[] = {const_cast<char*>(VINTREL_EXECUTABLE), const_cast<char*>("+"), const_cast<char*>("7"),
                          const_cast<char*>("5"), nullptr};
    char* const environment[] = {const_cast<char*>("HOME=/"), nullptr};
    ::execve(argv[0], argv, environment);
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    return false;
  }
  ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
  ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  bool read = false;
  while (::waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      errno = 0;
      word = ::ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address), nullptr);
      read = errno == 0;
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  }
  return read;
}

// The byte of a word that comes first in memory, in the target's byte order.
unsigned char first_byte_in_memory(std::uintptr_t word)
{
  unsigned char bytes[sizeof word];
  std::memcpy(bytes, &word, sizeof word);
  return bytes[0];
}

// The guard's zero byte is the one a string overrun meets first: the first in memory in
// the target's byte order (the highest on s390x), and only that one. Runs on every
// target, under the emulator too.
TEST(Entry, GuardClearsTheByteFirstInMemory)
{
  const std::uintptr_t all_ones = ~std::uintptr_t{0};
  const std::uintptr_t guard = vintrel::linux_system::guard_from_random(all_ones);
  EXPECT_EQ(first_byte_in_memory(guard), 0);
  unsigned char bytes[sizeof guard];
  std::memcpy(bytes, &guard, sizeof guard);
  for (std::size_t i = 1; i < sizeof guard; ++i) {
    EXPECT_EQ(bytes[i], 0xFF) << "byte " << i;
  }
}

// The guard is the kernel's random bytes: different in two runs, with the byte first in
// memory zero (so that a string overrun cannot copy it), and neither the fixed value it
// starts with nor zero. A broken seeding leaves it constant, and every other test still
// passes.
TEST(Entry, StackGuardIsRandomWithItsFirstByteZero)
{
  if (!FREESTANDING || emulated()) {
    GTEST_SKIP() << "the guard of the entry without the C library, read natively";
  }
  const std::uintptr_t address = symbol_address("__stack_chk_guard");
  ASSERT_NE(address, 0U) << "no __stack_chk_guard in the executable's symbols";
  long first = 0;
  long second = 0;
  ASSERT_TRUE(word_at_exit(address, first));
  ASSERT_TRUE(word_at_exit(address, second));
  EXPECT_NE(first, second);
  for (const long guard : {first, second}) {
    EXPECT_EQ(first_byte_in_memory(static_cast<std::uintptr_t>(guard)), 0);
    EXPECT_NE(guard, 0);
    EXPECT_NE(guard, 0x5EED0000L);
  }
}

bool strace_usable() { return !emulated() && !STRACE.empty(); }

// System call names of the run that strace recorded in trace, in order.
std::vector<std::string> call_names(const std::string& trace)
{
  std::ifstream file(trace);
  const std::regex call("^([a-z_0-9]+)\\(");
  std::vector<std::string> names;
  std::string line;
  std::smatch match;
  while (std::getline(file, line)) {
    if (std::regex_search(line, match, call)) {
      names.push_back(match[1]);
    }
  }
  return names;
}

// A run makes three system calls: the signal mask, the write and the exit. Traced by
// strace natively, and by the emulator itself (QEMU_STRACE) in a cross build.
TEST(Entry, ThreeSystemCalls)
{
  if (!FREESTANDING || (!emulated() && STRACE.empty())) {
    GTEST_SKIP() << "the calls of the entry without the C library, traced with strace or qemu";
  }
  const std::vector<std::string> arguments = {"gt", "10", "9.5", "bigger", "yes", "no"};
  std::vector<std::string> calls;
  RunOptions options;
  RunResult run;
  if (emulated()) {
    // qemu-user writes one line per call to standard error: "<pid> name(arguments) = result".
    options.extra_environment = {"QEMU_STRACE=1"};
    run = run_vintrel(arguments, options);
    const std::regex call("^[0-9]+ ([a-z_0-9]+)\\(");
    std::smatch match;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      if (std::regex_search(line, match, call)) {
        calls.push_back(match[1]);
      }
    }
  }
  else {
    char trace[] = "/tmp/vintrel-trace-XXXXXX";
    const int file = ::mkstemp(trace);
    ASSERT_GE(file, 0);
    ::close(file);
    options.wrapper = {STRACE, "-qq", "-o", trace};
    run = run_vintrel(arguments, options);
    calls = call_names(trace);
    ::unlink(trace);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "execve");
    calls.erase(calls.begin());
  }
  EXPECT_EQ(run.out, result_line("bigger", "yes"));
  EXPECT_EQ(run.status, 1);
  const std::vector<std::string> expected = {"rt_sigprocmask", "writev", "exit_group"};
  EXPECT_EQ(calls, expected);
}

// The first writev is interrupted (EINTR) or finds the output full (EAGAIN, after which
// the run waits with ppoll): the retry must recognise the kernel's own error numbers and
// deliver the line whole, with the outcome's status.
TEST(Entry, InterruptedAndRefusedWritesAreRetried)
{
  if (!strace_usable()) {
    GTEST_SKIP() << "faults injected natively with strace";
  }
  for (const char* const error : {"EINTR", "EAGAIN"}) {
    SCOPED_TRACE(error);
    RunOptions options;
    options.wrapper = {STRACE, "-qq", "-o", "/dev/null", "-e", "trace=writev",
                       "-e", std::string("inject=writev:error=") + error + ":when=1"};
#if defined(__SANITIZE_ADDRESS__)
    // LeakSanitizer cannot run under a tracer, and would end the run with an error.
    options.extra_environment = {"ASAN_OPTIONS=detect_leaks=0"};
#endif
    const RunResult run = run_vintrel({"+", "7", "5", "total"}, options);
    EXPECT_EQ(run.out, result_line("total", "12"));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
