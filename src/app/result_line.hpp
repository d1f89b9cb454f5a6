#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/config.hpp"
#include "app/evaluate.hpp"

namespace vintrel {

// Follows the value on every result line.
inline constexpr std::string_view RESULT_SUFFIX = "&copyright=Brellwin";

// The whole line printed when no function applies.
inline constexpr std::string_view ERROR_LINE =
    "error=Invalid Data. Please refer to documentation provided with the plugin vintrel "
    "(which can be downloaded from " VINTREL_DOCS_URL ").";

// Longest decimal text of a 32-bit integer: "-2147483648".
inline constexpr std::size_t INT32_TEXT_MAX = 11;

// Writes value in signed decimal ('-' for negatives, no '+', no leading zeros) into out,
// which holds at least INT32_TEXT_MAX bytes; returns the number of bytes written.
std::size_t format_int32(std::int32_t value, char* out) noexcept;

// The same text, written into the end of digits: the view of it there.
std::string_view integer_text(std::int32_t value, char (&digits)[INT32_TEXT_MAX]) noexcept;

// Most pieces a line is made of: the result name, '=', the value and RESULT_SUFFIX.
inline constexpr std::size_t LINE_PIECES_MAX = 4;

// Puts the pieces of the line of evaluation into pieces, in order, and returns their
// count: the result name, '=', the value and RESULT_SUFFIX, or ERROR_LINE alone. This is
// the one place that knows the shape of the line. An integer value is written into
// digits, so the views stay valid as long as digits and the evaluation do. Inline: a
// caller that writes the pieces one by one then knows which of them are fixed text.
inline std::size_t line_pieces(const Evaluation& evaluation, char (&digits)[INT32_TEXT_MAX],
                               std::string_view (&pieces)[LINE_PIECES_MAX]) noexcept
{
  if (evaluation.kind == Evaluation::Kind::ERROR) {
    pieces[0] = ERROR_LINE;
    return 1;
  }
  pieces[0] = evaluation.name;
  pieces[1] = "=";
  pieces[2] = evaluation.kind == Evaluation::Kind::TEXT ? evaluation.text : integer_text(evaluation.integer, digits);
  pieces[3] = RESULT_SUFFIX;
  return LINE_PIECES_MAX;
}

// Works the line of evaluation out once: writes it into buffer when it holds capacity
// bytes or more (else writes nothing), and returns its length in bytes either way.
std::size_t write_line(const Evaluation& evaluation, char* buffer, std::size_t capacity) noexcept;

// Length in bytes of the line for evaluation: name=value&copyright=Brellwin, or the error
// line. There is no line break and nothing is escaped.
std::size_t line_length(const Evaluation& evaluation) noexcept;

// Writes the line into out, which holds at least line_length(evaluation) bytes; returns
// the number of bytes written.
std::size_t render_line(const Evaluation& evaluation, char* out) noexcept;

}  // namespace vintrel
