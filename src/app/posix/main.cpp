// vintrel: evaluates one function of its arguments and prints one line. This entry starts
// through the C library; linux/start.cpp is the entry without it.
#include "app/evaluate.hpp"
#include "app/output.hpp"

int main(int argc, char** argv)
{
  const bool guarded = vintrel::prepare_output();
  const vintrel::Evaluation evaluation = vintrel::evaluate(argc, argv);
  return vintrel::exit_status(evaluation, guarded && vintrel::print_line(evaluation));
}
