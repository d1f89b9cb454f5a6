#include "batch/record.hpp"

#include <cstdint>
#include <cstring>

#include "batch/words.hpp"

namespace vintrel::batch {

namespace {

// A run of this many words without a special byte makes the rest of the field be searched
// with memchr, which is far faster per byte over a long run but costs a call each time.
constexpr int QUIET_WORDS_LONG = 4;

// The fields found so far and where the current one starts.
struct Fields {
  Record& record;
  char* start;
  int count = 0;

  // Ends the current field at stop and starts the next after it. The byte at stop becomes
  // the field's NUL once the whole line is read (a store into the line now would stall the
  // load of the word that holds it, which often follows at once).
  void end_at(char* stop) noexcept
  {
    if (count < FIELDS_KEPT) {
      record.fields[count] = start;
      record.sizes[count] = static_cast<std::size_t>(stop - start);
    }
    ++count;
    start = stop + 1;
  }
};

// The first TAB, backslash or NUL in [from, end), or end: three passes of memchr.
char* find_special_long(char* from, char* end) noexcept
{
  char* stop = end;
  if (void* tab = std::memchr(from, '\t', static_cast<std::size_t>(stop - from))) {
    stop = static_cast<char*>(tab);
  }
  if (void* backslash = std::memchr(from, '\\', static_cast<std::size_t>(stop - from))) {
    stop = static_cast<char*>(backslash);
  }
  if (void* nul = std::memchr(from, '\0', static_cast<std::size_t>(stop - from))) {
    stop = static_cast<char*>(nul);
  }
  return stop;
}

// Splits [line, end) at its TABs in place up to the first backslash or NUL, which it
// returns (or end when there is none). Eight bytes at a time: each word is loaded and its
// TABs, backslashes and NULs marked once, then its TABs are taken from the marks in
// order, so that a short field costs a few operations and not a search of its own.
char* split_plain(char* line, char* end, Fields& fields) noexcept
{
  char* word = line;
  int quiet = 0;
  while (end - word >= 8) {
    std::uint64_t marks = words::marks(words::load(word), '\t', '\\', '\0');
    if (marks == 0) {
      word += 8;
      if (++quiet == QUIET_WORDS_LONG) {
        quiet = 0;
        char* const special = find_special_long(word, end);
        if (special == end || *special != '\t') {
          return special;
        }
        fields.end_at(special);
        word = special + 1;
      }
      continue;
    }
    quiet = 0;
    do {
      char* const special = word + words::first_marked(marks);
      if (*special != '\t') {
        return special;
      }
      fields.end_at(special);
      marks = words::without_first(marks);
    } while (marks != 0);
    word += 8;
  }
  if (word != end && end - line >= 8) {
    // The last bytes, as the end of the word that ends the line: the bytes before them,
    // already split, are left out of the marks.
    char* const last = end - 8;
    std::uint64_t marks = words::after(words::marks(words::load(last), '\t', '\\', '\0'),
                                       static_cast<unsigned>(word - last));
    for (; marks != 0; marks = words::without_first(marks)) {
      char* const special = last + words::first_marked(marks);
      if (*special != '\t') {
        return special;
      }
      fields.end_at(special);
    }
    return end;
  }
  for (; word != end; ++word) {
    if (*word == '\t') {
      fields.end_at(word);
    }
    else if (*word == '\\' || *word == '\0') {
      return word;
    }
  }
  return end;
}

constexpr bool is_special(char c) noexcept { return c == '\\' || c == '\t' || c == '\0'; }

// The first TAB, backslash or NUL in [from, end), or end: a word at a time, then a byte.
char* find_special(char* from, char* end) noexcept
{
  for (; end - from >= 8; from += 8) {
    const std::uint64_t marks = words::marks(words::load(from), '\t', '\\', '\0');
    if (marks != 0) {
      return from + words::first_marked(marks);
    }
  }
  while (from != end && !is_special(*from)) {
    ++from;
  }
  return from;
}

// Decodes [read, end) from the first backslash or NUL on, one escape at a time. Decoding
// only ever shrinks a field, so the decoded bytes are written behind the read position:
// write <= read at every step, and a field's NUL lands on or before its separator.
// Returns false on a malformed line, with the problem set in record.
bool decode_escaped(char* line, char* read, char* end, Fields& fields) noexcept
{
  Record& record = fields.record;
  char* write = read;
  for (;;) {
    char* const special = find_special(read, end);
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
      fields.end_at(write++);
      continue;
    }
    if (c == '\0') {
      record.problem = Malformed::NUL_BYTE;
      record.offset = static_cast<std::size_t>(read - 1 - line);
      return false;
    }
    if (read == end) {  // a backslash
      record.problem = Malformed::TRAILING_BACKSLASH;
      record.offset = static_cast<std::size_t>(read - 1 - line);
      return false;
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
        return false;
    }
  }
  fields.end_at(write);
  return true;
}

}  // namespace

Record decode_record(char* line, std::size_t size) noexcept
{
  Record record;
  char* const end = line + size;
  Fields fields{record, line};
  // Most lines hold no escape: their fields are split where they lie and nothing moves.
  char* const special = split_plain(line, end, fields);
  if (special == end) {
    fields.end_at(end);
  }
  else if (!decode_escaped(line, special, end, fields)) {
    fields.count = 0;
  }
  record.kept = fields.count < FIELDS_KEPT ? fields.count : FIELDS_KEPT;
  for (int i = 0; i < record.kept; ++i) {
    line[record.fields[i] - line + static_cast<std::ptrdiff_t>(record.sizes[i])] = '\0';
  }
  for (int i = record.kept; i < FIELDS_KEPT; ++i) {
    record.fields[i] = nullptr;
    record.sizes[i] = 0;
  }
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
