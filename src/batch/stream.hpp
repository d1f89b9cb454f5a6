#pragma once

// The loop of vintrel-batch: reads lines from the input, answers each with one output
// line in the same order, and tells by its status how the run went.
//
// Io provides
//   long read(char* buffer, std::size_t capacity)
//       the bytes read (at most capacity), 0 at the end of the input, negative on failure;
//   bool input_ready()
//       whether a read would return at once (data, the end, or an error);
//   bool write(const char* data, std::size_t size)
//       writes all of the bytes, or returns false when the output failed for good;
//   void report(std::string_view message)
//       writes one message line (it ends in LF) to standard error.
//
// Memory is fixed by the caller's buffers whatever the input's size: the input buffer
// holds at most one line and one read block, the output buffer one write block.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/evaluate.hpp"
#include "app/evaluate_views.hpp"
#include "app/result_line.hpp"
#include "batch/escape.hpp"
#include "batch/record.hpp"

namespace vintrel::batch {

// Exit statuses of a run.
inline constexpr int STATUS_ALL_ANSWERED = 0;  // every line was a record and every answer was written
inline constexpr int STATUS_OUTPUT_FAILED = 1;  // the output could not be written: stopped there
inline constexpr int STATUS_MALFORMED = 2;      // some line was malformed, or the input could not be read

// The program's name at the start of every message.
inline constexpr std::string_view PROGRAM_NAME = "vintrel-batch";

inline constexpr std::size_t READ_BLOCK_BYTES = std::size_t{64} << 10U;
inline constexpr std::size_t WRITE_BLOCK_BYTES = std::size_t{64} << 10U;

// The size of an input buffer for lines of up to record_max bytes: the line with one more
// byte (to see that a line is too long, or to hold its LF) and the NUL after it.
constexpr std::size_t input_buffer_bytes(std::size_t record_max) noexcept { return record_max + 2; }

// Where the stream works; the buffers belong to the caller.
struct StreamBuffers {
  char* input;                 // input_buffer_bytes(record_max) bytes
  std::size_t record_max;      // longest line, without its LF, that is still a record
  std::size_t read_block;      // most bytes asked for in one read
  char* output;                // output_capacity bytes
  std::size_t output_capacity;  // at least OUTPUT_CAPACITY_MIN
};

inline constexpr std::size_t OUTPUT_CAPACITY_MIN = 16;

namespace detail {

// The output block: bytes gather here and go out when it is full or flushed.
template <typename Io>
class OutputBlock {
 public:
  OutputBlock(Io& io, char* data, std::size_t capacity) noexcept : io_(io), data_(data), capacity_(capacity) {}

  [[nodiscard]] bool pending() const noexcept { return used_ > 0; }

  [[nodiscard]] bool flush() noexcept
  {
    const std::size_t size = used_;
    used_ = 0;
    return size == 0 || io_.write(data_, size);
  }

