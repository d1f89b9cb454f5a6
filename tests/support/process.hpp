#pragma once

// What the two runners (vintrel and vintrel-batch) share about starting a program and
// reading how it ended.

#include <sys/wait.h>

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

}  // namespace vintrel::test_support
