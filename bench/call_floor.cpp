// The hand-written floor of each in-process case (call_floor.hpp). Compiled apart from the
// benchmark and called through a pointer, as vintrel_evaluate is.
#include "call_floor.hpp"

#include <charconv>
#include <cstring>
#include <string_view>

namespace floor_call {
namespace {

// The tail of every line; put_line appends it after name=value and counts it in the returned
// length.
constexpr std::string_view SUFFIX = "&copyright=Brellwin";
constexpr std::string_view RESULT = "result";

// A text that std::from_chars cannot read leaves value at 0.
double read_double(const char* text)
{
  double value = 0;
  std::from_chars(text, text + std::strlen(text), value);
  return value;
}

// name=value&copyright=Brellwin into buffer when it fits; returns the line's length.
std::size_t put_line(std::string_view name, std::string_view value, char* buffer, std::size_t capacity)
{
  // The length is returned even when nothing is written, so a caller learns the size it needs. For
  // the gt case, bigger=yes plus the tail gives 6 + 1 + 3 + 19 = 29.
  const std::size_t length = name.size() + 1 + value.size() + SUFFIX.size();
  // No NUL is written; the line is exactly length bytes.
  if (buffer != nullptr && capacity >= length) {
    char* out = buffer;
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = '=';
    std::memcpy(out, value.data(), value.size());
    out += value.size();
    std::memcpy(out, SUFFIX.data(), SUFFIX.size());
  }
  return length;
}

}  // namespace

std::size_t greater(int, const char* const* argv, char* buffer, std::size_t capacity, int* status)
{
  // The status is 1 when the first number is greater, and then argv[4] is the value, else argv[5].
  // For 10 and 9.5 this gives yes.
  const bool holds = read_double(argv[1]) > read_double(argv[2]);
  *status = holds ? 1 : 0;
  return put_line(argv[3], holds ? argv[4] : argv[5], buffer, capacity);
}

std::size_t add(int, const char* const* argv, char* buffer, std::size_t capacity, int* status)
{
  int a = 0;
  int b = 0;
  std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), a);
  std::from_chars(argv[2], argv[2] + std::strlen(argv[2]), b);
  // Twelve bytes hold the text of any int, such as -2147483648.
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof digits, a + b).ptr;
  *status = 0;
  return put_line(RESULT, {digits, static_cast<std::size_t>(end - digits)}, buffer, capacity);
}

std::size_t less(int, const char* const* argv, char* buffer, std::size_t capacity, int* status)
{
  const bool holds = read_double(argv[1]) < read_double(argv[2]);
  *status = holds ? 1 : 0;
  return put_line(RESULT, holds ? "true" : "false", buffer, capacity);
}

}  // namespace floor_call
