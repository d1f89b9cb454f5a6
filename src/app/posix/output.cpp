#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/uio.h>

#include "app/gathered_write.hpp"
#include "app/output.hpp"
#include "app/result_line.hpp"
#include "app/write_pieces.hpp"

namespace vintrel {
namespace {

constexpr int STANDARD_OUTPUT = 1;

// The C library's writev and poll, with errors returned as negative numbers.
struct PosixOutput {
  static constexpr long INTERRUPTED = EINTR;
  static constexpr long WOULD_BLOCK = EAGAIN;

  static long write_vector(const std::string_view* pieces, std::size_t count) noexcept
  {
    iovec vector[LINE_PIECES_MAX];
    const std::size_t used = count < LINE_PIECES_MAX ? count : LINE_PIECES_MAX;
    for (std::size_t i = 0; i < used; ++i) {
      vector[i].iov_base = const_cast<char*>(pieces[i].data());
      vector[i].iov_len = pieces[i].size();
    }
    const ssize_t written = ::writev(STANDARD_OUTPUT, vector, static_cast<int>(used));
    return written < 0 ? -static_cast<long>(errno) : static_cast<long>(written);
  }

  // The host handed over a non-blocking pipe or socket and it is full: wait until the
  // reader has made room rather than lose the rest of the line.
  static long wait_writable() noexcept
  {
    pollfd output{STANDARD_OUTPUT, POLLOUT, 0};
    return ::poll(&output, 1, -1) < 0 ? -static_cast<long>(errno) : 0;
  }
};

static_assert(EWOULDBLOCK == EAGAIN, "one error number for a full non-blocking output");

}  // namespace

// Blocked, a raised SIGPIPE or SIGXFSZ stays pending and the write fails with EPIPE or
// EFBIG; it is dropped with the process. Where blocking is refused, both are ignored.
bool prepare_output() noexcept
{
  sigset_t both;
  sigemptyset(&both);
  sigaddset(&both, SIGPIPE);
  sigaddset(&both, SIGXFSZ);
  if (sigprocmask(SIG_BLOCK, &both, nullptr) == 0) {
    return true;
  }
  return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR && std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}

bool write_pieces(std::string_view* pieces, std::size_t count) noexcept
{
  PosixOutput system;
  return write_gathered(system, pieces, count);
}

}  // namespace vintrel