  // Appends bytes that need no escaping: a handful at most.
  [[nodiscard]] bool put(std::string_view bytes) noexcept
  {
    if (capacity_ - used_ < bytes.size() && !flush()) {
      return false;
    }
    std::memcpy(data_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return true;
  }

  // Appends text escaped, in as many pieces as the block needs.
  [[nodiscard]] bool put_escaped(std::string_view text) noexcept
  {
    while (!text.empty()) {
      std::size_t room = (capacity_ - used_) / ESCAPED_BYTES_MAX;
      if (room == 0) {
        if (!flush()) {
          return false;
        }
        room = capacity_ / ESCAPED_BYTES_MAX;
      }
      const std::size_t take = text.size() < room ? text.size() : room;
      used_ += escape_into(text.substr(0, take), data_ + used_);
      text.remove_prefix(take);
    }
    return true;
  }

  // Appends one answer: status, TAB, the pieces escaped, LF. When the answer fits the
  // block even with every byte escaped, it is written in one go (flushing first if the
  // rest of the block is too small), otherwise piece by piece.
  [[nodiscard]] bool put_answer(char status, const std::string_view* pieces, std::size_t count) noexcept
  {
    std::size_t bound = 3;
    for (std::size_t i = 0; i < count; ++i) {
      bound += ESCAPED_BYTES_MAX * pieces[i].size();
    }
    if (bound > capacity_) {
      const char head[2] = {status, '\t'};
      if (!put({head, 2})) {
        return false;
      }
      for (std::size_t i = 0; i < count; ++i) {
        if (!put_escaped(pieces[i])) {
          return false;
        }
      }
      return put("\n");
    }
    if (capacity_ - used_ < bound && !flush()) {
      return false;
    }
    char* write = data_ + used_;
    *write++ = status;
    *write++ = '\t';
    for (std::size_t i = 0; i < count; ++i) {
      write += escape_into(pieces[i], write);
    }
    *write++ = '\n';
    used_ = static_cast<std::size_t>(write - data_);
    return true;
  }

 private:
  Io& io_;
  char* data_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

// A message line for standard error, built on the stack.
class Message {
 public:
  Message& text(std::string_view bytes) noexcept
  {
    const std::size_t take = bytes.size() < ROOM - used_ ? bytes.size() : ROOM - used_;
    std::memcpy(data_ + used_, bytes.data(), take);
    used_ += take;
    return *this;
  }

  Message& number(std::uint64_t value) noexcept
  {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    char reversed[20];
    for (std::size_t i = 0; i < count; ++i) {
      reversed[i] = digits[count - 1 - i];
    }
    return text({reversed, count});
  }

  Message& hex_byte(unsigned char byte) noexcept
  {
    constexpr std::string_view DIGITS = "0123456789abcdef";
    const char pair[2] = {DIGITS[byte >> 4U], DIGITS[byte & 0xFU]};
    return text("0x").text({pair, 2});
  }

  std::string_view line() noexcept
  {
    data_[used_] = '\n';
    return {data_, used_ + 1};
  }

 private:
  static constexpr std::size_t ROOM = 159;
  char data_[ROOM + 1];
  std::size_t used_ = 0;
};

// "vintrel-batch: line N[, byte B]: what is wrong"
inline Message describe_malformed(std::uint64_t line_number, const Record& record, std::size_t record_max) noexcept
{
  Message message;
  message.text(PROGRAM_NAME).text(": line ").number(line_number);
  if (record.problem != Malformed::TOO_LONG) {
    message.text(", byte ").number(record.offset + 1);
  }
  message.text(": ").text(describe(record.problem));
  if (record.problem == Malformed::UNKNOWN_ESCAPE) {
    if (record.byte > 0x20 && record.byte < 0x7F) {
      const char shown[2] = {'\\', static_cast<char>(record.byte)};
      message.text(" ").text({shown, 2});
    }
    else {
      message.text(": a backslash before byte ").hex_byte(record.byte);
    }
  }
  else if (record.problem == Malformed::TOO_LONG) {
    message.text(" (more than ").number(record_max).text(" bytes)");
  }
  return message;
}

}  // namespace detail

// Answers one line (without its line break; line[size] is writable) into out: "S\tLINE\n" with
// the evaluation's status and escaped line, or "2\t\n" for a malformed line, whose message
// goes to io. Returns false when the output failed.
template <typename Io>
bool answer_line(Io& io, detail::OutputBlock<Io>& out, char* line, std::size_t size, std::uint64_t line_number,
                 std::size_t record_max, bool& malformed) noexcept
{
  const Record record = decode_record(line, size);
  if (record.problem != Malformed::NONE) {
    malformed = true;
    io.report(detail::describe_malformed(line_number, record, record_max).line());
    return out.put("2\t\n");
  }
  // The fields are handed over with the sizes the decoding found; argument 0, the
  // program's name, is never read.
  const Evaluation evaluation = evaluate_views(record.kept + 1, [&record](int position) {
    return std::string_view{record.fields[position - 1], record.sizes[position - 1]};
  });
  char digits[INT32_TEXT_MAX];
  std::string_view pieces[LINE_PIECES_MAX];
  const std::size_t count = line_pieces(evaluation, digits, pieces);
  return out.put_answer(static_cast<char>('0' + evaluation.status), pieces, count);
}

// Reads the input to its end and answers every line. Returns STATUS_ALL_ANSWERED,
// STATUS_MALFORMED, or STATUS_OUTPUT_FAILED as soon as a write fails (nothing more is
// read or written then).
template <typename Io>
int run_stream(Io& io, const StreamBuffers& buffers) noexcept
{
  detail::OutputBlock<Io> out(io, buffers.output, buffers.output_capacity);
  char* const input = buffers.input;
  const std::size_t record_max = buffers.record_max;
  const std::size_t held_max = record_max + 1;  // input bytes held at once

  // input[start, size) is read but not yet answered; input[start, scanned) holds no LF.
  std::size_t start = 0;
  std::size_t scanned = 0;
  std::size_t size = 0;
  std::uint64_t line_number = 0;
  bool malformed = false;
  bool skipping = false;  // within an overlong line that has had its answer already
  bool at_end = false;
  bool read_failed = false;

  for (;;) {
    while (const void* found = std::memchr(input + scanned, '\n', size - scanned)) {
      const auto lf = static_cast<std::size_t>(static_cast<const char*>(found) - input);
      // A CR right before the LF belongs to the line break; a CR anywhere else, the end
      // of a last line without LF included, is a byte of the record.
      const std::size_t line_end = lf > start && input[lf - 1] == '\r' ? lf - 1 : lf;
      if (skipping) {
        skipping = false;
      }
      else if (!answer_line(io, out, input + start, line_end - start, ++line_number, record_max, malformed)) {
        return STATUS_OUTPUT_FAILED;
      }
      start = lf + 1;
      scanned = start;
    }
    scanned = size;

    if (!skipping && size - start > record_max) {
      // Too long to be a record: answered now, its remaining bytes passed over up to its LF.
      malformed = true;
      Record record{};
      record.problem = Malformed::TOO_LONG;
      io.report(detail::describe_malformed(++line_number, record, record_max).line());
      if (!out.put("2\t\n")) {
        return STATUS_OUTPUT_FAILED;
      }
      skipping = true;
    }
    if (skipping) {
      start = scanned = size = 0;
    }

    if (at_end) {
      // A last line without LF is a record too, unless the input broke off inside it.
      if (!read_failed && start < size && !answer_line(io, out, input + start, size - start, ++line_number, record_max, malformed)) {
        return STATUS_OUTPUT_FAILED;
      }
      break;
    }

    if (start > 0) {
      std::memmove(input, input + start, size - start);
      size -= start;
      scanned -= start;
      start = 0;
    }
    // An interactive host waits for its answers before it writes more: flush what is
    // gathered before a read that would wait.
    if (out.pending() && !io.input_ready() && !out.flush()) {
      return STATUS_OUTPUT_FAILED;
    }
    const std::size_t room = held_max - size;
    const long got = io.read(input + size, room < buffers.read_block ? room : buffers.read_block);
    if (got < 0) {
      malformed = true;
      read_failed = true;
      detail::Message message;
      message.text(PROGRAM_NAME).text(": the input could not be read after line ").number(line_number);
      io.report(message.line());
      at_end = true;
    }
    else if (got == 0) {
      at_end = true;
    }
    else {
      size += static_cast<std::size_t>(got);
    }
  }
  return out.flush() ? (malformed ? STATUS_MALFORMED : STATUS_ALL_ANSWERED) : STATUS_OUTPUT_FAILED;
}

}  // namespace vintrel::batch
