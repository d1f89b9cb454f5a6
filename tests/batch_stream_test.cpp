// The stream in process, over a scripted input and output: reads of any size, the line
// limit, flushing before a read that would wait, and the failures of either side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/result_line.hpp"
#include "batch/stream.hpp"
#include "support/run_batch.hpp"

namespace {

using vintrel::batch::run_stream;
using vintrel::batch::StreamBuffers;
using vintrel::test_support::answer_of;
using vintrel::test_support::result_line;

// An input handed over in reads of at most chunk bytes, and an output that records each
// write; either side can be made to fail.
struct ScriptedIo {
  std::string input;
  std::size_t chunk = 1 << 20;
  std::size_t taken = 0;
  bool ready = true;              // what input_ready() answers
  std::size_t fail_read_at = SIZE_MAX;   // the read at this input offset fails
  std::size_t writes_allowed = SIZE_MAX;  // later writes fail

  std::string out;
  std::string err;
  std::vector<std::string> events;  // "read" and "write" in the order they happened
  std::size_t reads_after_failure = 0;
  bool write_failed = false;

  long read(char* buffer, std::size_t capacity)
  {
    if (write_failed) {
      ++reads_after_failure;
    }
    events.emplace_back("read");
    if (taken >= fail_read_at) {
      return -1;
    }
    const std::size_t n = std::min({capacity, chunk, input.size() - taken, fail_read_at - taken});
    input.copy(buffer, n, taken);
    taken += n;
    return static_cast<long>(n);
  }
  bool input_ready() const { return ready; }
  bool write(const char* data, std::size_t size)
  {
    events.emplace_back("write");
    if (writes_allowed == 0 || write_failed) {
      write_failed = true;
      return false;
    }
    --writes_allowed;
    out.append(data, size);
    return true;
  }
  void report(std::string_view message) { err += message; }
};

ScriptedIo scripted(std::string input, std::size_t chunk = std::size_t{1} << 20U)
{
  ScriptedIo io;
  io.input = std::move(input);
  io.chunk = chunk;
  return io;
}

// Runs the stream over io with lines of up to record_max bytes and an output block of
// output_capacity bytes.
int run(ScriptedIo& io, std::size_t record_max = vintrel::batch::RECORD_BYTES_MAX,
        std::size_t output_capacity = vintrel::batch::WRITE_BLOCK_BYTES)
{
  std::vector<char> input(vintrel::batch::input_buffer_bytes(record_max));
  std::vector<char> output(output_capacity);
  const StreamBuffers buffers{input.data(), record_max, vintrel::batch::READ_BLOCK_BYTES, output.data(),
                              output.size()};
  return run_stream(io, buffers);
}

const std::string ERROR_ANSWER = answer_of(1, vintrel::ERROR_LINE);

TEST(BatchStream, ReadsOfAnySizeGiveTheSameAnswers)
{
  const std::string input =
      "gt\t10\t9.5\tbigger\tyes\tno\n+\t7\t5\r\n\nbad\\q\nassign\ta\\tb\tv\nassign\tx\\t1234567\nround\t2.5";
  const std::string expected = answer_of(1, result_line("bigger", "yes")) + answer_of(0, result_line("result", "12")) +
                               ERROR_ANSWER + "2\t\n" + answer_of(0, result_line("v", "a\tb")) +
                               answer_of(0, result_line("result", "x\t1234567")) + answer_of(0, result_line("result", "3"));
  for (const std::size_t chunk : {1U, 2U, 3U, 7U, 64U, 1U << 20U}) {
    SCOPED_TRACE(chunk);
    ScriptedIo io = scripted(input, chunk);
    EXPECT_EQ(run(io), vintrel::batch::STATUS_MALFORMED);
    EXPECT_EQ(io.out, expected);
    EXPECT_EQ(io.err, "vintrel-batch: line 4, byte 4: unknown escape \\q\n");
  }
}

struct StreamCase {
  std::string input;
  std::string out;
  std::string err;
  int status;
};

// The line limit here is 8 bytes, so that the overlong cases stay small.
TEST(BatchStream, MalformedLinesKeepTheLineCount)
{
  const std::string eight = "assign\tx";  // exactly the limit
  const std::string eight_answer = answer_of(0, result_line("result", "x"));
  const std::string too_long = "vintrel-batch: line 1: line too long (more than 8 bytes)\n";
  const StreamCase cases[] = {
      {"", "", "", 0},
      {"\n", ERROR_ANSWER, "", 0},
      {"\n\n", ERROR_ANSWER + ERROR_ANSWER, "", 0},
      {eight, eight_answer, "", 0},
      {eight + "\n", eight_answer, "", 0},
      {eight + "\r\n", "2\t\n", too_long, 2},  // the CR counts towards the limit
      {eight + "y\n" + eight + "\n", "2\t\n" + eight_answer, too_long, 2},
      {std::string(100, 'z') + "\n" + eight, "2\t\n" + eight_answer, too_long, 2},
      {std::string(100, 'z'), "2\t\n", too_long, 2},
      {"x\\\n\\y\n" + eight, "2\t\n2\t\n" + eight_answer,
       "vintrel-batch: line 1, byte 2: backslash at the end of the line\n"
       "vintrel-batch: line 2, byte 1: unknown escape \\y\n",
       2},
      {std::string("+\t1\0\t2\n", 7) + eight, "2\t\n" + eight_answer, "vintrel-batch: line 1, byte 4: NUL byte\n", 2},
      {"a\\\x01\n", "2\t\n", "vintrel-batch: line 1, byte 2: unknown escape: a backslash before byte 0x01\n", 2},  };
  for (const StreamCase& c : cases) {
    for (const std::size_t chunk : {1U, 5U, 1U << 20U}) {
      SCOPED_TRACE(testing::PrintToString(c.input) + " in reads of " + std::to_string(chunk));
      ScriptedIo io = scripted(c.input, chunk);
      EXPECT_EQ(run(io, 8), c.status);
      EXPECT_EQ(io.out, c.out);
      EXPECT_EQ(io.err, c.err);
    }
  }
}

// Only the CR right before an LF belongs to the line break: a last line without LF keeps
// its CR, as an argument does, and so does a line with CR CR LF its first CR.
TEST(BatchStream, OnlyTheCrBeforeAnLfIsALineBreak)
{
  const StreamCase cases[] = {
      {"assign\tx\r", answer_of(0, result_line("result", "x\r")), "", 0},
      {"assign\tx\r\n", answer_of(0, result_line("result", "x")), "", 0},
      {"assign\tx\r\r\n", answer_of(0, result_line("result", "x\r")), "", 0},
      {"assign\t\r\nassign\t\r", answer_of(0, result_line("result", "")) + answer_of(0, result_line("result", "\r")), "", 0},
      {"x\\\r\n", "2\t\n", "vintrel-batch: line 1, byte 2: backslash at the end of the line\n", 2},
      {"x\\\r", "2\t\n", "vintrel-batch: line 1, byte 2: unknown escape: a backslash before byte 0x0d\n", 2},
  };
  for (const StreamCase& c : cases) {
    for (const std::size_t chunk : {1U, 1U << 20U}) {
      SCOPED_TRACE(testing::PrintToString(c.input) + " in reads of " + std::to_string(chunk));
      ScriptedIo io = scripted(c.input, chunk);
      EXPECT_EQ(run(io), c.status);
      EXPECT_EQ(io.out, c.out);
      EXPECT_EQ(io.err, c.err);
    }
  }
}

TEST(BatchStream, LongLinesGoOutInBlocks)
{
  const std::string value(1000, '\t');
  std::string escaped;
  for (std::size_t i = 0; i < value.size(); ++i) {
    escaped += "\\t";
  }
  ScriptedIo io = scripted("assign\t" + escaped);
  EXPECT_EQ(run(io, vintrel::batch::RECORD_BYTES_MAX, vintrel::batch::OUTPUT_CAPACITY_MIN), 0);
  EXPECT_EQ(io.out, answer_of(0, result_line("result", value)));
  EXPECT_GT(std::count(io.events.begin(), io.events.end(), "write"), 100);
}

// With input waiting, answers gather into one block; when a read would wait, what is
// gathered goes out first, so that a host that waits for its answer gets it.
TEST(BatchStream, FlushesOnlyBeforeAReadThatWouldWait)
{
  const std::string input = "+\t1\t2\n+\t3\t4\n";
  ScriptedIo busy = scripted(input, 6);
  EXPECT_EQ(run(busy), 0);
  EXPECT_EQ(busy.events, (std::vector<std::string>{"read", "read", "read", "write"}));

  ScriptedIo waiting = scripted(input, 6);
  waiting.ready = false;
  EXPECT_EQ(run(waiting), 0);
  EXPECT_EQ(waiting.events, (std::vector<std::string>{"read", "write", "read", "write", "read"}));
  EXPECT_EQ(waiting.out, busy.out);
}

TEST(BatchStream, AFailedWriteStopsAtOnce)
{
  std::string input;
  for (int i = 0; i < 20000; ++i) {
    input += "+\t7\t5\n";
  }
  for (const std::size_t allowed : {0U, 1U, 3U}) {
    SCOPED_TRACE(allowed);
    ScriptedIo io = scripted(input, 4096);
    io.writes_allowed = allowed;
    EXPECT_EQ(run(io, vintrel::batch::RECORD_BYTES_MAX, 4096), vintrel::batch::STATUS_OUTPUT_FAILED);
    EXPECT_EQ(io.reads_after_failure, 0U);
    EXPECT_EQ(std::count(io.events.begin(), io.events.end(), "write"), static_cast<long>(allowed) + 1);
  }
  // The last block, written at the end of the input, fails too.
  ScriptedIo io = scripted("+\t7\t5\n");
  io.writes_allowed = 0;
  EXPECT_EQ(run(io), vintrel::batch::STATUS_OUTPUT_FAILED);
}

TEST(BatchStream, AFailedReadIsNotSuccess)
{
  ScriptedIo io = scripted("+\t7\t5\n+\t1\t2\n", 3);
  io.fail_read_at = 8;
  EXPECT_EQ(run(io), vintrel::batch::STATUS_MALFORMED);
  // The complete line is answered; the one the failure cut short is not.
  EXPECT_EQ(io.out, answer_of(0, result_line("result", "12")));
  EXPECT_EQ(io.err, "vintrel-batch: the input could not be read after line 1\n");
}

}  // namespace
