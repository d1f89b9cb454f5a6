#pragma once
// The caller's floating-point state where the project knows no register of its own: the
// C library's environment, as <cfenv> saves and sets it. FE_DFL_ENV is the state a program
// starts in (round to nearest, exceptions masked); whether it also clears a flush-to-zero
// mode is the C library's matter, which is why the known architectures have their own guard.
#include <cfenv>

namespace vintrel::library {

struct SavedFloatingPoint {
  std::fenv_t environment;
};

inline SavedFloatingPoint enter_known_floating_point() noexcept
{
  SavedFloatingPoint saved{};
  std::fegetenv(&saved.environment);
  std::fesetenv(FE_DFL_ENV);
  return saved;
}

inline void restore_floating_point(const SavedFloatingPoint& saved) noexcept { std::fesetenv(&saved.environment); }

}  // namespace vintrel::library
