// The retry loop of the line's gathered write, driven by a scripted system: whatever mix
// of partial writes, interruptions and full outputs the system answers with, every byte
// comes out once and in order, and a lasting failure is reported.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/gathered_write.hpp"

namespace {

// Answers each write with the next scripted step: a positive number caps the bytes taken,
// a negative one is an error. After the script, writes take everything.
struct ScriptedSystem {
  static constexpr long INTERRUPTED = 4;
  static constexpr long WOULD_BLOCK = 11;
  static constexpr long NO_SPACE = 28;
  static constexpr long BROKEN_PIPE = 32;

  explicit ScriptedSystem(std::vector<long> steps) : script(std::move(steps)) {}

  std::vector<long> script;
  std::size_t step = 0;
  long wait_answer = 0;
  std::string written;
  int waits = 0;

  long write_vector(const std::string_view* pieces, std::size_t count)
  {
    long cap = 1L << 30;
    if (step < script.size()) {
      cap = script[step++];
      if (cap < 0) {
        return cap;
      }
    }
    long taken = 0;
    for (std::size_t i = 0; i < count && taken < cap; ++i) {
      const auto part = std::min(pieces[i].size(), static_cast<std::size_t>(cap - taken));
      written.append(pieces[i].substr(0, part));
      taken += static_cast<long>(part);
    }
    return taken;
  }

  long wait_writable()
  {
    ++waits;
    return wait_answer;
  }
};

const std::vector<std::string> PIECES = {"total", "=", "", "-2147483648", "&copyright=Brellwin"};

std::string whole() { return "total=-2147483648&copyright=Brellwin"; }

bool write_with(ScriptedSystem& system)
{
  std::vector<std::string_view> views(PIECES.begin(), PIECES.end());
  return vintrel::write_gathered(system, views.data(), views.size());
}

TEST(GatheredWrite, EveryByteOnceWhateverTheSystemTakes)
{
  const long I = -ScriptedSystem::INTERRUPTED;
  const long A = -ScriptedSystem::WOULD_BLOCK;
  const std::vector<std::vector<long>> scripts = {
      {},
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {5},
      {6, 1},
      {17, 2, 30},
      {I, I, 3, I, A, 4, A, A},
      {A, 35},
  };
  for (const auto& script : scripts) {
    ScriptedSystem system(script);
    SCOPED_TRACE(::testing::PrintToString(script));
    EXPECT_TRUE(write_with(system));
    EXPECT_EQ(system.written, whole());
  }
  // Every split point of the line.
  for (long first = 1; first < static_cast<long>(whole().size()); ++first) {
    ScriptedSystem system({first});
    EXPECT_TRUE(write_with(system));
    EXPECT_EQ(system.written, whole()) << "first write took " << first;
  }
}

TEST(GatheredWrite, LastingFailuresAreReported)
{
  struct Case {
    std::vector<long> script;
    long wait_answer;
    std::size_t bytes_out;
  };
  const Case cases[] = {
      {{-ScriptedSystem::BROKEN_PIPE}, 0, 0},
      {{-ScriptedSystem::NO_SPACE}, 0, 0},
      {{7, -ScriptedSystem::BROKEN_PIPE}, 0, 7},
      {{-ScriptedSystem::WOULD_BLOCK}, -ScriptedSystem::BROKEN_PIPE, 0},
      {{0}, 0, 0},  // a write that takes nothing would otherwise repeat forever
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.script));
    ScriptedSystem system(c.script);
    system.wait_answer = c.wait_answer;
    EXPECT_FALSE(write_with(system));
    EXPECT_EQ(system.written, whole().substr(0, c.bytes_out));
  }
}

TEST(GatheredWrite, NothingToWriteSucceedsWithoutACall)
{
  ScriptedSystem system({-ScriptedSystem::BROKEN_PIPE});
  std::string_view empty[] = {"", ""};
  EXPECT_TRUE(vintrel::write_gathered(system, empty, 2));
  EXPECT_EQ(system.step, 0U);
}

}  // namespace
