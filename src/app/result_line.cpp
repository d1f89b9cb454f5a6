#include "app/result_line.hpp"

#include <cstdint>
#include <cstring>

namespace vintrel {

namespace {

// Copies piece to out and returns the end of the copy. memcpy with a null source is
// undefined even for zero bytes, and an empty view may hold one.
char* copy(std::string_view piece, char* out) noexcept
{
  if (!piece.empty()) {
    std::memcpy(out, piece.data(), piece.size());
  }
  return out + piece.size();
}

std::size_t copy_whole(std::string_view line, char* buffer, std::size_t capacity) noexcept
{
  if (buffer != nullptr && capacity >= line.size()) {
    copy(line, buffer);
  }
  return line.size();
}

}  // namespace

std::string_view integer_text(std::int32_t value, char (&digits)[INT32_TEXT_MAX]) noexcept
{
  // Digits come out lowest first, so they are written from the end of digits backward;
  // the magnitude is taken in unsigned arithmetic so that -2147483648 needs no special
  // case.
  char* const end = digits + INT32_TEXT_MAX;
  char* first = end;
  std::uint32_t magnitude = value < 0 ? 0U - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10U);
    magnitude /= 10U;
  } while (magnitude != 0);
  if (value < 0) {
    *--first = '-';
  }
  return {first, static_cast<std::size_t>(end - first)};
}

std::size_t format_int32(std::int32_t value, char* out) noexcept
{
  char digits[INT32_TEXT_MAX];
  const std::string_view text = integer_text(value, digits);
  std::memcpy(out, text.data(), text.size());
  return text.size();
}

std::size_t write_line(const Evaluation& evaluation, char* buffer, std::size_t capacity) noexcept
{
  char digits[INT32_TEXT_MAX];
  std::string_view pieces[LINE_PIECES_MAX];
  const std::size_t count = line_pieces(evaluation, digits, pieces);
  if (count == 1) {
    return copy_whole(pieces[0], buffer, capacity);
  }
  // name=value&copyright=Brellwin: the '=' and the suffix are fixed, so their copies are
  // fixed moves; only the name and the value vary.
  const std::string_view name = pieces[0];
  const std::string_view value = pieces[2];
  const std::size_t length = name.size() + 1 + value.size() + RESULT_SUFFIX.size();
  if (buffer == nullptr || capacity < length) {
    return length;
  }
  char* out = copy(name, buffer);
  *out++ = '=';
  out = copy(value, out);
  std::memcpy(out, RESULT_SUFFIX.data(), RESULT_SUFFIX.size());
  return length;
}

std::size_t line_length(const Evaluation& evaluation) noexcept { return write_line(evaluation, nullptr, 0); }

std::size_t render_line(const Evaluation& evaluation, char* out) noexcept
{
  return write_line(evaluation, out, SIZE_MAX);
}

}  // namespace vintrel
