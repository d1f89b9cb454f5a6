#pragma once
// Targets whose floating-point environment cannot be changed (WebAssembly: always round
// to nearest, no flushing, no traps, no flags a caller could read): there is nothing to
// save or set, and nothing here calls into a C library.

namespace vintrel::library {

struct SavedFloatingPoint {};

inline SavedFloatingPoint enter_known_floating_point() noexcept { return {}; }

inline void restore_floating_point(const SavedFloatingPoint&) noexcept {}

}  // namespace vintrel::library
