/*
 * Builds an evaluation's line as pieces on the stack and hands them to the platform's
 * write_pieces.
 */
#include "app/output.hpp"

#include <string_view>

#include "app/result_line.hpp"
#include "app/write_pieces.hpp"

namespace vintrel {

bool print_line(const Evaluation& evaluation) noexcept
{
  // An integer value's pieces point into digits, so it must outlive the write.
  char digits[INT32_TEXT_MAX];
  std::string_view pieces[LINE_PIECES_MAX];
  const std::size_t count = line_pieces(evaluation, digits, pieces);
  return write_pieces(pieces, count);
}

}  // namespace vintrel
