// The record reader: lines (their line break already taken off) to fields, escapes, raw
// CRs, and every way a line can fail to be a record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/escape.hpp"
#include "batch/record.hpp"
#include "support/run_batch.hpp"

namespace {

using vintrel::batch::decode_record;
using vintrel::batch::Malformed;
using vintrel::batch::Record;

// Decodes a copy of line, with the writable byte after it (which the reader may
// overwrite but must not read as part of the line), and returns the kept fields.
Record decode(std::string& buffer, const std::string& line, char after = '#')
{
  buffer = line + after;
  return decode_record(buffer.data(), line.size());
}

// What the stream may leave after a line: a byte of the next line or a stale one, special
// bytes included.
constexpr char BYTES_AFTER[] = {'#', '\t', '\\', '\0'};

// The kept fields as their sizes give them; each must also end in NUL at its size.
std::vector<std::string> fields_of(const Record& record)
{
  std::vector<std::string> fields;
  for (int i = 0; i < record.kept; ++i) {
    EXPECT_EQ(record.fields[i][record.sizes[i]], '\0') << "field " << i;
    fields.emplace_back(record.fields[i], record.sizes[i]);
  }
  return fields;
}

struct WellFormed {
  std::string line;
  std::vector<std::string> fields;
};

TEST(BatchRecord, FieldsAndEscapes)
{
  const std::string eight_fields = "a\tb\tc\td\te\tf\tg\th";
  const std::string long_field(40, 'x');  // long enough to be searched by the long-field path
  // Bytes one bit away from TAB, backslash and NUL, and 0x01 below a separator: none of
  // them may be taken for a special byte, whichever path searches them.
  const std::string near_misses = "\x89\xdc\x80\x01\x08\x0b\x5d\x5b\x89\xdc\x80\x01";
  const WellFormed cases[] = {
      {"", {""}},
      {"\r", {"\r"}},                      // a raw CR is a byte like any other
      {"gt\t10\t9.5\tbigger\tyes\tno", {"gt", "10", "9.5", "bigger", "yes", "no"}},
      {"+\t7\t5\r", {"+", "7", "5\r"}},
      {"\t\t", {"", "", ""}},
      {"a\\tb\\nc\\rd\\\\e", {"a\tb\nc\rd\\e"}},
      {"\\\\t", {"\\t"}},                  // an escaped backslash, then a plain t
      {"\\\\\\\\", {"\\\\"}},
      {"a\rb\r\r", {"a\rb\r\r"}},
      {"\\r", {"\r"}},                      // an escaped CR at the end stays
      {"assign\t\xff\x01 &=\x7f", {"assign", "\xff\x01 &=\x7f"}},
      {eight_fields, {"a", "b", "c", "d", "e", "f"}},  // fields past the sixth are never read
      {"1234567\t12345678\t123456789\t", {"1234567", "12345678", "123456789", ""}},
      {long_field + "\t" + long_field + "\\t" + long_field, {long_field, long_field + "\t" + long_field}},
      {long_field + long_field + "\\\\", {long_field + long_field + "\\"}},
      {near_misses + "\t" + near_misses + near_misses + near_misses, {near_misses, near_misses + near_misses + near_misses}},
      // An escape, then exactly 7, 8 or 9 plain bytes: the word after the escape ends at,
      // or just past, the end of the line.
      {"assign\tx\\t1234567", {"assign", "x\t1234567"}},
      {"assign\tx\\t12345678", {"assign", "x\t12345678"}},
      {"x\\t123456789", {"x\t123456789"}},
      {"1234567", {"1234567"}},
      {"12345678", {"12345678"}},
      {"123456789", {"123456789"}},
  };
  std::string buffer;
  for (const WellFormed& c : cases) {
    for (const char after : BYTES_AFTER) {
      SCOPED_TRACE(testing::PrintToString(c.line) + " then " + testing::PrintToString(after));
      const Record record = decode(buffer, c.line, after);
      ASSERT_EQ(record.problem, Malformed::NONE);
      EXPECT_EQ(fields_of(record), c.fields);
    }
  }
}

struct Bad {
  std::string line;
  Malformed problem;
  std::size_t offset;
  unsigned char byte;
};

TEST(BatchRecord, MalformedLines)
{
  const Bad cases[] = {
      {"bad\\q", Malformed::UNKNOWN_ESCAPE, 3, 'q'},
      {"a\tb\\0", Malformed::UNKNOWN_ESCAPE, 3, '0'},
      {"\\\t", Malformed::UNKNOWN_ESCAPE, 0, '\t'},   // a backslash does not escape the separator
      {"\\\rx", Malformed::UNKNOWN_ESCAPE, 0, '\r'},  // nor a raw CR in the middle of a line
      {"\\\xff", Malformed::UNKNOWN_ESCAPE, 0, 0xff},
      {"x\\", Malformed::TRAILING_BACKSLASH, 1, 0},
      {"x\\\r", Malformed::UNKNOWN_ESCAPE, 1, '\r'},  // nor a raw CR at its end
      {"\\\\\\", Malformed::TRAILING_BACKSLASH, 2, 0},
      {std::string("a\0b", 3), Malformed::NUL_BYTE, 1, 0},
      {std::string("a\tb\\q\0", 6), Malformed::UNKNOWN_ESCAPE, 3, 'q'},  // the first problem is named
      {"\t" + std::string(40, 'x') + std::string("\0", 1), Malformed::NUL_BYTE, 41, 0},  // in a long field
      {"\t" + std::string(50, 'x') + "\\z" + std::string(9, 'x'), Malformed::UNKNOWN_ESCAPE, 51, 'z'},
      {std::string(47, 'x') + "\\", Malformed::TRAILING_BACKSLASH, 47, 0},
  };
  std::string buffer;
  for (const Bad& c : cases) {
    for (const char after : BYTES_AFTER) {
      SCOPED_TRACE(testing::PrintToString(c.line) + " then " + testing::PrintToString(after));
      const Record record = decode(buffer, c.line, after);
      EXPECT_EQ(record.problem, c.problem);
      EXPECT_EQ(record.offset, c.offset);
      if (c.problem == Malformed::UNKNOWN_ESCAPE) {
        EXPECT_EQ(record.byte, c.byte);
      }
    }
  }
}

// Every byte but NUL, in every position of a field, survives the writer's escapes.
TEST(BatchRecord, EscapedVectorsReadBack)
{
  std::string every_byte;
  for (int c = 1; c < 256; ++c) {
    every_byte += static_cast<char>(c);
  }
  const std::vector<std::vector<std::string>> vectors = {
      {every_byte},
      {"\t", "\n", "\r", "\\"},
      {"\\t", "\\\\n", "x\r"},
      {"", "", "assign", ""},
      {std::string(100000, '\\'), std::string(3, '\t')},
  };
  std::string buffer;
  for (const std::vector<std::string>& fields : vectors) {
    const std::string line = vintrel::test_support::record_of(fields);
    ASSERT_EQ(line.find('\n'), std::string::npos);
    ASSERT_EQ(line.find('\r'), std::string::npos);
    const Record record = decode(buffer, line);
    ASSERT_EQ(record.problem, Malformed::NONE);
    EXPECT_EQ(fields_of(record), fields);
  }
}

// The answers' escapes, whether the byte to escape lies in a word copied whole, in the
// bytes after the last whole word, or nowhere.
TEST(BatchRecord, EscapesOfAnswers)
{
  const std::string plain = "0123456789abcdef0123\x89\xdc\x8a\x8d";
  const struct {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"", ""},
      {plain, plain},
      {"0123456789", "0123456789"},  // the last word overlaps the first
      {plain + "xyz", plain + "xyz"},
      {"\t" + plain, "\\t" + plain},
      {plain + "\n", plain + "\\n"},
      {"1234567\r", "1234567\\r"},
      {"12345678\\", "12345678\\\\"},
      {"a\tb\nc\rd\\" + plain + "\t", "a\\tb\\nc\\rd\\\\" + plain + "\\t"},
      {"\t0123456789", "\\t0123456789"},              // the last word overlaps an escape's word
      {"0123456789\tab", "0123456789\\tab"},          // the last word holds an escape
      {"0123456\\\n" + plain + "\r" + plain, "0123456\\\\\\n" + plain + "\\r" + plain},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::string out(c.text.size() * vintrel::batch::ESCAPED_BYTES_MAX, '#');
    out.resize(vintrel::batch::escape_into(c.text, out.data()));
    EXPECT_EQ(out, c.escaped);
  }
}

}  // namespace
