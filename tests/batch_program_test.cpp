// vintrel-batch as a process: against vintrel over every vector the other tests know, its
// options, its output failures, a dialogue of one record at a time, and its memory over
// ten million records.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/evaluate_input.hpp"
#include "hand_over_cases.hpp"
#include "support/emulator.hpp"
#include "support/end_to_end_cases.hpp"
#include "support/run_batch.hpp"
#include "support/run_vintrel.hpp"

namespace {

using vintrel::test_support::answer_of;
using vintrel::test_support::BatchRun;
using vintrel::test_support::BatchStreams;
using vintrel::test_support::Errors;
using vintrel::test_support::Input;
using vintrel::test_support::Output;
using vintrel::test_support::record_of;
using vintrel::test_support::result_line;
using vintrel::test_support::run_batch;

std::vector<std::vector<std::string>> seed_corpus_vectors()
{
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VINTREL_EVALUATE_CORPUS)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::string>> vectors;
  for (const std::filesystem::path& file : files) {
    std::ifstream stream(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments = vintrel::fuzz::evaluate_input_arguments(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    arguments.erase(arguments.begin());
    vectors.push_back(arguments);
  }
  return vectors;
}

// The decimal texts that the real-number reader hands over to its exact conversion, in
// the functions that read them as reals.
std::vector<std::vector<std::string>> hand_over_vectors()
{
  std::vector<std::vector<std::string>> vectors;
  for (const vintrel::test::LowWordAllOnes& c : vintrel::test::HANDED_OVER) {
    const std::string text = std::to_string(c.mantissa) + 'e' + std::to_string(c.power);
    vectors.push_back({"gt", text, "0"});
    vectors.push_back({"le", text, text});
    vectors.push_back({"round", text, "r"});
    vectors.push_back({"roundup", text});
  }
  return vectors;
}

// All vectors in one stream: each answer line must be what vintrel prints for the same
// vector, with its exit status.
TEST(BatchProgram, AgreesWithVintrel)
{
  std::vector<std::vector<std::string>> vectors;
  for (const vintrel::test_support::EndToEndCase& c : vintrel::test_support::end_to_end_cases()) {
    vectors.push_back(c.arguments);
  }
  const std::vector<std::vector<std::string>> seeds = seed_corpus_vectors();
  ASSERT_FALSE(seeds.empty());
  vectors.insert(vectors.end(), seeds.begin(), seeds.end());
  const std::vector<std::vector<std::string>> handed_over = hand_over_vectors();
  vectors.insert(vectors.end(), handed_over.begin(), handed_over.end());

  std::string input;
  std::string expected;
  for (const std::vector<std::string>& arguments : vectors) {
    const vintrel::test_support::RunResult single = vintrel::test_support::run_vintrel(arguments);
    ASSERT_EQ(single.signal, 0);
    input += record_of(arguments) + '\n';
    expected += answer_of(single.status, single.out);
  }
  const BatchRun run = run_batch(input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Line by line, so that a difference names its vector.
  std::size_t from = 0;
  std::size_t expected_from = 0;
  for (const std::vector<std::string>& arguments : vectors) {
    SCOPED_TRACE(vintrel::test_support::describe(arguments));
    const std::size_t end = run.out.find('\n', from);
    const std::size_t expected_end = expected.find('\n', expected_from);
    ASSERT_NE(end, std::string::npos) << "too few answer lines";
    EXPECT_TRUE(run.out.compare(from, end - from, expected, expected_from, expected_end - expected_from) == 0)
        << run.out.substr(from, std::min<std::size_t>(end - from, 200));
    from = end + 1;
    expected_from = expected_end + 1;
  }
  EXPECT_EQ(from, run.out.size()) << "too many answer lines";
}

TEST(BatchProgram, OptionsAloneAndNothingElse)
{
  const BatchRun help = run_batch("", Output::PIPE, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: vintrel-batch")) << help.out;
  EXPECT_EQ(help.err, "");

  const BatchRun version = run_batch("+\t1\t2\n", Output::PIPE, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vintrel-batch " VINTREL_PROJECT_VERSION "\n");

  const std::vector<std::vector<std::string>> wrong = {{"-h"}, {"--help", "--version"}, {"--version", "x"}, {""},
                                                       {"+", "7", "5"}};
  for (const std::vector<std::string>& arguments : wrong) {
    SCOPED_TRACE(vintrel::test_support::describe(arguments));
    const BatchRun run = run_batch("+\t1\t2\n", Output::PIPE, arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "vintrel-batch: unexpected argument '" + arguments.front() +
                           "'; it reads records from standard input (see --help)\n");
  }
  // --help into an output that fails is no success either.
  EXPECT_EQ(run_batch("", Output::FULL_DEVICE, {"--help"}).status, 1);
}

TEST(BatchProgram, OutputThatCannotBeWrittenIsStatusOne)
{
  std::string many;
  for (int i = 0; i < 100000; ++i) {
    many += "gt\t10\t9.5\tbigger\tyes\tno\n";
  }
  for (const std::string& input : {std::string("+\t7\t5\n"), many}) {
    for (const Output output : {Output::CLOSED, Output::FULL_DEVICE, Output::READER_GONE}) {
      SCOPED_TRACE(static_cast<int>(output));
      SCOPED_TRACE(input.size());
      const BatchRun run = run_batch(input, output);
      EXPECT_EQ(run.signal, 0);
      EXPECT_EQ(run.status, 1);
    }
  }
}

// A host may hand over non-blocking pipes: the input arrives in pieces with pauses (so
// that reads find it empty), the output is read slowly from a one-page pipe (so that
// writes find it full); every byte must come out as it would through blocking pipes.
TEST(BatchProgram, NonBlockingPipesGiveTheSameBytes)
{
  // Several MB of answers, each different, so that a byte written twice or skipped shows.
  constexpr int RECORDS = 60000;
  constexpr int RECORDS_PER_PIECE = 600;
  std::string input;
  std::string expected;
  for (int i = 0; i < RECORDS; ++i) {
    const std::string value = std::to_string(i) + std::string(40, static_cast<char>('a' + i % 26));
    input += "assign\t" + value + "\tv" + std::to_string(i) + "\n";
    expected += answer_of(0, result_line("v" + std::to_string(i), value));
  }
  const std::size_t piece = input.size() / (RECORDS / RECORDS_PER_PIECE) + 1;
  struct Case {
    Input input;
    Output output;
  };
  for (const Case c : {Case{Input::NONBLOCKING_PIPE, Output::PIPE}, Case{Input::PIPE, Output::SLOW_NONBLOCKING_PIPE},
                       Case{Input::NONBLOCKING_PIPE, Output::SLOW_NONBLOCKING_PIPE}}) {
    SCOPED_TRACE("input " + std::to_string(static_cast<int>(c.input)) + ", output " +
                 std::to_string(static_cast<int>(c.output)));
    std::size_t sent = 0;
    const BatchRun run = run_batch(
        [&](std::string& chunk) {
          if (sent > 0) {
            const timespec pause{0, 1000000};
            ::nanosleep(&pause, nullptr);
          }
          chunk = input.substr(sent, piece);
          sent += chunk.size();
          return sent < input.size();
        },
        BatchStreams{c.input, c.output, Errors::PIPE});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected) << "the bytes differ";
  }
}

// An input that cannot be read, and a standard error that cannot be written, end the run
// with its status; neither may make it wait or loop.
TEST(BatchProgram, UnreadableInputAndFailingErrorsEndTheRun)
{
  const std::string unread = "vintrel-batch: the input could not be read after line 0\n";
  for (const Input input : {Input::CLOSED, Input::DIRECTORY}) {
    SCOPED_TRACE(static_cast<int>(input));
    const BatchRun run = run_batch("", BatchStreams{input, Output::PIPE, Errors::PIPE});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, unread);
  }
  const std::string expected = "2\t\n" + answer_of(0, result_line("result", "3"));
  for (const Errors errors : {Errors::CLOSED, Errors::FULL_DEVICE}) {
    SCOPED_TRACE(static_cast<int>(errors));
    const BatchRun run = run_batch("bad\\q\n+\t1\t2\n", BatchStreams{Input::PIPE, Output::PIPE, errors});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, expected);
    const BatchRun closed = run_batch("", BatchStreams{Input::CLOSED, Output::PIPE, errors});
    EXPECT_EQ(closed.status, 2);
    EXPECT_EQ(closed.out, "");
  }
}

// Reads from fd until a LF arrives; gives up after a minute.
std::string read_line(int fd)
{
  std::string line;
  while (line.empty() || line.back() != '\n') {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 60000) <= 0) {
      ADD_FAILURE() << "no answer within a minute; so far: " << line;
      return line;
    }
    char c = 0;
    if (::read(fd, &c, 1) != 1) {
      return line;
    }
    line += c;
  }
  return line;
}

