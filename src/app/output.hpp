#pragma once

#include "app/evaluate.hpp"

namespace vintrel {

// Makes a write to a reader that has gone away (SIGPIPE), or past the file-size limit
// (SIGXFSZ), fail with an error instead of killing the process, so that the exit status
// still tells the outcome. False when the system refused every way to do so: the line
// must then not be written (a write could kill the run), and the run ends with status 1.
[[nodiscard]] bool prepare_output() noexcept;

// Writes the line of evaluation to standard output in one gathered write of its pieces
// where the system allows it, continuing after partial writes and interrupted calls.
// Nothing is buffered or allocated. Returns false when the output failed for good (closed,
// full, or its reader gone): the line was not delivered, and the run must not report
// success.
[[nodiscard]] bool print_line(const Evaluation& evaluation) noexcept;

// The exit status of a run: the evaluation's own, or STATUS_ERROR when its line could not
// be written.
constexpr int exit_status(const Evaluation& evaluation, bool written) noexcept
{
  return written ? evaluation.status : STATUS_ERROR;
}

}  // namespace vintrel
