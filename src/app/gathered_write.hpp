#pragma once

#include <cstddef>
#include <string_view>

namespace vintrel {

// The retry loop of a gathered write, shared by the Linux entries. System provides
//   long write_vector(const std::string_view* pieces, std::size_t count)
//       one writev of the pieces: the bytes written, or minus the error number;
//   long wait_writable()
//       blocks until the output takes bytes again: 0, or minus the error number;
// and the error numbers INTERRUPTED (EINTR) and WOULD_BLOCK (EAGAIN).
//
// Every byte goes out exactly once and in order: a partial write advances the pieces by
// what was taken; an interrupted call is repeated; a full non-blocking output is waited
// for rather than given up. Any other error, or a write that takes nothing, is a failure.
template <typename System>
bool write_gathered(System& system, std::string_view* pieces, std::size_t count) noexcept
{
  for (;;) {
    while (count > 0 && pieces->empty()) {
      ++pieces;
      --count;
    }
    if (count == 0) {
      return true;
    }
    const long written = system.write_vector(pieces, count);
    if (written == -System::INTERRUPTED) {
      continue;
    }
    if (written == -System::WOULD_BLOCK) {
      const long waited = system.wait_writable();
      if (waited < 0 && waited != -System::INTERRUPTED) {
        return false;
      }
      continue;
    }
    if (written <= 0) {
      return false;
    }
    auto taken = static_cast<std::size_t>(written);
    for (; taken >= pieces->size(); ++pieces, --count) {
      taken -= pieces->size();
      if (count == 1) {
        return true;
      }
    }
    pieces->remove_prefix(taken);
  }
}

}  // namespace vintrel
