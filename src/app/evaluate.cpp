/*
 * Evaluates a C argument vector by handing evaluate_views a view of each argument as it is asked
 * for.
 */
#include "app/evaluate.hpp"

#include <string_view>

#include "app/evaluate_views.hpp"

namespace vintrel {

Evaluation evaluate(int argc, const char* const* argv) noexcept
{
  // Each argument is measured only when asked for, so arguments that are never read are never
  // measured.
  return evaluate_views(argc, [argv](int position) { return std::string_view{argv[position]}; });
}

}  // namespace vintrel
