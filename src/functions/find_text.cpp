#include "functions/find_text.hpp"

#include <algorithm>

namespace vintrel {
namespace {

// Two-Way string matching (Crochemore and Perrin, 1991).
//
// The needle x is cut at a critical position into x = u v (u = x[0..split], v the rest)
// such that the local period at the cut equals the period of the whole needle. An attempt
// at window j compares v left to right, then u right to left:
// - a mismatch in v at x[i] lets the window move by i - split, since no occurrence can
//   start in between (that is what the critical cut guarantees);
// - a mismatch in u, or a full match, lets it move by the period of x.
// When x is periodic (u is a suffix of its first period's prefix), a move by the period
// keeps the first length - period bytes of the window already matched; `memory` records
// that, so no byte of the haystack is compared more than twice over the whole search.
// Invariant: no occurrence starts before window j, and x[0..memory] matches the window.
//
// The critical cut is the later of the two maximal suffixes of x, one for the byte order
// and one for its reverse; the period used for the non-periodic case is a lower bound
// that is still a safe shift.

using Index = std::ptrdiff_t;

struct Suffix {
  Index start_minus_one;  // the maximal suffix starts at start_minus_one + 1
  Index period;           // period of that suffix
};

// Maximal suffix of x by the order of unsigned bytes, or by its reverse.
Suffix maximal_suffix(const unsigned char* x, Index length, bool reversed) noexcept
{
  Index best = -1;  // candidate suffix starts at best + 1
  Index j = 0;      // compared suffix starts at j + 1
  Index k = 1;      // offset within the comparison
  Index period = 1;
  while (j + k < length) {
    const unsigned char a = x[j + k];
    const unsigned char b = x[best + k];
    if (reversed ? a > b : a < b) {
      j += k;
      k = 1;
      period = j - best;
    }
    else if (a == b) {
      if (k != period) {
        ++k;
      }
      else {
        j += period;
        k = 1;
      }
    }
    else {
      best = j;
      j = best + 1;
      k = 1;
      period = 1;
    }
  }
  return {best, period};
}

}  // namespace

std::size_t find_text(std::string_view haystack, std::string_view needle) noexcept
{
  const auto* x = reinterpret_cast<const unsigned char*>(needle.data());
  const auto* y = reinterpret_cast<const unsigned char*>(haystack.data());
  const auto m = static_cast<Index>(needle.size());
  const auto n = static_cast<Index>(haystack.size());
  if (m == 0) {
    return 0;
  }
  if (m > n) {
    return std::string_view::npos;
  }

  const Suffix forward = maximal_suffix(x, m, false);
  const Suffix backward = maximal_suffix(x, m, true);
  const Suffix cut = forward.start_minus_one > backward.start_minus_one ? forward : backward;
  const Index split = cut.start_minus_one;  // u = x[0..split], v = x[split + 1..m)
  Index period = cut.period;

  // Is u a part of x's repetition with this period: x[0..split] == x[period..period+split]?
  bool periodic = split + 1 + period <= m;
  for (Index i = 0; periodic && i <= split; ++i) {
    periodic = x[i] == x[i + period];
  }

  if (periodic) {
    Index memory = -1;  // x[0..memory] is known to match the current window
    for (Index j = 0; j <= n - m;) {
      Index i = std::max(split, memory) + 1;
      while (i < m && x[i] == y[i + j]) {
        ++i;
      }
      if (i < m) {
        j += i - split;
        memory = -1;
        continue;
      }
      i = split;
      while (i > memory && x[i] == y[i + j]) {
        --i;
      }
      if (i <= memory) {
        return static_cast<std::size_t>(j);
      }
      j += period;
      memory = m - period - 1;
    }
    return std::string_view::npos;
  }

  period = std::max(split + 1, m - split - 1) + 1;
  for (Index j = 0; j <= n - m;) {
    Index i = split + 1;
    while (i < m && x[i] == y[i + j]) {
      ++i;
    }
    if (i < m) {
      j += i - split;
      continue;
    }
    i = split;
    while (i >= 0 && x[i] == y[i + j]) {
      --i;
    }
    if (i < 0) {
      return static_cast<std::size_t>(j);
    }
    j += period;
  }
  return std::string_view::npos;
}

}  // namespace vintrel