bool write_all(int fd, const std::string& bytes)
{
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// A host writes one record and waits for its answer before it writes the next.
TEST(BatchProgram, AnswersEachRecordBeforeTheNextArrives)
{
  vintrel::test_support::BatchProcess process = vintrel::test_support::start_batch();
  ASSERT_GT(process.pid, 0);
  ASSERT_TRUE(write_all(process.input, "+\t7\t5\n"));
  EXPECT_EQ(read_line(process.output), answer_of(0, result_line("result", "12")));
  ASSERT_TRUE(write_all(process.input, "equals\tYes\tyes\r\n"));
  EXPECT_EQ(read_line(process.output), answer_of(1, result_line("result", "true")));
  EXPECT_EQ(vintrel::test_support::finish_batch(process), 0);
}

// The reader takes the first answer, then goes away while records keep coming.
TEST(BatchProgram, AReaderThatGoesAwayIsStatusOne)
{
  vintrel::test_support::BatchProcess process = vintrel::test_support::start_batch();
  ASSERT_GT(process.pid, 0);
  ASSERT_TRUE(write_all(process.input, "+\t7\t5\n"));
  EXPECT_EQ(read_line(process.output), answer_of(0, result_line("result", "12")));
  ::close(process.output);
  process.output = -1;
  const std::string block(60000, '\n');
  for (int i = 0; i < 1000 && write_all(process.input, block); ++i) {
  }
  EXPECT_EQ(vintrel::test_support::finish_batch(process), 1);
}

// Ten million records: the peak of resident memory, as the kernel counted it, stays
// under a fixed bound far below what keeping the input or the output would take (about
// 250 MB and 300 MB here).
TEST(BatchProgram, TenMillionRecordsInBoundedMemory)
{
  if (vintrel::test_support::EMULATOR[0] != nullptr) {
    GTEST_SKIP() << "under an emulator the peak memory would be the emulator's";
  }
  constexpr std::uint64_t RECORDS = 10'000'000;
  constexpr long PEAK_KIB_MAX = 64 * 1024;
  const std::string pair = "gt\t10\t9.5\tbigger\tyes\tno\n+\t7\t5\n";
  const std::string answers = answer_of(1, result_line("bigger", "yes")) + answer_of(0, result_line("result", "12"));
  constexpr std::uint64_t PAIRS_PER_BLOCK = 2048;
  std::string block;
  for (std::uint64_t i = 0; i < PAIRS_PER_BLOCK; ++i) {
    block += pair;
  }
  std::uint64_t records_sent = 0;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string tail;  // the last answers, to check the end of the stream
  const BatchRun run = run_batch(
      [&](std::string& chunk) {
        chunk = block;
        records_sent += 2 * PAIRS_PER_BLOCK;
        return records_sent < RECORDS;
      },
      Output::PIPE, {},
      [&](std::string_view out) {
        lines += static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\n'));
        bytes += out.size();
        tail += out;
        if (tail.size() > answers.size()) {
          tail.erase(0, tail.size() - answers.size());
        }
      });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_GE(records_sent, RECORDS);
  EXPECT_EQ(lines, records_sent);
  EXPECT_EQ(bytes, records_sent / 2 * answers.size());
  EXPECT_EQ(tail, answers);
  EXPECT_LT(run.peak_rss_kib, PEAK_KIB_MAX) << "peak resident memory " << run.peak_rss_kib << " KiB";
  RecordProperty("peak_rss_kib", std::to_string(run.peak_rss_kib));
}

}  // namespace
