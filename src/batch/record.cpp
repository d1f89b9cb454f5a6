#include "batch/record.hpp"

namespace vintrel::batch {

Record decode_record(char* line, std::size_t size) noexcept
{
  Record record;
  if (size > 0 && line[size - 1] == '\r') {
    --size;
  }
  // Decoding only ever shrinks a field, so the decoded bytes are written behind the read
  // position: write <= read at every step, and a field's NUL lands on or before its
  // separator.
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
  while (read != end) {
    const char c = *read++;
    if (c == '\\') {
      if (read == end) {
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
    else if (c == '\t') {
      *write++ = '\0';
      keep(field);
      field = write;
    }
    else if (c == '\0') {
      record.problem = Malformed::NUL_BYTE;
      record.offset = static_cast<std::size_t>(read - 1 - line);
      return record;
    }
    else {
      *write++ = c;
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
