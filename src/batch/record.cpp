#include "batch/record.hpp"

#include <cstdint>
#include <cstring>

namespace vintrel::batch {

namespace {

constexpr std::uint64_t ONES = 0x0101010101010101U;
constexpr std::uint64_t HIGHS = 0x8080808080808080U;

// Whether any of the eight bytes of word is zero (the classic test: a borrow reaches
// the high bit of a byte only from a zero byte at or below it, so a false "yes" cannot
// occur without a true one in the same word).
constexpr bool has_zero_byte(std::uint64_t word) noexcept { return ((word - ONES) & ~word & HIGHS) != 0; }

constexpr bool is_special(char c) noexcept { return c == '\\' || c == '\t' || c == '\0'; }

// The first byte at or after from that is a backslash, a TAB or a NUL, or end. Eight
// bytes at a time while none of them is one; the word is only tested, never taken apart,
// so the byte order does not matter.
const char* find_special(const char* from, const char* end) noexcept
{
  while (end - from >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, from, sizeof word);
    if (has_zero_byte(word) || has_zero_byte(word ^ (ONES * '\t')) || has_zero_byte(word ^ (ONES * '\\'))) {
      break;
    }
    from += 8;
  }
  while (from != end && !is_special(*from)) {
    ++from;
  }
  return from;
}

}  // namespace

Record decode_record(char* line, std::size_t size) noexcept
{
  Record record;
  if (size > 0 && line[size - 1] == '\r') {
    --size;
  }
  // Decoding only ever shrinks a field, so the decoded bytes are written behind the read
  // position: write <= read at every step, and a field's NUL lands on or before its
  // separator. Runs of plain bytes move only after the first escape.
  const char* read = line;
  const char* const end = line + size;
  char* write = line;
  char* field = line;
  int fields = 0;
  const auto keep = [&](char* start) {
    if (fields < FIELDS_KEPT) {
      record.fields[fields] = start;
    }
    ++fields;
  };
  for (;;) {
    const char* const special = find_special(read, end);
    const auto run = static_cast<std::size_t>(special - read);
    if (write != read && run > 0) {
      std::memmove(write, read, run);
    }
    write += run;
    read = special;
    if (read == end) {
      break;
    }
    const char c = *read++;
    if (c == '\t') {
      *write++ = '\0';
      keep(field);
      field = write;
      continue;
    }
    if (c == '\0') {
      record.problem = Malformed::NUL_BYTE;
      record.offset = static_cast<std::size_t>(read - 1 - line);
      return record;
    }
    if (read == end) {  // a backslash
      record.problem = Malformed::TRAILING_BACKSLASH;
      record.offset = static_cast<std::size_t>(read - 1 - line);
      return record;
    }
    const char escaped = *read++;
    switch (escaped) {
      case 't': *write++ = '\t'; break;
      case 'n': *write++ = '\n'; break;
      case 'r': *write++ = '\r'; break;
      case '\\': *write++ = '\\'; break;
      default:
        record.problem = Malformed::UNKNOWN_ESCAPE;
        record.offset = static_cast<std::size_t>(read - 2 - line);
        record.byte = static_cast<unsigned char>(escaped);
        return record;
    }
  }
  *write = '\0';
  keep(field);
  record.kept = fields < FIELDS_KEPT ? fields : FIELDS_KEPT;
  return record;
}

const char* describe(Malformed problem) noexcept
{
  switch (problem) {
    case Malformed::NONE: return "well-formed";
    case Malformed::UNKNOWN_ESCAPE: return "unknown escape";
    case Malformed::TRAILING_BACKSLASH: return "backslash at the end of the line";
    case Malformed::NUL_BYTE: return "NUL byte";
    case Malformed::TOO_LONG: return "line too long";
  }
  return "malformed";
}

}  // namespace vintrel::batch
