// The library against the executable: for every argument vector of the end-to-end test
// and of the evaluation fuzz target's seed corpus, the C API must give exactly the bytes
// that the built executable prints and the status it exits with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/evaluate_input.hpp"
#include "support/end_to_end_cases.hpp"
#include "support/run_vintrel.hpp"
#include "vintrel/vintrel.h"

namespace {

using vintrel::test_support::describe;
using vintrel::test_support::RunResult;
using vintrel::test_support::run_vintrel;

struct Evaluated {
  std::string line;
  int status;
};

// The arguments after the program's name through the C API: measured, then written.
Evaluated through_library(const std::vector<std::string>& arguments)
{
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const auto argc = static_cast<int>(argv.size());
  Evaluated evaluated{std::string(vintrel_evaluate(argc, argv.data(), nullptr, 0, nullptr), '\0'), -1};
  const std::size_t length =
      vintrel_evaluate(argc, argv.data(), evaluated.line.data(), evaluated.line.size(), &evaluated.status);
  EXPECT_EQ(length, evaluated.line.size());
  return evaluated;
}

void expect_agreement(const std::vector<std::string>& arguments)
{
  SCOPED_TRACE(describe(arguments));
  const RunResult run = run_vintrel(arguments);
  ASSERT_EQ(run.signal, 0);
  const Evaluated evaluated = through_library(arguments);
  EXPECT_TRUE(evaluated.line == run.out) << "library: " << evaluated.line.substr(0, 200)
                                         << "\nexecutable: " << run.out.substr(0, 200);
  EXPECT_EQ(evaluated.status, run.status);
}

TEST(LibraryAgainstExecutable, EndToEndVectors)
{
  for (const vintrel::test_support::EndToEndCase& c : vintrel::test_support::end_to_end_cases()) {
    expect_agreement(c.arguments);
  }
}

TEST(LibraryAgainstExecutable, EvaluationSeedCorpus)
{
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VINTREL_EVALUATE_CORPUS)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no seeds in " << VINTREL_EVALUATE_CORPUS;
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    std::ifstream stream(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments = vintrel::fuzz::evaluate_input_arguments(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    arguments.erase(arguments.begin());  // the program's name: run_vintrel supplies its own
    expect_agreement(arguments);
  }
}

}  // namespace
