#pragma once

#include <windows.h>

#include <cstddef>

namespace vintrel::windows {

// Largest single ReadFile or WriteFile request; its byte count is a 32-bit DWORD.
inline constexpr std::size_t MAX_REQUEST_BYTES = 1U << 30U;

inline DWORD request_size(std::size_t size) noexcept
{
  return static_cast<DWORD>(size < MAX_REQUEST_BYTES ? size : MAX_REQUEST_BYTES);
}

inline bool usable(HANDLE handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Writes every byte to the handle. WriteFile hands the bytes over as they are: no carriage
// return is added before a line feed and nothing is buffered, whatever the C runtime's text
// mode would do. False when the output is missing, closed, full or broken.
inline bool write_all(HANDLE handle, const char* data, std::size_t size) noexcept
{
  if (!usable(handle)) {
    return false;
  }
  while (size > 0) {
    DWORD written = 0;
    if (WriteFile(handle, data, request_size(size), &written, nullptr) == FALSE) {
      return false;
    }
    if (written == 0) {
      // A full pipe in non-blocking mode takes nothing and reports success: wait for the
      // reader to make room rather than lose the rest.
      Sleep(1);
      continue;
    }
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace vintrel::windows
