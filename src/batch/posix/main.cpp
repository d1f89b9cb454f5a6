// vintrel-batch: many evaluations in one process, records on standard input.
#include "batch/program.hpp"

int main(int argc, char** argv) { return vintrel::batch::run_program(argc, argv); }
