#pragma once

// Starts the built vintrel-batch the way a pipeline does: feeds its standard input while
// reading its standard output and standard error, and reports how it ended and the peak
// of its resident memory as the kernel counted it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/run_vintrel.hpp"

namespace vintrel::test_support {

struct BatchRun {
  std::string out;  // empty when an output sink took the bytes
  std::string err;
  int status = -1;  // exit status, or -1 when a signal ended the run
  int signal = 0;
  long peak_rss_kib = 0;  // the kernel's high-water mark of resident memory (ru_maxrss)
};

// Fills chunk with the next piece of input; returns false when the input is at its end.
using InputSource = std::function<bool(std::string& chunk)>;
// Takes standard output as it arrives.
using OutputSink = std::function<void(std::string_view bytes)>;

// Where the child's standard input comes from.
enum class Input {
  PIPE,              // a pipe fed by the test
  NONBLOCKING_PIPE,  // the same, with the reader's end set non-blocking
  CLOSED,            // standard input is not open at all
  DIRECTORY,         // "/": it opens, but every read fails (EISDIR)
};

// Where the child's standard error goes.
enum class Errors {
  PIPE,         // a pipe read to its end
  CLOSED,       // not open at all
  FULL_DEVICE,  // /dev/full: every write fails with ENOSPC
};

struct BatchStreams {
  Input input = Input::PIPE;
  // PIPE, SLOW_PIPE, SLOW_NONBLOCKING_PIPE, CLOSED, READER_GONE or FULL_DEVICE.
  Output output = Output::PIPE;
  Errors errors = Errors::PIPE;
};

// Runs vintrel-batch with arguments (after argument 0) and an empty environment, its
// standard streams as streams says; with a sink, a piped output is handed to it instead
// of being collected. The child starts with SIGPIPE at its default action. A run that
// neither reads nor writes for minutes is killed and reported as a failure.
BatchRun run_batch(const InputSource& input, const BatchStreams& streams,
                   const std::vector<std::string>& arguments = {}, const OutputSink& sink = {});

// The same with the other streams as pipes and output saying where standard output goes.
BatchRun run_batch(const InputSource& input, Output output = Output::PIPE,
                   const std::vector<std::string>& arguments = {}, const OutputSink& sink = {});

// The same with the whole input given at once.
BatchRun run_batch(const std::string& input, Output output = Output::PIPE,
                   const std::vector<std::string>& arguments = {});
BatchRun run_batch(const std::string& input, const BatchStreams& streams,
                   const std::vector<std::string>& arguments = {});

// A running vintrel-batch whose standard input and output the test holds (blocking
// pipes), for a dialogue of one record at a time; standard error is discarded.
struct BatchProcess {
  int pid = -1;
  int input = -1;   // write end of its standard input
  int output = -1;  // read end of its standard output
};
BatchProcess start_batch();
// Closes what is still open and waits for the process; returns its exit status, or -1.
int finish_batch(BatchProcess& process);

// A vector written as a record: its fields escaped and joined by TAB, without the LF.
std::string record_of(const std::vector<std::string>& fields);

// A line as vintrel-batch answers it: status, TAB, the line escaped, LF.
std::string answer_of(int status, std::string_view line);

}  // namespace vintrel::test_support
