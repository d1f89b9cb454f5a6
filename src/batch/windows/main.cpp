// vintrel-batch on Windows: the command line is split by the program's own rules, as for
// vintrel.exe, so that --help and --version are seen the same way everywhere.
#include <windows.h>

#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "batch/program.hpp"

int main()
{
  const char* const command_line = GetCommandLineA();
  const std::vector<std::string> words = vintrel::split_command_line(command_line != nullptr ? command_line : "");
  std::vector<const char*> arguments{"vintrel-batch"};
  for (const std::string& word : words) {
    arguments.push_back(word.c_str());
  }
  return vintrel::batch::run_program(static_cast<int>(arguments.size()), arguments.data());
}
