/*
 * Turns vintrel-batch's command line into one of three outcomes: the help or version text on
 * standard output, a usage error on standard error, or a run of run_stream over standard input.
 * PlatformIo::prepare runs first, so every later write, help text included, sees a vanished reader
 * as a failed write.
 */
#include "batch/program.hpp"

#include <string_view>

#include "batch/io.hpp"
#include "batch/record.hpp"
#include "batch/stream.hpp"

namespace vintrel::batch {
namespace {

// The limit is spelled out as a literal; the static_assert below keeps it equal to
// RECORD_BYTES_MAX.
constexpr std::string_view HELP =
    "Usage: vintrel-batch < RECORDS\n"
    "Evaluates each line of standard input as vintrel would evaluate it as its arguments,\n"
    "and writes one line for each, in the same order.\n"
    "\n"
    "Input: one record per line (LF, or CR LF). Fields are separated by TAB: the function\n"
    "name, then its arguments. In a field, \\t \\n \\r and \\\\ stand for TAB, LF, CR and\n"
    "backslash. A line may hold up to 1048576 bytes.\n"
    "Output: the status vintrel would exit with (0 or 1), TAB, the line vintrel would\n"
    "print with the same escapes, LF. A malformed line gets '2', TAB, LF and a message\n"
    "on standard error.\n"
    "\n"
    "Exit status: 0 when every line was answered, 2 when some line was malformed or the\n"
    "input could not be read, 1 when the output could not be written.\n"
    "\n"
    "  printf 'gt\\t10\\t9.5\\tbigger\\tyes\\tno\\n+\\t7\\t5\\n' | vintrel-batch\n"
    "\n"
    "Options (alone): --help, --version. See vintrel-batch(1).\n";

constexpr std::string_view VERSION = "vintrel-batch " VINTREL_BATCH_VERSION "\n";

static_assert(RECORD_BYTES_MAX == 1048576, "the help text names the limit");

// The stream's buffers: static, so that the program allocates nothing; the pages of the
// input buffer that long lines never reach are never touched.
char input_buffer[input_buffer_bytes(RECORD_BYTES_MAX)];
char output_buffer[WRITE_BLOCK_BYTES];

// A null argument never matches, so it is not read.
bool is(const char* argument, std::string_view option) noexcept { return argument != nullptr && argument == option; }

}  // namespace

int run_program(int argc, const char* const* argv) noexcept
{
  PlatformIo::prepare();
  PlatformIo io;
  // Only exactly one argument is an option: with argc of 3, "--help --version" is a usage error.
  if (argc == 2 && (is(argv[1], "--help") || is(argv[1], "--version"))) {
    const std::string_view text = is(argv[1], "--help") ? HELP : VERSION;
    return io.write(text.data(), text.size()) ? STATUS_ALL_ANSWERED : STATUS_OUTPUT_FAILED;
  }
  if (argc > 1) {
    detail::Message message;
    // A null argument shows as ''; Message cuts a long argument at its 159-byte room.
    message.text(PROGRAM_NAME).text(": unexpected argument '").text(argv[1] != nullptr ? argv[1] : "")
        .text("'; it reads records from standard input (see --help)");
    io.report(message.line());
    return STATUS_MALFORMED;
  }
  // The input buffer is input_buffer_bytes(1048576) = 1048578 bytes: the longest line, one byte
  // more to detect an overlong line, and the NUL after it.
  const StreamBuffers buffers{input_buffer, RECORD_BYTES_MAX, READ_BLOCK_BYTES, output_buffer, sizeof output_buffer};
  return run_stream(io, buffers);
}

}  // namespace vintrel::batch
