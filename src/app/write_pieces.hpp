#pragma once

#include <cstddef>
#include <string_view>

namespace vintrel {

// The platform's side of the output, one implementation per entry (posix/output.cpp,
// linux/start.cpp, windows/output.cpp).

// Hands the bytes of pieces[0..count) to standard output, in order, continuing after
// partial writes, interrupted calls and a full non-blocking pipe, until all are written
// (true) or the output fails for good: closed, full, or its reader gone (false). Nothing
// is buffered on the way; the views in pieces are advanced as their bytes go out.
bool write_pieces(std::string_view* pieces, std::size_t count) noexcept;

}  // namespace vintrel
