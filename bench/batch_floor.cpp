// The floor of a filter of records: what any program that answers vintrel-batch's records
// must do without evaluating them. It reads standard input in blocks of 64 KiB, finds each
// record's end (LF) and its fields (TAB) and the escapes in them (backslash), and writes
// one answer line per record, gathered into blocks of 64 KiB: a status, a TAB and a line
// as long as a short answer. It checks nothing and unescapes nothing.
#include <unistd.h>

#include <cstring>

namespace {

constexpr std::size_t BLOCK = 65536;
constexpr std::size_t LINE_MAX = 1048576;  // the longest record vintrel-batch takes
constexpr char ANSWER[] = "0\tresult=12&copyright=Brellwin\n";
constexpr std::size_t ANSWER_SIZE = sizeof ANSWER - 1;

char input[LINE_MAX + BLOCK];
char output[BLOCK];
std::size_t output_used = 0;
// The fields and escapes found, so that finding them cannot be left out.
volatile std::size_t marks_found = 0;

bool flush()
{
  for (std::size_t written = 0; written < output_used;) {
    const ssize_t done = ::write(1, output + written, output_used - written);
    if (done <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(done);
  }
  output_used = 0;
  return true;
}

bool answer(const char* record, std::size_t size)
{
  std::size_t marks = 0;
  for (std::size_t i = 0; i < size; ++i) {
    marks += record[i] == '\t' || record[i] == '\\';
  }
  marks_found = marks_found + marks;
  if (output_used + ANSWER_SIZE > sizeof output && !flush()) {
    return false;
  }
  std::memcpy(output + output_used, ANSWER, ANSWER_SIZE);
  output_used += ANSWER_SIZE;
  return true;
}

}  // namespace

int main()
{
  std::size_t held = 0;  // the bytes of a record not yet ended, at the start of input
  for (;;) {
    const ssize_t got = ::read(0, input + held, BLOCK);
    if (got < 0) {
      return 2;
    }
    if (got == 0) {
      break;
    }
    const std::size_t end = held + static_cast<std::size_t>(got);
    std::size_t start = 0;
    while (const void* found = std::memchr(input + start, '\n', end - start)) {
      const std::size_t newline = static_cast<std::size_t>(static_cast<const char*>(found) - input);
      if (!answer(input + start, newline - start)) {
        return 1;
      }
      start = newline + 1;
    }
    held = end - start;
    if (held > LINE_MAX) {
      return 2;
    }
    std::memmove(input, input + start, held);
  }
  if (held > 0 && !answer(input, held)) {
    return 1;
  }
  return flush() ? 0 : 1;
}
