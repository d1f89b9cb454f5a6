// The standard handles through ReadFile and WriteFile: bytes pass as they are, with no
// CR added or removed and nothing buffered, whatever the C runtime's text mode would do.
#include <windows.h>

#include "app/windows/write_handle.hpp"
#include "batch/io.hpp"

namespace vintrel::batch {
using windows::request_size;
using windows::usable;
using windows::write_all;

// A write to a closed pipe fails with an error on Windows; there is no signal to ignore.
void PlatformIo::prepare() noexcept {}

long PlatformIo::read(char* buffer, std::size_t capacity) noexcept
{
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!usable(input)) {
    return 0;  // no standard input at all: no records
  }
  DWORD got = 0;
  if (ReadFile(input, buffer, request_size(capacity), &got, nullptr) == FALSE) {
    // The writer closing its end of a pipe is the end of the input.
    return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
  }
  return static_cast<long>(got);
}

bool PlatformIo::input_ready() noexcept
{
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!usable(input)) {
    return true;
  }
  switch (GetFileType(input)) {
    case FILE_TYPE_DISK:
      return true;  // a file never keeps a reader waiting
    case FILE_TYPE_PIPE: {
      DWORD available = 0;
      if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
        return true;  // broken: the read returns at once
      }
      return available > 0;
    }
    default:
      return false;  // a console, or unknown: the read may wait for a person
  }
}

bool PlatformIo::write(const char* data, std::size_t size) noexcept
{
  return write_all(GetStdHandle(STD_OUTPUT_HANDLE), data, size);
}

void PlatformIo::report(std::string_view message) noexcept
{
  write_all(GetStdHandle(STD_ERROR_HANDLE), message.data(), message.size());
}

}  // namespace vintrel::batch
