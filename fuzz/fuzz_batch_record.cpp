// vintrel-batch's record reader and stream.
//
// Input: any bytes. Read as an argument vector (the format of evaluate_input.hpp), they
// are written as a record with the escapes and must read back as the same fields. Read
// as a stream of lines, they must give exactly one answer line per input line, each
// starting with its status 0, 1 or 2; a line answered 2 has a message, and the run's
// status says whether any line was malformed. The line limit is small here, so that
// overlong lines occur.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/escape.hpp"
#include "batch/record.hpp"
#include "batch/stream.hpp"
#include "check.hpp"
#include "evaluate_input.hpp"

namespace {

using vintrel::fuzz::require;

constexpr std::size_t RECORD_MAX = 64;

struct BytesIo {
  std::string_view input;
  std::size_t chunk;
  std::string out;
  std::size_t reports = 0;

  long read(char* buffer, std::size_t capacity)
  {
    std::size_t n = capacity < chunk ? capacity : chunk;
    n = n < input.size() ? n : input.size();
    input.copy(buffer, n);
    input.remove_prefix(n);
    return static_cast<long>(n);
  }
  bool input_ready() const { return true; }
  bool write(const char* data, std::size_t size)
  {
    out.append(data, size);
    return true;
  }
  void report(std::string_view message)
  {
    require(message.starts_with("vintrel-batch: line ") && message.ends_with('\n'), "a message names its line");
    ++reports;
  }
};

void check_round_trip(const std::uint8_t* data, std::size_t size)
{
  std::vector<std::string> fields = vintrel::fuzz::evaluate_input_arguments(data, size);
  fields.erase(fields.begin());  // the program's name
  if (fields.empty()) {
    return;  // no record stands for the empty vector; an empty line is one empty field
  }
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      line += '\t';
    }
    std::string escaped(fields[i].size() * vintrel::batch::ESCAPED_BYTES_MAX, '\0');
    escaped.resize(vintrel::batch::escape_into(fields[i], escaped.data()));
    line += escaped;
  }
  require(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
          "a written record holds no line break");
  const std::size_t length = line.size();
  line += '#';
  const vintrel::batch::Record record = vintrel::batch::decode_record(line.data(), length);
  require(record.problem == vintrel::batch::Malformed::NONE, "a written record is well-formed");
  const std::size_t kept = fields.size() < vintrel::batch::FIELDS_KEPT ? fields.size() : vintrel::batch::FIELDS_KEPT;
  require(static_cast<std::size_t>(record.kept) == kept, "every field up to the last one read is kept");
  for (std::size_t i = 0; i < kept; ++i) {
    require(fields[i] == record.fields[i], "a field reads back as itself");
    require(fields[i] == std::string_view(record.fields[i], record.sizes[i]), "a field's size is its own");
  }
}

void check_stream(const std::uint8_t* data, std::size_t size)
{
  const std::string_view bytes{reinterpret_cast<const char*>(data), size};
  std::size_t lines = 0;
  for (const char c : bytes) {
    lines += c == '\n' ? 1U : 0U;
  }
  if (!bytes.empty() && bytes.back() != '\n') {
    ++lines;  // the last line without LF
  }
  std::vector<char> input(vintrel::batch::input_buffer_bytes(RECORD_MAX));
  char output[vintrel::batch::OUTPUT_CAPACITY_MIN];
  const vintrel::batch::StreamBuffers buffers{input.data(), RECORD_MAX, 7, output, sizeof output};
  BytesIo io{bytes, size > 0 ? 1 + data[0] % 13U : 1, {}, 0};
  const int status = vintrel::batch::run_stream(io, buffers);

  std::size_t answers = 0;
  std::size_t malformed = 0;
  for (std::size_t from = 0; from < io.out.size();) {
    const std::size_t end = io.out.find('\n', from);
    require(end != std::string::npos, "every answer ends in LF");
    const std::string_view answer{io.out.data() + from, end - from};
    require(answer.size() >= 2 && answer[1] == '\t', "an answer starts with its status and TAB");
    require(answer[0] == '0' || answer[0] == '1' || answer == "2\t", "status 0 or 1 with a line, or 2 alone");
    malformed += answer[0] == '2' ? 1U : 0U;
    ++answers;
    from = end + 1;
  }
  require(answers == lines, "one answer per input line");
  require(malformed == io.reports, "one message per malformed line");
  require(status == (malformed > 0 ? vintrel::batch::STATUS_MALFORMED : vintrel::batch::STATUS_ALL_ANSWERED),
          "the status tells whether a line was malformed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  check_round_trip(data, size);
  check_stream(data, size);
  return 0;
}
