// libvintrel in every floating-point state a calling thread may be in: each rounding
// mode, flush-to-zero with denormals-are-zero, each exception trap, and all of them at
// once. Every case of one table (the end-to-end vectors, the numbers the reader hands
// over to its exact conversion, subnormal and halfway texts, the argument counts around
// the last one read) must give the bytes and status of the default state, raise no
// signal, and leave the caller's control and status registers as they were, bit for bit.
//
// While a state is in force the test does nothing but call the library and copy
// registers: its own code must not raise what the state traps on. Every check runs after
// the default state is back.
#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "app/evaluate.hpp"
#include "hand_over_cases.hpp"
#include "support/end_to_end_cases.hpp"
#include "support/run_vintrel.hpp"
#include "vintrel/vintrel.h"

namespace {

using vintrel::test_support::describe;
using vintrel::test_support::result_line;

struct Row {
  std::vector<std::string> arguments;
  std::string line;
  int status;
};

// The shortest text that reads back as exactly this double.
std::string exact_text(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::vector<Row> table()
{
  const std::string error(vintrel::ERROR_LINE);
  const std::string holds = result_line("result", "true");
  const std::string fails = result_line("result", "false");
  std::vector<Row> rows;
  for (const vintrel::test_support::EndToEndCase& c : vintrel::test_support::end_to_end_cases()) {
    rows.push_back({c.arguments, c.out, c.status});
  }
  const std::vector<Row> written = {
      // Subnormals: read as they are, never flushed to zero.
      {{"gt", "5e-324", "0"}, holds, 1},
      {{"le", "4.94066e-324", "0.0"}, fails, 0},
      {{"gt", "1e-310", "0"}, holds, 1},
      {{"lt", "-1e-310", "-0"}, holds, 1},
      // Just above and just below the midpoint of the two smallest subnormals; below the
      // smallest subnormal a value reads as zero.
      {{"ge", "7.4109846876186982e-324", "1e-323"}, holds, 1},
      {{"lt", "7.4109846876186981e-324", "1e-323"}, holds, 1},
      {{"gt", "2.4703282292062328e-324", "0"}, fails, 0},
      // Halfway between two doubles: ties go to the even one.
      {{"gt", "9007199254740993", "9007199254740992"}, fails, 0},
      {{"lt", "9007199254740995", "9007199254740996"}, fails, 0},
      {{"ge", "0.1", "0.1000000000000000055511151231257827"}, holds, 1},
      // The largest double and the range rule.
      {{"lt", "1.7976931348623158e308", "+INF"}, holds, 1},
      {{"gt", "1e999", "1.7976931348623157e308"}, holds, 1},  // the text itself rounds toward zero
      // Sums rounded to nearest before the cut toward zero.
      {{"round", "0.49999999999999994"}, result_line("result", "1"), 0},
      {{"roundup", "0.0001"}, result_line("result", "1"), 0},
      {{"round", "-0.5"}, result_line("result", "0"), 0},
      {{"rounddown", "2147483647.9"}, result_line("result", "2147483647"), 0},
      {{"rounddown", "-9223372036854775808"}, result_line("result", "0"), 0},
      // Not-a-number in an order comparison: fails, and raises nothing.
      {{"ge", "-NAN", "-NAN"}, fails, 0},
      {{"le", "+NANx", "105"}, fails, 0},
      {{"round", "+NAN"}, result_line("result", "0"), 0},
      {{"roundup", "+INF"}, result_line("result", "0"), 0},
      // 6, 7 and 8 arguments: the last one read, one past it, two past it.
      {{"gt", "1", "2", "r", "t", "f"}, result_line("r", "f"), 0},
      {{"gt", "2", "1", "r", "t", "f", "7th"}, result_line("r", "t"), 1},
      {{"lt", "1", "2", "r", "t", "f", "7th", "8th"}, result_line("r", "t"), 1},
  };
  rows.insert(rows.end(), written.begin(), written.end());
  // The reader's hardest inputs, each against its own double and both neighbours.
  auto add_hand_over = [&](const vintrel::test::LowWordAllOnes& c) {
    const std::string text = std::to_string(c.mantissa) + "e" + std::to_string(c.power);
    rows.push_back({{"ge", text, exact_text(c.value)}, holds, 1});
    rows.push_back({{"le", text, exact_text(c.value)}, holds, 1});
    rows.push_back({{"gt", text, exact_text(std::nextafter(c.value, 0.0))}, holds, 1});
    rows.push_back({{"lt", text, exact_text(std::nextafter(c.value, HUGE_VAL))}, holds, 1});
  };
  for (const auto& c : vintrel::test::HANDED_OVER) {
    add_hand_over(c);
  }
  for (const auto& c : vintrel::test::ANSWERED) {
    add_hand_over(c);
  }
  return rows;
}

// The raw control and status registers of the floating-point unit, as bytes.
struct Registers {
  std::array<unsigned char, 64> bytes{};
  std::size_t size = 0;

  template <typename T>
  void add(const T& value)
  {
    static_assert(sizeof(T) <= sizeof bytes);
    std::memcpy(bytes.data() + size, &value, sizeof value);
    size += sizeof value;
  }
  bool operator==(const Registers&) const = default;
};

#if defined(__aarch64__)
std::uint64_t read_fpcr()
{
  std::uint64_t value = 0;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(value));
  return value;
}
void write_fpcr(std::uint64_t value) { __asm__ __volatile__("msr fpcr, %0" : : "r"(value)); }
#endif

// On x86 and aarch64 the registers themselves; elsewhere the environment that <cfenv>
// saves, which there is the register (s390x: FPC; RISC-V: fcsr).
Registers read_registers()
{
  Registers registers;
#if defined(__x86_64__) || defined(__i386__)
  registers.add(_mm_getcsr());
  std::uint16_t x87_control = 0;
  std::uint16_t x87_status = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(x87_control));
  __asm__ __volatile__("fnstsw %0" : "=m"(x87_status));
  registers.add(x87_control);
  registers.add(x87_status);
#elif defined(__aarch64__)
  std::uint64_t fpsr = 0;
  __asm__ __volatile__("mrs %0, fpsr" : "=r"(fpsr));
  registers.add(read_fpcr());
  registers.add(fpsr);
#else
  std::fenv_t environment;
  std::memset(&environment, 0, sizeof environment);  // fields fegetenv leaves alone compare equal
  std::fegetenv(&environment);
  registers.add(environment);
#endif
  return registers;
}

