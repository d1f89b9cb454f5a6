/*
 * Runs the built vintrel-batch through posix_spawn, wiring each standard stream to a pipe end, an
 * opened path or nothing, as BatchStreams asks. The parent then polls the input, output and error
 * pipes together: input chunks from the InputSource go through a non-blocking write end while
 * output and errors are read, so a full pipe on one side cannot stall the other. Once every pipe
 * has closed, or a hang has led to a kill, wait4 reaps the child for its status and peak resident
 * memory. start_batch and finish_batch keep one child alive over blocking pipes, and record_of and
 * answer_of build the escaped lines tests send and expect.
 */
#include "support/run_batch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "batch/escape.hpp"
#include "support/process.hpp"

namespace vintrel::test_support {
namespace {

// If poll sees no event on any pipe for this many seconds, the child is killed and the run is
// reported as failed.
constexpr int HANG_SECONDS = 300;

void close_fd(int& fd)
{
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// One of the child's standard streams: a descriptor to hand over, a path to open, or
// neither (closed).
struct Stream {
  int fd = -1;
  const char* path = nullptr;
  int flags = 0;
};

// The path is checked first, so it overrides any fd; an fd of -1 without a path closes the target,
// and the child starts with that stream not open.
void add_stream(posix_spawn_file_actions_t& actions, const Stream& stream, int target)
{
  if (stream.path != nullptr) {
    posix_spawn_file_actions_addopen(&actions, target, stream.path, stream.flags, 0);
  }
  else if (stream.fd < 0) {
    posix_spawn_file_actions_addclose(&actions, target);
  }
  else {
    posix_spawn_file_actions_adddup2(&actions, stream.fd, target);
  }
}

// Starts the program with the given standard streams.
int spawn(const std::vector<std::string>& arguments, const Stream& in, const Stream& out, const Stream& err)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  add_stream(actions, in, 0);
  add_stream(actions, out, 1);
  add_stream(actions, err, 2);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The parent ignores SIGPIPE, and an ignored disposition survives exec, so the child must have
  // it reset to default; its signal mask is also emptied.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv = command_words(VINTREL_BATCH_EXECUTABLE, arguments);
  // The child gets an empty environment.
  char* environment[] = {nullptr};
  pid_t pid = -1;
  // posix_spawn does not search PATH, so the first word (the emulator's or the executable's) must
  // be a path.
  const int spawned = posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environment);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns its error number instead of setting errno.
  if (spawned != 0) {
    ADD_FAILURE() << "posix_spawn: " << std::strerror(spawned);
    return -1;
  }
  return pid;
}

void wait_for(int pid, BatchRun& run)
{
  int wait_status = 0;
  rusage usage{};
  // Retried on EINTR; ru_maxrss from wait4 is the reaped child's peak, in KiB on Linux.
  while (::wait4(pid, &wait_status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.peak_rss_kib = usage.ru_maxrss;
  const Ending ending = ending_of(wait_status);
  run.status = ending.status;
  run.signal = ending.signal;
}

}  // namespace

BatchRun run_batch(const InputSource& input, const BatchStreams& streams, const std::vector<std::string>& arguments,
                   const OutputSink& sink)
{
  // The child may stop reading (an output failure ends it): a write to its input must
  // then fail with EPIPE here rather than kill the test.
  ::signal(SIGPIPE, SIG_IGN);
  BatchRun run;
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  // Close-on-exec keeps the parent's pipe ends out of the child; only the descriptors that the
  // file actions dup2 onto 0, 1 and 2 survive exec. A leaked write end would keep the parent from
  // ever reading end of file.
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return run;
  }
  const Output output = streams.output;
  if (output == Output::READER_GONE) {
    // With the read end closed before spawning, the child's writes to standard output find no
    // reader.
    close_fd(out_pipe[0]);
  }
  const bool slow = output == Output::SLOW_PIPE || output == Output::SLOW_NONBLOCKING_PIPE;
  if (slow) {
    // The smallest pipe the system allows (one page): a long output fills it many times.
    ::fcntl(out_pipe[1], F_SETPIPE_SZ, 4096);
  }
  if (output == Output::SLOW_NONBLOCKING_PIPE) {
    ::fcntl(out_pipe[1], F_SETFL, ::fcntl(out_pipe[1], F_GETFL) | O_NONBLOCK);
  }
  if (streams.input == Input::NONBLOCKING_PIPE) {
    ::fcntl(in_pipe[0], F_SETFL, ::fcntl(in_pipe[0], F_GETFL) | O_NONBLOCK);
  }
  // For READER_GONE this stays true, but out_pipe[0] is already -1, so its poll entry is never
  // used.
  const bool piped = output == Output::PIPE || output == Output::READER_GONE || slow;
  Stream in{in_pipe[0]};
  if (streams.input == Input::CLOSED) {
    in.fd = -1;
  }
  else if (streams.input == Input::DIRECTORY) {
    in.path = "/";
    in.flags = O_RDONLY | O_DIRECTORY;
  }
  Stream out{output == Output::CLOSED ? -1 : out_pipe[1]};
  if (output == Output::FULL_DEVICE) {
    out.path = "/dev/full";
    out.flags = O_WRONLY;
  }
  Stream err{streams.errors == Errors::PIPE ? err_pipe[1] : -1};
  if (streams.errors == Errors::FULL_DEVICE) {
    err.path = "/dev/full";
    err.flags = O_WRONLY;
  }
  const int pid = spawn(arguments, in, out, err);
  // The parent drops the child's ends, so its reads can see end of file once the child exits.
  close_fd(in_pipe[0]);
  close_fd(out_pipe[1]);
  close_fd(err_pipe[1]);
  if (!piped) {
    close_fd(out_pipe[0]);
  }
  if (streams.errors != Errors::PIPE) {
    close_fd(err_pipe[0]);
  }
  // There is nothing to feed, so the write end goes now and the poll loop never writes.
  if (streams.input == Input::CLOSED || streams.input == Input::DIRECTORY) {
    close_fd(in_pipe[1]);
  }
  if (pid < 0) {
    close_fd(in_pipe[1]);
    close_fd(out_pipe[0]);
    close_fd(err_pipe[0]);
    return run;
  }
  // Non-blocking, so a full input pipe gives EAGAIN instead of blocking while output waits to be
  // read.
  if (in_pipe[1] >= 0) {
    ::fcntl(in_pipe[1], F_SETFL, ::fcntl(in_pipe[1], F_GETFL) | O_NONBLOCK);
  }

  std::string chunk;
  std::size_t sent = 0;
  bool more = in_pipe[1] >= 0;
  pollfd fds[3] = {{in_pipe[1], POLLOUT, 0}, {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
    // A new chunk is taken only after the last one is fully written; empty chunks are skipped
    // while the source says more follows, and running out closes the write end, which is the
    // child's end of input.
    if (fds[0].fd >= 0 && sent == chunk.size()) {
      chunk.clear();
      sent = 0;
      while (more && chunk.empty()) {
        more = input(chunk);
      }
      if (chunk.empty()) {
        close_fd(in_pipe[1]);
        fds[0].fd = -1;
      }
    }
    const int ready = ::poll(fds, 3, HANG_SECONDS * 1000);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // A result of 0 is the timeout; a failure other than EINTR is handled the same way.
    if (ready <= 0) {
      ADD_FAILURE() << "vintrel-batch did nothing for " << HANG_SECONDS << " s; killed";
      ::kill(pid, SIGKILL);
      break;
    }
    // revents can be POLLERR after the child closes its input; the write then fails with EPIPE,
    // not a signal, and feeding stops.
    if (fds[0].fd >= 0 && fds[0].revents != 0) {
      const ssize_t written = ::write(fds[0].fd, chunk.data() + sent, chunk.size() - sent);
      if (written > 0) {
        sent += static_cast<std::size_t>(written);
      }
      else if (written < 0 && errno != EAGAIN && errno != EINTR) {
        close_fd(in_pipe[1]);  // the program has stopped reading
        fds[0].fd = -1;
      }
    }
    for (int i = 1; i < 3; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[65536];
      if (i == 1 && slow) {
        // A slow reader: a pause, then at most a page, so that the writer finds the pipe
        // full again and again.
        const timespec pause{0, 200000};
        ::nanosleep(&pause, nullptr);
      }
      // read_some closes the descriptor and sets it to -1 at end of file or on error, which ends
      // that stream's polling; EINTR returns 0 and keeps it open.
      const std::size_t got = read_some(fds[i].fd, buffer, i == 1 && slow ? 4096 : sizeof buffer);
      if (got == 0) {
        continue;
      }
      const std::string_view bytes{buffer, got};
      if (i == 2) {
        run.err += bytes;
      }
      else if (sink) {
        sink(bytes);
      }
      else {
        run.out += bytes;
      }
    }
  }
  // Only reached with descriptors still open after a kill.
  for (pollfd& entry : fds) {
    if (entry.fd >= 0) {
      ::close(entry.fd);
    }
  }
  wait_for(pid, run);
  return run;
}

BatchRun run_batch(const InputSource& input, Output output, const std::vector<std::string>& arguments,
                   const OutputSink& sink)
{
  BatchStreams streams;
  streams.output = output;
  return run_batch(input, streams, arguments, sink);
}

BatchRun run_batch(const std::string& input, Output output, const std::vector<std::string>& arguments)
{
  BatchStreams streams;
  streams.output = output;
  return run_batch(input, streams, arguments);
}

BatchRun run_batch(const std::string& input, const BatchStreams& streams, const std::vector<std::string>& arguments)
{
  // The whole input is handed over as one chunk, and false ends the source right away; an empty
  // input closes the child's standard input before anything is written.
  bool given = false;
  return run_batch(
      [&](std::string& chunk) {
        if (!given) {
          chunk = input;
          given = true;
        }
        return false;
      },
      streams, arguments);
}

BatchProcess start_batch()
{
  ::signal(SIGPIPE, SIG_IGN);
  BatchProcess process;
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0 || null_fd < 0) {
    ADD_FAILURE() << "pipe2: " << std::strerror(errno);
    return process;
  }
  // Standard error goes to /dev/null, and the pipes stay blocking. A failed spawn leaves pid at
  // -1, and finish_batch then returns -1.
  process.pid = spawn({}, Stream{in_pipe[0]}, Stream{out_pipe[1]}, Stream{null_fd});
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(null_fd);
  process.input = in_pipe[1];
  process.output = out_pipe[0];
  return process;
}

int finish_batch(BatchProcess& process)
{
  // Closing the input first gives the child end of file, so it can exit and wait4 can return.
  close_fd(process.input);
  close_fd(process.output);
  if (process.pid < 0) {
    return -1;
  }
  BatchRun run;
  wait_for(process.pid, run);
  process.pid = -1;
  return run.status;
}

std::string record_of(const std::vector<std::string>& fields)
{
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      record += '\t';
    }
    // The buffer is sized for the worst case of ESCAPED_BYTES_MAX bytes per input byte, then cut
    // to the count escape_into returns; a 3-byte field reserves 3 * ESCAPED_BYTES_MAX.
    std::string escaped(fields[i].size() * vintrel::batch::ESCAPED_BYTES_MAX, '\0');
    escaped.resize(vintrel::batch::escape_into(fields[i], escaped.data()));
    record += escaped;
  }
  return record;
}

std::string answer_of(int status, std::string_view line)
{
  std::string escaped(line.size() * vintrel::batch::ESCAPED_BYTES_MAX, '\0');
  escaped.resize(vintrel::batch::escape_into(line, escaped.data()));
  // Example: status 0 and line "x" give "0", TAB, "x" as escaped, then LF.
  return std::to_string(status) + '\t' + escaped + '\n';
}

}  // namespace vintrel::test_support
