// vintrel-batch against the two other ways to evaluate many vectors, in one run:
//
//   in process   a loop of vintrel_evaluate() calls (the shared library) over the vectors
//   batch        one vintrel-batch over a file of the same vectors as records, standard
//                output to /dev/null, from its start to its exit
//   per record   one start of the static vintrel per vector, standard output to
//                /dev/null, to the return of waitpid (a sample of the vectors)
//
// For each case the medians over rounds (interleaved) give the time per record, and the
// ratios batch / in process and per record / batch. bench/batch.sh builds and runs it.
// With OTHER, the path of another vintrel-batch (a build from before a change), that one
// is timed too, in the same rounds, in a column of its own.
//
//   batch_bench [RECORDS [SAMPLE [ROUNDS [OTHER]]]]     (defaults 1000000, 2000, 5)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vintrel/vintrel.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string DIGITS_300 = [] {
  std::string digits;
  for (int i = 0; i < 30; ++i) {
    digits += "1234567890";
  }
  return digits;
}();

struct Case {
  const char* label;
  std::vector<const char*> arguments;
};

std::vector<Case> cases()
{
  return {{"gt 10 9.5 bigger yes no", {"gt", "10", "9.5", "bigger", "yes", "no"}},
          {"+ 7 5", {"+", "7", "5"}},
          {"lt <300 digits> 1e300", {"lt", DIGITS_300.c_str(), "1e300"}}};
}

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double seconds_since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Nanoseconds per record of a loop of vintrel_evaluate() calls.
double in_process(const Case& c, long records)
{
  char line[512];
  int status = 0;
  std::size_t total = 0;
  const int argc = static_cast<int>(c.arguments.size());
  const Clock::time_point start = Clock::now();
  for (long i = 0; i < records; ++i) {
    total += vintrel_evaluate(argc, c.arguments.data(), line, sizeof line, &status);
  }
  const double elapsed = seconds_since(start);
  if (total == 0) {
    std::abort();
  }
  return elapsed * 1e9 / static_cast<double>(records);
}

// Wall time of one program run with standard input from input_path and standard output
// to /dev/null; exits the benchmark when the run fails.
double run_seconds(const std::vector<const char*>& argv, const char* input_path)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input_path, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* environment[] = {nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environment) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  const double elapsed = seconds_since(start);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) > 1) {
    std::fprintf(stderr, "%s ended with %d\n", argv[0], wait_status);
    std::exit(1);
  }
  return elapsed;
}

std::string records_file(const Case& c, long records)
{
  std::string record;
  for (std::size_t i = 0; i < c.arguments.size(); ++i) {
    if (i > 0) {
      record += '\t';
    }
    record += c.arguments[i];  // no field needs an escape
  }
  record += '\n';
  char path[] = "/tmp/vintrel-batch-bench.XXXXXX";
  const int fd = mkstemp(path);
  std::string block;
  for (int i = 0; i < 1000; ++i) {
    block += record;
  }
  for (long written = 0; written < records; written += 1000) {
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
      std::perror("write");
      std::exit(1);
    }
  }
  ::close(fd);
  return path;
}

}  // namespace

int main(int argc, char** argv)
{
  const long records = (argc > 1 ? std::atol(argv[1]) : 1000000) / 1000 * 1000;
  const long sample = argc > 2 ? std::atol(argv[2]) : 2000;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const char* const other = argc > 4 ? argv[4] : nullptr;
  if (records <= 0 || sample <= 0 || rounds <= 0) {
    std::fprintf(stderr, "usage: %s [RECORDS [SAMPLE [ROUNDS [OTHER]]]]\n", argv[0]);
    return 2;
  }

  std::printf("| case | in process (vintrel_evaluate) | vintrel-batch | records/s through vintrel-batch "
              "| one vintrel per record | batch / in process | per record / batch |%s\n",
              other != nullptr ? " other vintrel-batch |" : "");
  std::printf("|---|---:|---:|---:|---:|---:|---:|%s\n", other != nullptr ? "---:|" : "");
  for (const Case& c : cases()) {
    const std::string path = records_file(c, records);
    std::vector<const char*> per_record{VINTREL_EXECUTABLE};
    per_record.insert(per_record.end(), c.arguments.begin(), c.arguments.end());
    per_record.push_back(nullptr);
    const std::vector<const char*> batch{VINTREL_BATCH_EXECUTABLE, nullptr};
    const std::vector<const char*> other_batch{other, nullptr};

    std::vector<double> library_ns;
    std::vector<double> batch_ns;
    std::vector<double> process_ns;
    std::vector<double> other_ns;
    for (int round = 0; round < rounds; ++round) {
      library_ns.push_back(in_process(c, records));
      batch_ns.push_back(run_seconds(batch, path.c_str()) * 1e9 / static_cast<double>(records));
      if (other != nullptr) {
        other_ns.push_back(run_seconds(other_batch, path.c_str()) * 1e9 / static_cast<double>(records));
      }
      double total = 0;
      for (long i = 0; i < sample; ++i) {
        total += run_seconds(per_record, "/dev/null");
      }
      process_ns.push_back(total * 1e9 / static_cast<double>(sample));
    }
    ::unlink(path.c_str());
    const double library = median(library_ns);
    const double through_batch = median(batch_ns);
    const double process = median(process_ns);
    std::printf("| `%s` | %.0f ns | %.0f ns | %.2f million | %.1f µs | %.2f | %.0f |", c.label, library, through_batch,
                1e3 / through_batch, process / 1e3, through_batch / library, process / through_batch);
    if (other != nullptr) {
      std::printf(" %.0f ns |", median(other_ns));
    }
    std::printf("\n");
  }
  std::printf("\nTimes per record, medians of %d rounds; %ld records per batch run and per in-process loop, "
              "%ld starts of vintrel per round.\n",
              rounds, records, sample);
  return 0;
}