std::string hex(const Registers& registers)
{
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < registers.size; ++i) {
    std::snprintf(byte, sizeof byte, "%02x", registers.bytes[i]);
    text += byte;
  }
  return text;
}

// The two ways a caller makes subnormals zero, each on its own or both: results flushed
// to zero (x86's FTZ) and subnormal inputs read as zero (x86's DAZ). A guard that resets
// one and not the other answers differently in one of the three states.
enum Flush : unsigned {
  NO_FLUSH = 0,
  FLUSH_RESULTS = 1U,                              // flush-to-zero
  ZERO_INPUTS = 2U,                                // denormals-are-zero
  FLUSH_BOTH = FLUSH_RESULTS | ZERO_INPUTS,
};

// Puts the flush modes in force; false where the architecture has no such mode (aarch64
// has one bit for both, so only FLUSH_BOTH).
bool enable_flush(unsigned modes)
{
#if defined(__x86_64__) || defined(__i386__)
  constexpr unsigned FLUSH_TO_ZERO = 0x8000U;
  constexpr unsigned DENORMALS_ARE_ZERO = 0x0040U;
  _mm_setcsr(_mm_getcsr() | ((modes & FLUSH_RESULTS) != 0 ? FLUSH_TO_ZERO : 0U) |
             ((modes & ZERO_INPUTS) != 0 ? DENORMALS_ARE_ZERO : 0U));
  return true;
#elif defined(__aarch64__)
  constexpr std::uint64_t FLUSH_TO_ZERO = std::uint64_t{1} << 24;  // FPCR.FZ: inputs and outputs
  if (modes != FLUSH_BOTH) {
    return false;
  }
  write_fpcr(read_fpcr() | FLUSH_TO_ZERO);
  return (read_fpcr() & FLUSH_TO_ZERO) != 0;
#else
  static_cast<void>(modes);
  return false;
#endif
}

sigjmp_buf trapped;

extern "C" void on_floating_point_signal(int) { siglongjmp(trapped, 1); }

// SIGFPE goes back to the sigsetjmp above it for as long as this lives.
struct CatchFloatingPointSignal {
  struct sigaction previous {};
  CatchFloatingPointSignal()
  {
    struct sigaction action {};
    action.sa_handler = on_floating_point_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGFPE, &action, &previous);
  }
  ~CatchFloatingPointSignal() { sigaction(SIGFPE, &previous, nullptr); }
  CatchFloatingPointSignal(const CatchFloatingPointSignal&) = delete;
  CatchFloatingPointSignal& operator=(const CatchFloatingPointSignal&) = delete;
};

