// Writes argument vectors with the line and status that libvintrel gives for each, as
// JSON, for the tests of every host face in bindings/ (the JavaScript package through its
// WebAssembly module, the Python package, and by tests/vectors.py the SQL extensions),
// each of which must give the same bytes:
//
//   face_vectors <evaluation seed corpus folder> [<generated count> [<seed>]] > vectors.json
//
// {"cases": [{"group": ..., "arguments": [hex, ...], "line": hex, "status": 0 or 1,
//             "holds": true (only where the vector's comparison must hold)}, ...]}
//
// Every text is written as the hex of its bytes, since arguments and lines need not be
// UTF-8. The groups:
//   end_to_end   the end-to-end table, with the table's own line and status (the
//                executable's, as the end-to-end test checks); the tool stops if
//                libvintrel disagrees with the table
//   seed_corpus  the evaluation fuzz target's seeds
//   hand_over    the inputs that the 128-bit product hands over to the exact conversion,
//                compared with their value and both neighbours
//   subnormal_halfway  subnormals, the ends of the range and exact halfway points,
//                compared in the same way with their nearest double (the C library's
//                strtod) and its neighbours; the reader's own range rules and its
//                19 significant digits may decide otherwise, so these are not marked
//                as holding
//   generated    <count> vectors (default 4000) from a fixed seed: every function name in
//                mixed case and unknown ones, number texts of every shape, bytes that
//                are not UTF-8, 0 to 8 arguments
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fuzz/evaluate_input.hpp"
#include "hand_over_cases.hpp"
#include "support/end_to_end_cases.hpp"
#include "vintrel/vintrel.h"

namespace {

using Arguments = std::vector<std::string>;

struct Evaluated {
  std::string line;
  int status;
};

Evaluated through_library(const Arguments& arguments)
{
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  const auto argc = static_cast<int>(argv.size());
  Evaluated evaluated{std::string(vintrel_evaluate(argc, argv.data(), nullptr, 0, nullptr), '\0'), -1};
  vintrel_evaluate(argc, argv.data(), evaluated.line.data(), evaluated.line.size(), &evaluated.status);
  return evaluated;
}

std::string hex(const std::string& bytes)
{
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += DIGITS[byte >> 4];
    out += DIGITS[byte & 15U];
  }
  return out;
}

class Writer {
 public:
  Writer() { std::fputs("{\"cases\": [", stdout); }
  ~Writer() { std::fputs("\n]}\n", stdout); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void add(const char* group, const Arguments& arguments, const Evaluated& evaluated, bool holds = false)
  {
    std::string entry = first_ ? "\n" : ",\n";
    first_ = false;
    entry += "{\"group\": \"" + std::string(group) + "\", \"arguments\": [";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      entry += (i == 0 ? "\"" : ", \"") + hex(arguments[i]) + "\"";
    }
    entry += "], \"line\": \"" + hex(evaluated.line) + "\", \"status\": " + std::to_string(evaluated.status);
    if (holds) {
      entry += ", \"holds\": true";
    }
    entry += "}";
    std::fwrite(entry.data(), 1, entry.size(), stdout);
  }

  void add(const char* group, const Arguments& arguments, bool holds = false)
  {
    add(group, arguments, through_library(arguments), holds);
  }

 private:
  bool first_ = true;
};

// The shortest text that reads back as value: 17 significant digits always do.
std::string text_of(double value)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Comparisons that all hold exactly when text reads as value: equal to value's own text,
// above the next double down and below the next double up.
void add_exactness(Writer& writer, const char* group, const std::string& text, double value, bool holds)
{
  const std::string same = text_of(value);
  writer.add(group, {"ge", text, same}, holds);
  writer.add(group, {"le", text, same}, holds);
  writer.add(group, {"gt", text, text_of(std::nextafter(value, -INFINITY))}, holds);
  writer.add(group, {"lt", text, text_of(std::nextafter(value, INFINITY))}, holds);
  for (const char* rounding : {"round", "roundup", "rounddown"}) {
    writer.add(group, {rounding, text});
  }
}

