#include <windows.h>

#include <cstring>

#include "app/output.hpp"
#include "app/windows/write_handle.hpp"
#include "app/write_pieces.hpp"

namespace vintrel {
namespace {

// Lines up to this size are joined on the stack and go out in one WriteFile; longer ones
// (long operands) go out piece by piece, which needs no memory.
constexpr std::size_t JOINED_LINE_BYTES = 4096;

}  // namespace

bool write_pieces(std::string_view* pieces, std::size_t count) noexcept
{
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!windows::usable(output)) {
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
    return windows::write_all(output, line, length);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!windows::write_all(output, pieces[i].data(), pieces[i].size())) {
      return false;
    }
  }
  return true;
}

// A write to a closed pipe fails with an error on Windows; there is no signal to ignore.
bool prepare_output() noexcept { return true; }

}  // namespace vintrel
