// The record reader: lines to fields, escapes, the CR of a CRLF line break, and every way
// a line can fail to be a record.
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

// Decodes a copy of line (with the writable byte after it) and returns the kept fields.
Record decode(std::string& buffer, const std::string& line)
{
  buffer = line + '#';  // the byte after the line, which the reader may overwrite
  return decode_record(buffer.data(), line.size());
}

std::vector<std::string> fields_of(const Record& record)
{
  return {record.fields, record.fields + record.kept};
}

struct WellFormed {
  std::string line;
  std::vector<std::string> fields;
};

TEST(BatchRecord, FieldsAndEscapes)
{
  const std::string eight_fields = "a\tb\tc\td\te\tf\tg\th";
  const WellFormed cases[] = {
      {"", {""}},
      {"\r", {""}},
      {"gt\t10\t9.5\tbigger\tyes\tno", {"gt", "10", "9.5", "bigger", "yes", "no"}},
      {"+\t7\t5\r", {"+", "7", "5"}},
      {"\t\t", {"", "", ""}},
      {"a\\tb\\nc\\rd\\\\e", {"a\tb\nc\rd\\e"}},
      {"\\\\t", {"\\t"}},                  // an escaped backslash, then a plain t
      {"\\\\\\\\", {"\\\\"}},
      {"a\rb\r\r", {"a\rb\r"}},             // only the last CR belongs to the line break
      {"\\r", {"\r"}},                      // an escaped CR at the end stays
      {"assign\t\xff\x01 &=\x7f", {"assign", "\xff\x01 &=\x7f"}},
      {eight_fields, {"a", "b", "c", "d", "e", "f"}},  // fields past the sixth are never read
  };
  std::string buffer;
  for (const WellFormed& c : cases) {
    SCOPED_TRACE(c.line);
    const Record record = decode(buffer, c.line);
    ASSERT_EQ(record.problem, Malformed::NONE);
    EXPECT_EQ(fields_of(record), c.fields);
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
      {"x\\\r", Malformed::TRAILING_BACKSLASH, 1, 0},  // the line break's CR is not escaped
      {"\\\\\\", Malformed::TRAILING_BACKSLASH, 2, 0},
      {std::string("a\0b", 3), Malformed::NUL_BYTE, 1, 0},
      {std::string("a\tb\\q\0", 6), Malformed::UNKNOWN_ESCAPE, 3, 'q'},  // the first problem is named
  };
  std::string buffer;
  for (const Bad& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    const Record record = decode(buffer, c.line);
    EXPECT_EQ(record.problem, c.problem);
    EXPECT_EQ(record.offset, c.offset);
    if (c.problem == Malformed::UNKNOWN_ESCAPE) {
      EXPECT_EQ(record.byte, c.byte);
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

}  // namespace