void restore_default_state() { std::fesetenv(FE_DFL_ENV); }

// Runs work; true when SIGFPE came instead of its return (with a catcher in place).
template <typename Work>
bool signalled_during(const Work& work)
{
  if (sigsetjmp(trapped, 1) != 0) {
    return true;
  }
  work();
  return false;
}

// An operation that raises exactly the exception that `trap` names.
[[maybe_unused]] void raise_by_arithmetic(int trap)
{
  volatile double zero = 0.0;
  volatile double huge = 1e308;
  volatile double tiny = 1e-308;
  volatile double three = 3.0;
  volatile double result = 0.0;
  if (trap == FE_INVALID) {
    result = zero / zero;
  } else if (trap == FE_OVERFLOW) {
    result = huge * huge;
  } else if (trap == FE_UNDERFLOW) {
    result = tiny * tiny;
  } else {
    result = 1.0 / three;
  }
  static_cast<void>(result);
}

// Says why the traps cannot be had here, or nothing when they can: the C library has no
// way to enable them, or the machine (an emulator, a processor without trapping) takes
// the setting and still delivers no signal for an operation that raises the exception.
// Leaves the default state in force.
std::string traps_unavailable(int traps)
{
#if defined(__riscv)
  static_cast<void>(traps);
  return "RISC-V has no floating-point traps";
#elif defined(__GLIBC__)
  for (const int trap : {FE_INVALID, FE_OVERFLOW, FE_UNDERFLOW, FE_INEXACT}) {
    if ((traps & trap) == 0) {
      continue;
    }
    restore_default_state();
    if (feenableexcept(trap) == -1) {
      restore_default_state();
      return "this machine cannot enable the trap";
    }
    const CatchFloatingPointSignal catcher;
    const bool delivered = signalled_during([trap] { raise_by_arithmetic(trap); });
    restore_default_state();
    if (!delivered) {
      return "this machine takes the trap setting but delivers no signal (qemu-user does not emulate it)";
    }
  }
  return "";
#else
  static_cast<void>(traps);
  return "the C library has no feenableexcept";
#endif
}

constexpr int ALL_TRAPS = FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
constexpr const char* COMBINED = "downward_flush_to_zero_every_trap";

struct CallerState {
  const char* name;
  int rounding;  // FE_TONEAREST, FE_UPWARD, ...
  unsigned flush;  // Flush modes
  int traps;
  bool flags_raised;  // every exception flag set before the calls
};

const CallerState CALLER_STATES[] = {
    {"nearest_with_every_flag_raised", FE_TONEAREST, NO_FLUSH, 0, true},
    {"upward", FE_UPWARD, NO_FLUSH, 0, false},
    {"downward", FE_DOWNWARD, NO_FLUSH, 0, false},
    {"toward_zero", FE_TOWARDZERO, NO_FLUSH, 0, false},
    {"flush_to_zero", FE_TONEAREST, FLUSH_RESULTS, 0, false},
    {"denormals_are_zero", FE_TONEAREST, ZERO_INPUTS, 0, false},
    {"flush_to_zero_and_denormals_are_zero", FE_TONEAREST, FLUSH_BOTH, 0, false},
    {"invalid_trap", FE_TONEAREST, NO_FLUSH, FE_INVALID, false},
    {"overflow_trap", FE_TONEAREST, NO_FLUSH, FE_OVERFLOW, false},
    {"underflow_trap", FE_TONEAREST, NO_FLUSH, FE_UNDERFLOW, false},
    {"inexact_trap", FE_TONEAREST, NO_FLUSH, FE_INEXACT, false},
    // No flags here: on the x87 unit a raised flag whose trap is enabled is a pending
    // exception, which the caller's own next x87 instruction would deliver.
    // Where traps or flushing cannot be had, the rest of it runs without them.
    {COMBINED, FE_DOWNWARD, FLUSH_BOTH, ALL_TRAPS, false},
};

