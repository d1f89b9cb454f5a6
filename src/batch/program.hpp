#pragma once

namespace vintrel::batch {

// vintrel-batch as a whole: with no argument, answers the records of standard input;
// with --help or --version alone, prints that text; anything else is a usage error
// (status 2, a message on standard error). Returns the exit status.
int run_program(int argc, const char* const* argv) noexcept;

}  // namespace vintrel::batch
