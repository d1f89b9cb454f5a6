#pragma once

// What the two runners (vintrel and vintrel-batch) share about starting a program and
// reading how it ended.

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include <string>
#include <vector>

#include "support/emulator.hpp"

namespace vintrel::test_support {

// The argument vector that starts executable with arguments: first the wrapper's words (a
// tracer, or none), then the emulator's (a cross build), then the executable's path. The
// pointers refer into the strings, which must outlive the vector.
inline std::vector<char*> command_words(const char* executable, const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& wrapper = {})
{
  std::vector<char*> argv;
  for (const std::string& word : wrapper) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  for (const char* const* word = EMULATOR; *word != nullptr; ++word) {
    argv.push_back(const_cast<char*>(*word));
  }
  argv.push_back(const_cast<char*>(executable));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  return argv;
}

// How a waited-for child ended: its exit status, or -1 and the signal that ended it.
struct Ending {
  int status = -1;
  int signal = 0;
};

inline Ending ending_of(int wait_status)
{
  Ending ending;
  if (WIFEXITED(wait_status)) {
    ending.status = WEXITSTATUS(wait_status);
  }
  else if (WIFSIGNALED(wait_status)) {
    ending.signal = WTERMSIG(wait_status);
  }
  return ending;
}

// One read of at most want bytes from fd, for a loop over poll(): the count read, or 0 when
// the read was interrupted or when the stream has ended or failed, in which case fd is
// closed and set to -1.
inline std::size_t read_some(int& fd, char* buffer, std::size_t want)
{
  const ssize_t got = ::read(fd, buffer, want);
  if (got < 0 && errno == EINTR) {
    return 0;
  }
  if (got <= 0) {
    ::close(fd);
    fd = -1;
    return 0;
  }
  return static_cast<std::size_t>(got);
}

}  // namespace vintrel::test_support
