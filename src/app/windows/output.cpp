#include <windows.h>

#include <cstring>

#include "app/output.hpp"
#include "app/write_pieces.hpp"

namespace vintrel {
namespace {

// Largest single WriteFile request; its byte count is a 32-bit DWORD.
constexpr std::size_t MAX_WRITE_BYTES = 1U << 30U;

// Lines up to this size are joined on the stack and go out in one WriteFile; longer ones
// (long operands) go out piece by piece, which needs no memory.
constexpr std::size_t JOINED_LINE_BYTES = 4096;

// WriteFile hands the bytes over as they are: no carriage return is added before a line
// feed and nothing is buffered, whatever the C runtime's text mode would do.
bool write_bytes(HANDLE output, const char* data, std::size_t size) noexcept
{
  while (size > 0) {
    const DWORD request = static_cast<DWORD>(size < MAX_WRITE_BYTES ? size : MAX_WRITE_BYTES);
    DWORD written = 0;
    if (WriteFile(output, data, request, &written, nullptr) == FALSE) {
      return false;  // closed, full or broken output
    }
    if (written == 0) {
      // A full pipe in non-blocking mode takes nothing and reports success: wait for the
      // reader to make room rather than lose the rest of the line.
      Sleep(1);
      continue;
    }
    data += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool write_pieces(std::string_view* pieces, std::size_t count) noexcept
{
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) {
    return false;  // no standard output at all: the line cannot be delivered
  }
  std::size_t total = 0;
  for (std::size_t i = 0; i < count; ++i) {
    total += pieces[i].size();
  }
  if (total <= JOINED_LINE_BYTES) {
    char line[JOINED_LINE_BYTES];
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!pieces[i].empty()) {
        std::memcpy(line + length, pieces[i].data(), pieces[i].size());
      }
      length += pieces[i].size();
    }
    return write_bytes(output, line, length);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!write_bytes(output, pieces[i].data(), pieces[i].size())) {
      return false;
    }
  }
  return true;
}

// A write to a closed pipe fails with an error on Windows; there is no signal to ignore.
bool prepare_output() noexcept { return true; }

}  // namespace vintrel
