// The C API of libvintrel (the shared library, through its public header): what a caller
// gets for every kind of buffer and for vectors that no process could receive, that the
// library is the executable's evaluation, and that calls on many threads do not meet.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "app/result_line.hpp"
#include "support/run_vintrel.hpp"
#include "vintrel/vintrel.h"

namespace {

using vintrel::test_support::result_line;

constexpr char UNTOUCHED = '#';
constexpr std::size_t ROOM = 64;  // bytes of the buffer checked past the line's end

const std::string ERROR_TEXT{vintrel::ERROR_LINE};

// How a case hands over the buffer.
enum class Buffer {
  EXACT,         // exactly the line's length
  ROOMY,         // the line's length and ROOM bytes more
  ONE_SHORT,     // a byte less than the line's length
  ZERO,          // a buffer, with capacity 0
  NONE,          // a null buffer with capacity 0: the sizing call
  NULL_NONZERO,  // a null buffer that claims the line's length
};

struct Case {
  const char* label;
  int argc;
  bool null_argv;
  std::vector<const char*> argv;
  Buffer buffer;
  std::string line;  // what the call must report
  int status;
};

TEST(Library, BuffersAndVectors)
{
  const std::string big(128 * 1024, 'k');  // a text as long as the kernel passes one
  const char* const b = big.c_str();
  const std::string ok = result_line("bigger", "yes");
  const std::vector<const char*> gt = {"gt", "10", "9.5", "bigger", "yes", "no"};
  const std::vector<Case> cases = {
      {"exact buffer", 6, false, gt, Buffer::EXACT, ok, 1},
      {"larger buffer", 6, false, gt, Buffer::ROOMY, ok, 1},
      {"buffer one byte short", 6, false, gt, Buffer::ONE_SHORT, ok, 1},
      {"zero capacity", 6, false, gt, Buffer::ZERO, ok, 1},
      {"null buffer, zero capacity", 6, false, gt, Buffer::NONE, ok, 1},
      {"null buffer that claims a capacity", 6, false, gt, Buffer::NULL_NONZERO, ok, 1},
      {"+ 7 5", 3, false, {"+", "7", "5"}, Buffer::EXACT, result_line("result", "12"), 0},
      {"only the first argc are read", 2, false, {"+", "7", "5"}, Buffer::ROOMY, ERROR_TEXT, 1},
      {"arguments after the sixth", 8, false, {"lt", "1", "2", "r", "t", "f", "7", "8"}, Buffer::ROOMY,
       result_line("r", "t"), 1},
      {"empty vector", 0, false, {}, Buffer::ROOMY, ERROR_TEXT, 1},
      {"empty vector, null argv", 0, true, {}, Buffer::ROOMY, ERROR_TEXT, 1},
      {"error line, buffer one byte short", 1, false, {"round"}, Buffer::ONE_SHORT, ERROR_TEXT, 1},
      {"negative argc", -1, false, gt, Buffer::ROOMY, ERROR_TEXT, 1},
      {"null argv with arguments", 3, true, {}, Buffer::ROOMY, ERROR_TEXT, 1},
      {"null function name", 3, false, {nullptr, "7", "5"}, Buffer::ROOMY, ERROR_TEXT, 1},
      {"null false text", 6, false, {"gt", "1", "2", "r", "t", nullptr}, Buffer::ROOMY, ERROR_TEXT, 1},
      {"null past argc", 3, false, {"+", "7", "5", nullptr}, Buffer::EXACT, result_line("result", "12"), 0},
      {"128 KiB operand", 2, false, {"assign", b}, Buffer::EXACT, result_line("result", big), 0},
      {"128 KiB name and texts", 6, false, {"equals", b, b, b, b, "f"}, Buffer::EXACT, result_line(big, big), 1},
      {"128 KiB texts, zero capacity", 4, false, {"contains", b, b, b}, Buffer::ZERO, result_line(big, "true"), 1},
      {"128 KiB texts, one byte short", 3, false, {"assign", b, b}, Buffer::ONE_SHORT, result_line(b, b), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::size_t length = c.line.size();
    std::size_t capacity = 0;
    switch (c.buffer) {
      case Buffer::EXACT: capacity = length; break;
      case Buffer::ROOMY: capacity = length + ROOM; break;
      case Buffer::ONE_SHORT: capacity = length - 1; break;
      case Buffer::NULL_NONZERO: capacity = length; break;
      case Buffer::ZERO:
      case Buffer::NONE: break;
    }
    const bool null_buffer = c.buffer == Buffer::NONE || c.buffer == Buffer::NULL_NONZERO;
    std::string buffer(length + ROOM, UNTOUCHED);
    int status = -1;
    const std::size_t reported = vintrel_evaluate(c.argc, c.null_argv ? nullptr : c.argv.data(),
                                                  null_buffer ? nullptr : buffer.data(), capacity, &status);
    EXPECT_EQ(reported, length);
    EXPECT_EQ(status, c.status);
    const bool fits = !null_buffer && capacity >= length;
    // The line and nothing else, or, when it does not fit, not one byte.
    const std::string expected = fits ? c.line + std::string(ROOM, UNTOUCHED) : std::string(length + ROOM, UNTOUCHED);
    EXPECT_TRUE(buffer == expected) << "buffer starts with " << buffer.substr(0, 80);
    // Without a place for the status the length is the same.
    EXPECT_EQ(vintrel_evaluate(c.argc, c.null_argv ? nullptr : c.argv.data(), nullptr, 0, nullptr), length);
  }
}

TEST(Library, VersionOfTheHeaderAndTheLibrary)
{
  EXPECT_EQ(vintrel_version_number(), static_cast<unsigned>(VINTREL_VERSION_NUMBER));
  EXPECT_STREQ(vintrel_version_string(), VINTREL_VERSION_STRING);
  EXPECT_STREQ(VINTREL_VERSION_STRING, VINTREL_PROJECT_VERSION);
  EXPECT_EQ(VINTREL_VERSION_NUMBER,
            VINTREL_VERSION_MAJOR * 10000 + VINTREL_VERSION_MINOR * 100 + VINTREL_VERSION_PATCH);
}

// Evaluations on many threads at once, each with its own vector and buffer, give what one
// thread alone gives: the library shares nothing between calls.
TEST(Library, ThreadsDoNotMeet)
{
  const std::vector<std::vector<const char*>> vectors = {
      {"gt", "10", "9.5", "bigger", "yes", "no"}, {"+", "7", "5"}, {"round", "2.5", "n"}, {"/", "7", "0"},
      {"assign", "a&b=c", "v"},
  };
  std::vector<std::string> alone;
  for (const std::vector<const char*>& v : vectors) {
    std::string line(512, '\0');
    line.resize(vintrel_evaluate(static_cast<int>(v.size()), v.data(), line.data(), line.size(), nullptr));
    alone.push_back(line);
  }
  std::vector<int> wrong(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2000; ++round) {
        const std::size_t k = (t + static_cast<std::size_t>(round)) % vectors.size();
        char line[512];
        const std::size_t length = vintrel_evaluate(static_cast<int>(vectors[k].size()), vectors[k].data(), line,
                                                    sizeof line, nullptr);
        if (std::string(line, length) != alone[k]) {
          ++wrong[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const int count : wrong) {
    EXPECT_EQ(count, 0);
  }
}

}  // namespace