// Puts the state in force, or says why this machine cannot have it. Traps come last:
// setting the rest must not trip them.
std::string enter(const CallerState& state)
{
  // The combination runs with what this machine has of it.
  const bool combined = std::string_view(state.name) == COMBINED;
  int traps = state.traps;
  if (traps != 0) {
    const std::string reason = traps_unavailable(traps);
    if (!reason.empty() && !combined) {
      return reason;
    }
    traps = reason.empty() ? traps : 0;
  }
  restore_default_state();
  if (state.flags_raised) {
    std::feraiseexcept(FE_ALL_EXCEPT);
  }
  if (std::fesetround(state.rounding) != 0) {
    restore_default_state();
    return "this machine cannot set the rounding mode";
  }
  if (state.flush != NO_FLUSH && !enable_flush(state.flush) && !combined) {
    restore_default_state();
    return "this architecture has no such flush mode of its own";
  }
#if defined(__GLIBC__) && !defined(__riscv)
  if (traps != 0) {
    feenableexcept(traps);
  }
#endif
  return "";
}

struct Outcome {
  std::string line;
  std::size_t length = 0;
  int status = -1;
  bool signalled = false;
  Registers before;
  Registers after;
};

void PrintTo(const CallerState& state, std::ostream* out) { *out << state.name; }

class CallerStateTest : public testing::TestWithParam<CallerState> {};

TEST_P(CallerStateTest, SameAnswerAndStateLeftAsFound)
{
  const std::vector<Row> rows = table();
  // Everything the calls need, made before the state is in force.
  std::vector<std::vector<const char*>> vectors;
  std::vector<Outcome> outcomes(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<const char*> argv;
    for (const std::string& argument : rows[i].arguments) {
      argv.push_back(argument.c_str());
    }
    vectors.push_back(argv);
    outcomes[i].line.assign(rows[i].line.size(), '\0');
  }

  const std::string reason = enter(GetParam());
  if (!reason.empty()) {
    GTEST_SKIP() << reason;
  }
  {
    const CatchFloatingPointSignal catcher;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Outcome& outcome = outcomes[i];
      const auto argc = static_cast<int>(vectors[i].size());
      const char* const* argv = vectors[i].data();
      outcome.signalled = signalled_during([&outcome, argc, argv] {
        outcome.before = read_registers();
        outcome.length = vintrel_evaluate(argc, argv, outcome.line.data(), outcome.line.size(), &outcome.status);
        outcome.after = read_registers();
      });
      if (outcome.signalled) {
        static_cast<void>(enter(GetParam()));  // the handler's state is not the caller's
      }
    }
    restore_default_state();
  }

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const Outcome& outcome = outcomes[i];
    SCOPED_TRACE(describe(row.arguments));
    ASSERT_FALSE(outcome.signalled) << "the call raised SIGFPE";
    EXPECT_EQ(outcome.length, row.line.size());
    EXPECT_TRUE(outcome.line == row.line) << "got: " << outcome.line.substr(0, 200)
                                          << "\nwanted: " << row.line.substr(0, 200);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_TRUE(outcome.after == outcome.before)
        << "registers before the call " << hex(outcome.before) << ", after it " << hex(outcome.after);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryState, CallerStateTest, testing::ValuesIn(CALLER_STATES),
                         [](const testing::TestParamInfo<CallerState>& state) { return std::string(state.param.name); });

// The default state gives the table's answers too: the table itself is right.
TEST(CallerState, DefaultStateGivesTheTable)
{
  restore_default_state();
  for (const Row& row : table()) {
    SCOPED_TRACE(describe(row.arguments));
    std::vector<const char*> argv;
    for (const std::string& argument : row.arguments) {
      argv.push_back(argument.c_str());
    }
    std::string line(row.line.size(), '\0');
    int status = -1;
    EXPECT_EQ(vintrel_evaluate(static_cast<int>(argv.size()), argv.data(), line.data(), line.size(), &status),
              row.line.size());
    EXPECT_TRUE(line == row.line) << "got: " << line.substr(0, 200) << "\nwanted: " << row.line.substr(0, 200);
    EXPECT_EQ(status, row.status);
  }
}

// The evaluation itself, without the library's guard, compares a not-a-number quietly:
// the invalid-operation flag stays clear (the executable and every host see the same).
TEST(CallerState, OrderComparisonsWithNotANumberRaiseNothing)
{
  const char* const texts[] = {"+NAN", "-NAN", "1", "+INF", "-0"};
  for (const char* const name : {"gt", "ge", "lt", "le"}) {
    for (const char* const first : texts) {
      for (const char* const second : texts) {
        SCOPED_TRACE(std::string(name) + " " + first + " " + second);
        restore_default_state();
        const char* const argv[] = {"vintrel", name, first, second};
        static_cast<void>(vintrel::evaluate(4, argv));
        EXPECT_EQ(std::fetestexcept(FE_INVALID), 0);
      }
    }
  }
  restore_default_state();
}

}  // namespace
