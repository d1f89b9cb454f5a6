#include "batch/record.hpp"

#include <cstdint>
#include <cstring>

#include "batch/words.hpp"

namespace vintrel::batch {

namespace {

constexpr bool is_special(char c) noexcept { return c == '\\' || c == '\t' || c == '\0'; }

// A field with no special byte in its first LONG_FIELD_BYTES is taken to be long: the
// rest is searched with memchr, which is fast over long runs but costs a call each time.
constexpr std::ptrdiff_t LONG_FIELD_BYTES = 32;

// The first byte at or after from that is a backslash, a TAB or a NUL, or end. Short
// fields (most of them) are searched eight bytes at a time, the first such byte picked
// out of the word's marks; a long field by three passes of memchr, each far faster per
// byte than a word at a time.
const char* find_special(const char* from, const char* end) noexcept
{
  const char* const long_from = from + LONG_FIELD_BYTES;
  while (end - from >= 8) {
    const std::uint64_t marks = words::marks(words::load(from), '\t', '\\', '\0');
    if (marks != 0) {
      return from + words::first_marked(marks);
    }
    from += 8;
    if (from >= long_from) {
      const char* stop = end;
      if (const void* tab = std::memchr(from, '\t', static_cast<std::size_t>(stop - from))) {
        stop = static_cast<const char*>(tab);
      }
      if (const void* backslash = std::memchr(from, '\\', static_cast<std::size_t>(stop - from))) {
        stop = static_cast<const char*>(backslash);
      }
      if (const void* nul = std::memchr(from, '\0', static_cast<std::size_t>(stop - from))) {
        stop = static_cast<const char*>(nul);
      }
      return stop;
    }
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
  // separator. Runs of plain bytes move only after the first escape, so a line without
  // escapes is read once and its fields stay where they are.
  const char* read = line;
  const char* const end = line + size;
  char* write = line;
  char* field = line;
  int fields = 0;
  const auto keep = [&](char* start, const char* stop) {
    if (fields < FIELDS_KEPT) {
      record.fields[fields] = start;
      record.sizes[fields] = static_cast<std::size_t>(stop - start);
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
      keep(field, write);
      *write++ = '\0';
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
  keep(field, write);
  *write = '\0';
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
