// The native faces of bench/faces.sh, one round at a time, in CPU time per evaluation:
//
//   c              vintrel_evaluate() from C over every record of the workload, in process
//   process        one start of the static vintrel per record (a sample of the records):
//                  the parent's CPU time to spawn and wait plus the child's
//   process floor  the same starts of the exit-only program (vintrel_floor), the least a
//                  process start costs
//   batch          one vintrel-batch over the workload's file, the child's CPU time
//   batch floor    one vintrel-batch-floor (batch_floor.cpp) over the same file
//
//   faces_bench paths                      prints name TAB path of each build output that
//                                          bench/faces.sh uses, as this build made them
//   faces_bench round SAMPLE WORKLOAD...   prints face TAB workload TAB ns per evaluation
//
// A workload is a file of vintrel-batch records (LF, TAB, the escapes \t \n \r \\); its
// name is the file's name without the folder and the extension.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "batch/record.hpp"
#include "vintrel/vintrel.h"

namespace {

struct Output {
  const char* name;
  const char* path;
};

// Each build output by its target, so that the script follows the build wherever it
// puts them. An empty path: not built here (a database's headers were missing).
constexpr Output OUTPUTS[] = {
    {"vintrel", VINTREL_EXECUTABLE},
    {"vintrel-batch", VINTREL_BATCH_EXECUTABLE},
    {"process-floor", VINTREL_PROCESS_FLOOR},
    {"batch-floor", VINTREL_BATCH_FLOOR},
    {"libvintrel", VINTREL_LIBRARY},
    {"sqlite", VINTREL_SQLITE_MODULE},
    {"postgresql", VINTREL_POSTGRESQL_MODULE},
    {"python-floor", VINTREL_PYTHON_FLOOR},
};

// The records of one workload, decoded in place in the file's text by vintrel-batch's own
// record reader, and for each record the pointers to its fields: the vectors that the
// filter evaluates. The text is a vector, whose bytes stay where they are when the
// workload is moved.
struct Workload {
  std::string name;
  std::string path;
  std::vector<char> text;
  std::vector<std::vector<const char*>> argv;
};

void fail(const char* what, const char* detail)
{
  std::fprintf(stderr, "faces_bench: %s: %s\n", what, detail);
  std::exit(1);
}

std::vector<char> read_file(const char* path)
{
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    fail("cannot read", path);
  }
  std::vector<char> text;
  char block[65536];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    text.insert(text.end(), block, block + got);
  }
  std::fclose(file);
  return text;
}

Workload load(const char* path)
{
  Workload workload;
  workload.path = path;
  std::string_view name = path;
  name = name.substr(name.rfind('/') + 1);  // npos + 1 is 0: no folder
  workload.name = name.substr(0, name.find('.'));
  workload.text = read_file(path);
  if (workload.text.empty() || workload.text.back() != '\n') {
    workload.text.push_back('\n');  // the reader writes the last field's NUL there
  }
  char* const text = workload.text.data();
  const std::size_t size = workload.text.size();
  for (std::size_t start = 0; start < size;) {
    const std::size_t end = start + std::string_view(text + start, size - start).find('\n');  // the text ends in LF
    const vintrel::batch::Record record = vintrel::batch::decode_record(text + start, end - start);
    if (record.problem != vintrel::batch::Malformed::NONE) {
      fail("a malformed record in", path);
    }
    workload.argv.emplace_back(record.fields, record.fields + record.kept);
    start = end + 1;
  }
  if (workload.argv.empty()) {
    fail("no records in", path);
  }
  return workload;
}

double cpu_ns(clockid_t clock)
{
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double rusage_ns(const rusage& usage)
{
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e9 +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e3;
}

// Nanoseconds of CPU time per record of vintrel_evaluate() over every record.
double c_call(const Workload& workload)
{
  char line[8192];
  int status = 0;
  std::size_t total = 0;
  const double start = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
  for (const std::vector<const char*>& argv : workload.argv) {
    total += vintrel_evaluate(static_cast<int>(argv.size()), argv.data(), line, sizeof line, &status);
  }
  const double elapsed = cpu_ns(CLOCK_THREAD_CPUTIME_ID) - start;
  if (total == 0) {
    std::abort();
  }
  return elapsed / static_cast<double>(workload.argv.size());
}

// Starts program with the arguments, standard input from input and standard output to
// /dev/null, and waits for it; returns the child's CPU time (ns). Exits when the program
// could not run or ended with a status above 1.
double run(const char* program, const std::vector<const char*>& arguments, const char* input)
{
  std::vector<const char*> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* environment[] = {nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program, &actions, nullptr, const_cast<char* const*>(argv.data()), environment) != 0) {
    fail("cannot start", program);
  }
  posix_spawn_file_actions_destroy(&actions);
  int wait_status = 0;
  rusage usage{};
  if (wait4(pid, &wait_status, 0, &usage) != pid || !WIFEXITED(wait_status) || WEXITSTATUS(wait_status) > 1) {
    fail("failed or ended with a status above 1", program);
  }
  return rusage_ns(usage);
}

// Nanoseconds of CPU time per start of program with each of the first sample records
// as its arguments: the children's and this thread's own, which spawns and waits.
double starts(const char* program, const Workload& workload, std::size_t sample)
{
  sample = sample < workload.argv.size() ? sample : workload.argv.size();
  double children = 0;
  const double start = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
  for (std::size_t i = 0; i < sample; ++i) {
    children += run(program, workload.argv[i], "/dev/null");
  }
  const double parent = cpu_ns(CLOCK_THREAD_CPUTIME_ID) - start;
  return (parent + children) / static_cast<double>(sample);
}

// Nanoseconds of the filter's CPU time per record of the workload's file.
double filter(const char* program, const Workload& workload)
{
  return run(program, {}, workload.path.c_str()) / static_cast<double>(workload.argv.size());
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc == 2 && std::strcmp(argv[1], "paths") == 0) {
    for (const Output& output : OUTPUTS) {
      std::printf("%s\t%s\n", output.name, output.path);
    }
    return 0;
  }
  const long sample = argc > 3 ? std::atol(argv[2]) : 0;
  if (argc < 4 || std::strcmp(argv[1], "round") != 0 || sample <= 0) {
    std::fprintf(stderr, "usage: faces_bench paths | faces_bench round SAMPLE WORKLOAD...\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const Workload workload = load(argv[i]);
    const char* const name = workload.name.c_str();
    const std::size_t starts_sampled = static_cast<std::size_t>(sample);
    std::printf("c\t%s\t%.2f\n", name, c_call(workload));
    std::printf("batch\t%s\t%.2f\n", name, filter(VINTREL_BATCH_EXECUTABLE, workload));
    std::printf("batch floor\t%s\t%.2f\n", name, filter(VINTREL_BATCH_FLOOR, workload));
    std::printf("process\t%s\t%.2f\n", name, starts(VINTREL_EXECUTABLE, workload, starts_sampled));
    std::printf("process floor\t%s\t%.2f\n", name, starts(VINTREL_PROCESS_FLOOR, workload, starts_sampled));
    std::fflush(stdout);
  }
  return 0;
}