// Texts at the edges of the doubles: subnormals, the normal range's bounds, and exact
// halfway points between two doubles (ties go to the even one) with their near sides.
constexpr const char* EDGE_TEXTS[] = {
    "4.9406564584124654e-324",   // the smallest subnormal
    "2.4703282292062328e-324",   // just above half of it: rounds up to it
    "2.4703282292062327e-324",   // just below half of it: rounds to 0
    "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324",  // exactly half: the tie goes to 0
    "1e-320",
    "2.2250738585072009e-308",  // the largest subnormal
    "2.2250738585072011e-308",
    "2.2250738585072014e-308",  // the smallest normal
    "9007199254740993",         // 2^53 + 1: a tie, to 2^53
    "9007199254740995",         // 2^53 + 3: a tie, to 2^53 + 4
    "1.00000000000000011102230246251565404236316680908203125",   // 1 + 2^-53, a tie: to 1
    "1.000000000000000111022302462515654042363166809082031251",  // just above it: up
    "0.30000000000000004",
    "0.49999999999999994",
    "123456789012345678901234567890e-10",
    "1.7976931348623157e308",  // the largest double
    "1.7976931348623158e308",  // rounds down to it
    "-2.2250738585072011e-308",
};

// Random vectors from a fixed seed. The generator is std::mt19937_64, whose sequence the
// standard fixes; values are drawn from it by modulo, so that every library gives the
// same vectors.
class Generator {
 public:
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  Arguments vector()
  {
    const std::size_t count = below(9);
    Arguments arguments;
    for (std::size_t i = 0; i < count; ++i) {
      arguments.push_back(i == 0 ? function_name() : i <= 2 ? operand() : free_text());
    }
    return arguments;
  }

 private:
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(random_() % bound); }
  bool one_in(std::size_t n) { return below(n) == 0; }

  template <std::size_t N>
  const char* pick(const char* const (&list)[N])
  {
    return list[below(N)];
  }

  std::string function_name()
  {
    static constexpr const char* NAMES[] = {"=",   "==",      "equals",     "is",       "gt",       "ge",
                                            "lt",  "le",      "contains",   "startswith", "+",      "-",
                                            "*",   "/",       "%",          "round",    "roundup",  "rounddown",
                                            "++",  "--",      "assign",     "frobnicate", "",       "GT ",
                                            "equal", "roundupp", "\xc3\xa9quals"};
    std::string name = pick(NAMES);
    for (char& c : name) {
      if (c >= 'a' && c <= 'z' && one_in(3)) {
        c = static_cast<char>(c - 'a' + 'A');
      }
    }
    return name;
  }

  std::string digits(std::size_t count)
  {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      out += static_cast<char>('0' + below(10));
    }
    return out;
  }

  // A decimal text: optional white space and sign, digits with an optional point, an
  // optional exponent; sometimes very long or with trailing text.
  std::string number()
  {
    static constexpr const char* SIGNS[] = {"", "", "", "-", "+", " ", "\t-", "- "};
    std::string text = pick(SIGNS);
    const std::size_t whole = one_in(20) ? 300 + below(100) : below(22);
    text += digits(whole);
    if (one_in(2)) {
      text += '.';
      text += digits(one_in(10) ? 50 + below(300) : below(20));
    }
    if (one_in(3)) {
      static constexpr const char* MARKS[] = {"e", "E", "e+", "e-", "E-"};
      text += pick(MARKS);
      text += one_in(10) ? digits(1 + below(12)) : std::to_string(below(400));
    }
    if (one_in(15)) {
      text += pick(SIGNS);
      text += "x";
    }
    return text;
  }

  std::string operand()
  {
    static constexpr const char* SPECIAL[] = {
        "0",           "-0",          "2147483647",  "2147483648",  "-2147483648", "-2147483649", "4294967296",
        "NaN",         "-nan",        "inf",         "-Infinity",   "infinity",    "0x1p3",       "0x10",
        "1e308",       "1e309",       "-1e309",      "4.9e-324",    "2e-324",      "1.5",         "2.5",
        "-2.5",        "0.5",         "-0.5",        "1e-400",      ".5",          "5.",          "e5",
        ".",           "",            " ",           "+",           "-",           "1,5",         "\xef\xbb\xbf\x31"};
    switch (below(6)) {
      case 0:
        return pick(SPECIAL);
      case 1:
        return std::to_string(static_cast<std::int64_t>(random_() % 10000000000ULL) - 5000000000LL);
      case 2:
        return bytes();
      default:
        return number();
    }
  }

  // Any bytes but NUL, often not UTF-8.
  std::string bytes()
  {
    std::string out;
    const std::size_t count = below(12);
    for (std::size_t i = 0; i < count; ++i) {
      out += static_cast<char>(1 + below(255));
    }
    return out;
  }

  std::string free_text()
  {
    static constexpr const char* TEXTS[] = {"r",     "bigger", "yes",   "no",   "",      "a&b=c",
                                            "\xc3\xa9t\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "x y"};
    return one_in(4) ? bytes() : pick(TEXTS);
  }

  std::mt19937_64 random_;
};

