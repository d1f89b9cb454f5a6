#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "batch/io.hpp"

namespace vintrel::batch {
namespace {

constexpr int INPUT = 0;
constexpr int OUTPUT = 1;
constexpr int ERRORS = 2;

// Waits until fd is ready for events; false on failure.
bool wait_for(int fd, short events) noexcept
{
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, -1);
    if (ready > 0) {
      return true;
    }
    if (ready < 0 && errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

void PlatformIo::prepare() noexcept { std::signal(SIGPIPE, SIG_IGN); }

long PlatformIo::read(char* buffer, std::size_t capacity) noexcept
{
  for (;;) {
    const ssize_t got = ::read(INPUT, buffer, capacity);
    if (got >= 0) {
      return static_cast<long>(got);
    }
    if (errno == EINTR) {
      continue;
    }
    // A host may hand over a non-blocking pipe: wait for it rather than fail.
    if ((errno != EAGAIN && errno != EWOULDBLOCK) || !wait_for(INPUT, POLLIN)) {
      return -1;
    }
  }
}

bool PlatformIo::input_ready() noexcept
{
  pollfd entry{INPUT, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&entry, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

bool PlatformIo::write(const char* data, std::size_t size) noexcept
{
  while (size > 0) {
    const ssize_t written = ::write(OUTPUT, data, size);
    if (written > 0) {
      data += written;
      size -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      continue;
    }
    // A full non-blocking pipe: wait for the reader to make room.
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(OUTPUT, POLLOUT)) {
      continue;
    }
    return false;  // closed, full, or its reader gone (EPIPE, SIGPIPE being ignored)
  }
  return true;
}

void PlatformIo::report(std::string_view message) noexcept
{
  // Standard error is best effort: a failure to report changes nothing else.
  const char* data = message.data();
  std::size_t size = message.size();
  while (size > 0) {
    const ssize_t written = ::write(ERRORS, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace vintrel::batch
