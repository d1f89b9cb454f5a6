#pragma once

// One line of vintrel-batch's input as an argument vector. Fields are separated by TAB;
// the first is the function name, the rest the arguments after it. Inside a field \t, \n,
// \r and \\ stand for TAB, LF, CR and backslash; any other escape, a backslash at the end
// of the line and a NUL byte make the line malformed. A raw CR is a byte of its field:
// the stream takes off the line break (LF, or the CR LF pair) before a line comes here.

#include <cstddef>
#include <cstdint>

#include "app/evaluate.hpp"

namespace vintrel::batch {

// What is wrong with a line that is not a record.
enum class Malformed : std::uint8_t {
  NONE,
  UNKNOWN_ESCAPE,      // a backslash followed by a byte other than t, n, r or backslash
  TRAILING_BACKSLASH,  // a backslash with nothing after it on the line
  NUL_BYTE,            // a NUL byte, which no argument can hold
  TOO_LONG,            // a line longer than RECORD_BYTES_MAX (found by the stream, not here)
};

// The longest line a record may be, not counting its LF: 1 MiB.
inline constexpr std::size_t RECORD_BYTES_MAX = std::size_t{1} << 20U;

// Fields past this many are checked but never read: the evaluation reads no argument
// after LAST_ARGUMENT_READ.
inline constexpr int FIELDS_KEPT = LAST_ARGUMENT_READ;

struct Record {
  // The first kept fields, each ending in NUL, and their sizes in bytes without the NUL;
  // past kept, null and 0. Set by decode_record alone, so that a record is not cleared
  // twice (a call per line).
  const char* fields[FIELDS_KEPT];
  std::size_t sizes[FIELDS_KEPT];
  int kept = 0;                          // how many of fields are set
  Malformed problem = Malformed::NONE;
  std::size_t offset = 0;  // where the problem lies: a byte offset into the line
  unsigned char byte = 0;  // for UNKNOWN_ESCAPE, the byte after the backslash
};

// Decodes the line of size bytes at line (without its line break) in place: the escapes are
// replaced by the bytes they stand for and each field is ended by a NUL byte, which
// takes the place of its separator. line[size] must be writable (it receives the last
// field's NUL). On a malformed line, problem says why and the fields are not usable.
Record decode_record(char* line, std::size_t size) noexcept;

// What a malformed line's message says after its line number, e.g. "unknown escape".
const char* describe(Malformed problem) noexcept;

}  // namespace vintrel::batch
