// A C++ program that uses an installed libvintrel through find_package(vintrel 1 CONFIG):
// checks the exact line and status of a few vectors, sizing the buffer with a first call.
#include <vintrel/vintrel.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Example {
  std::vector<const char*> argv;
  std::string line;
  int status;
};

std::string evaluate(const std::vector<const char*>& argv, int& status)
{
  const int argc = static_cast<int>(argv.size());
  // Called with no buffer and size 0, vintrel_evaluate gives the line's length, and the string is
  // made exactly that long.
  std::string line(vintrel_evaluate(argc, argv.data(), nullptr, 0, nullptr), '\0');
  // The second call fills that string and sets status, so a line of any length fits without a
  // fixed buffer.
  vintrel_evaluate(argc, argv.data(), line.data(), line.size(), &status);
  return line;
}

}  // namespace

int main()
{
  // A 100000-character value makes a line far longer than any fixed buffer, which checks the
  // measuring call.
  const std::string long_text(100000, 'z');
  const std::vector<Example> examples = {
      {{"gt", "10", "9.5", "bigger", "yes", "no"}, "bigger=yes&copyright=Brellwin", 1},
      {{"equals", "Yes", "yes"}, "result=true&copyright=Brellwin", 1},
      {{"*", "65536", "65536", "p"}, "p=0&copyright=Brellwin", 0},
      {{"rounddown", "3000000000"}, "result=-1294967296&copyright=Brellwin", 0},
      {{"assign", long_text.c_str(), "v"}, "v=" + long_text + "&copyright=Brellwin", 0},
  };
  int failed = 0;
  for (const Example& example : examples) {
    // Starting at -1, neither expected status (0 or 1), means a call that never sets status fails
    // the check.
    int status = -1;
    const std::string line = evaluate(example.argv, status);
    if (line != example.line || status != example.status) {
      // %.200s keeps the 100000-character line from flooding the output.
      std::printf("cmake consumer: %s gave [%d] %.200s\n", example.argv[0], status, line.c_str());
      failed = 1;
    }
  }
  if (failed == 0) {
    std::printf("cmake consumer: %zu vectors agree (library %s, header %s)\n", examples.size(),
                vintrel_version_string(), VINTREL_VERSION_STRING);
  }
  return failed;
}
