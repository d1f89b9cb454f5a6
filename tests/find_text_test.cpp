// The linear substring search behind "contains", against the obvious quadratic search:
// random texts over small alphabets (where partial matches and periods abound), needles
// cut from the haystack, and texts built to defeat a search's shortcuts.
#include <cstddef>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "functions/find_text.hpp"

namespace {

using vintrel::find_text;

std::size_t naive_find(std::string_view haystack, std::string_view needle)
{
  if (needle.size() > haystack.size()) {
    return std::string_view::npos;
  }
  for (std::size_t j = 0; j + needle.size() <= haystack.size(); ++j) {
    if (haystack.compare(j, needle.size(), needle) == 0) {
      return j;
    }
  }
  return std::string_view::npos;
}

void expect_same(const std::string& haystack, const std::string& needle)
{
  ASSERT_EQ(find_text(haystack, needle), naive_find(haystack, needle))
      << "haystack \"" << haystack << "\", needle \"" << needle << "\"";
}

TEST(FindText, Examples)
{
  struct Case {
    std::string haystack;
    std::string needle;
    std::size_t expected;
  };
  const std::size_t none = std::string_view::npos;
  const Case cases[] = {
      {"", "", 0},
      {"abc", "", 0},
      {"", "a", none},
      {"ab", "abc", none},
      {"abc", "abc", 0},
      {"xabcabd", "abcabd", 1},
      {"xabcabcabc", "abcabd", none},
      {"abcabcabd", "abcabd", 3},
      {"aaaaaaaab", "aaab", 5},
      {"banana", "nan", 2},
      {"ABC", "abc", none},
      {std::string("a\0b", 3), std::string("\0b", 2), 1},
      {"\xff\x80\xff\x7f", "\xff\x7f", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.haystack + " / " + c.needle);
    EXPECT_EQ(find_text(c.haystack, c.needle), c.expected);
  }
}

// Random texts over alphabets of 1 to 4 letters (one of them a byte above 127, which
// signed-char comparisons would misorder), with needles both random and cut from the
// haystack, so that found and not-found both occur often.
TEST(FindText, AgreesWithTheNaiveSearchOnRandomTexts)
{
  std::mt19937 random(20261212);
  const std::string letters = "ab\xe9z";
  for (int round = 0; round < 40000; ++round) {
    const std::size_t alphabet = 1 + random() % letters.size();
    auto text = [&](std::size_t length) {
      std::string t(length, 'a');
      for (char& c : t) {
        c = letters[random() % alphabet];
      }
      return t;
    };
    const std::string haystack = text(random() % 40);
    std::string needle;
    if (round % 2 == 0 && !haystack.empty()) {
      const std::size_t from = random() % haystack.size();
      needle = haystack.substr(from, random() % (haystack.size() - from + 1));
      if (!needle.empty() && random() % 3 == 0) {
        needle[random() % needle.size()] = letters[random() % alphabet];
      }
    }
    else {
      needle = text(random() % 12);
    }
    expect_same(haystack, needle);
  }
}

// Periodic and nearly periodic texts, where a search that shifts too far misses a match
// and one that forgets what it matched goes quadratic.
TEST(FindText, AgreesWithTheNaiveSearchOnAdversarialTexts)
{
  for (std::size_t n = 1; n <= 24; ++n) {
    for (std::size_t m = 1; m <= n + 1; ++m) {
      const std::string runs(n, 'a');
      expect_same(runs, std::string(m, 'a'));
      expect_same(runs + "b", std::string(m - 1, 'a') + "b");
      expect_same(runs, std::string(m - 1, 'a') + "b");
      expect_same(std::string(n, 'a') + "b" + std::string(n, 'a'), std::string(m, 'a') + "b" + std::string(m, 'a'));
      std::string abab;
      for (std::size_t i = 0; i < n; ++i) {
        abab += i % 2 == 0 ? "ab" : "abb";
      }
      expect_same(abab, abab.substr(0, m));
      expect_same(abab, abab.substr(abab.size() - m));
      expect_same(abab, "b" + abab.substr(0, m));
      std::string fibonacci_a = "a";
      std::string fibonacci_b = "ab";
      while (fibonacci_b.size() < n * 4) {
        fibonacci_a = fibonacci_b + fibonacci_a;
        std::swap(fibonacci_a, fibonacci_b);
      }
      expect_same(fibonacci_b, fibonacci_b.substr(n, m));
      expect_same(fibonacci_b, fibonacci_b.substr(n, m) + "c");
    }
  }
}

}  // namespace
