#pragma once
// The name of a Midpoint, for the traces of the reader's tests.
#include "convert/truncated_double.hpp"

namespace vintrel::test_support {

inline const char* midpoint_name(Midpoint midpoint)
{
  switch (midpoint) {
    case Midpoint::BELOW:
      return "BELOW";
    case Midpoint::AT:
      return "AT";
    case Midpoint::ABOVE:
      return "ABOVE";
  }
  return "?";
}

}  // namespace vintrel::test_support