void add_seed_corpus(Writer& writer, const char* folder)
{
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    std::string bytes;
    if (std::FILE* stream = std::fopen(file.c_str(), "rb")) {
      char block[4096];
      std::size_t got = 0;
      while ((got = std::fread(block, 1, sizeof block, stream)) > 0) {
        bytes.append(block, got);
      }
      std::fclose(stream);
    }
    Arguments arguments =
        vintrel::fuzz::evaluate_input_arguments(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    arguments.erase(arguments.begin());  // the program's name
    writer.add("seed_corpus", arguments);
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argc > 4) {
    std::fputs("usage: face_vectors <evaluation seed corpus folder> [<generated count> [<seed>]]\n", stderr);
    return 2;
  }
  const unsigned long count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4000;
  const unsigned long long seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 17;

  Writer writer;

  for (const vintrel::test_support::EndToEndCase& c : vintrel::test_support::end_to_end_cases()) {
    const Evaluated evaluated = through_library(c.arguments);
    if (evaluated.line != c.out || evaluated.status != c.status) {
      std::fprintf(stderr, "face_vectors: libvintrel disagrees with the end-to-end table on %s\n",
                   vintrel::test_support::describe(c.arguments).c_str());
      return 1;
    }
    writer.add("end_to_end", c.arguments, {c.out, c.status});
  }

  add_seed_corpus(writer, argv[1]);

  for (const auto& cases : {std::vector<vintrel::test::LowWordAllOnes>(std::begin(vintrel::test::HANDED_OVER),
                                                                       std::end(vintrel::test::HANDED_OVER)),
                            std::vector<vintrel::test::LowWordAllOnes>(std::begin(vintrel::test::ANSWERED),
                                                                       std::end(vintrel::test::ANSWERED))}) {
    for (const vintrel::test::LowWordAllOnes& c : cases) {
      add_exactness(writer, "hand_over", std::to_string(c.mantissa) + "e" + std::to_string(c.power), c.value, true);
    }
  }

  for (const char* text : EDGE_TEXTS) {
    add_exactness(writer, "subnormal_halfway", text, std::strtod(text, nullptr), false);
  }
  for (const char* text : {"0.3", "2.5", "-2.5", "0.5", "1e-400", "1.7976931348623159e308"}) {
    for (const char* function : {"round", "roundup", "rounddown", "lt", "gt", "le", "ge"}) {
      writer.add("subnormal_halfway", {function, text, text});
    }
  }

  Generator generator(seed);
  for (unsigned long i = 0; i < count; ++i) {
    writer.add("generated", generator.vector());
  }
  return 0;
}
