#pragma once

// vintrel-batch's standard streams, one implementation per platform (posix/, windows/):
// raw bytes in both directions, nothing translated and nothing buffered here.

#include <cstddef>
#include <string_view>

namespace vintrel::batch {

struct PlatformIo {
  // Makes a write to a reader that has gone away fail instead of killing the process.
  static void prepare() noexcept;

  long read(char* buffer, std::size_t capacity) noexcept;
  bool input_ready() noexcept;
  bool write(const char* data, std::size_t size) noexcept;
  void report(std::string_view message) noexcept;
};

}  // namespace vintrel::batch
