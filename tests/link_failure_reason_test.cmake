# The reason the configure gives when the executable without the C library does not
# link: the linker's own first lines, not the compiler driver's closing line. Outputs as
# g++ with gold, clang with -static-pie and g++ with the library's assertions print them.
#
#   cmake -P link_failure_reason_test.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/Freestanding.cmake")

# expect(<name> <output> <reason>)
function(expect name output wanted)
  vintrel_link_failure_reason(reason "${output}")
  if(NOT reason STREQUAL wanted)
    message(SEND_ERROR "${name}: the reason is\n  '${reason}'\nnot\n  '${wanted}'")
  else()
    message(STATUS "${name}: ${reason}")
  endif()
endfunction()

set(make_lines "gmake[2]: *** [CMakeFiles/vintrel_entry_probe.dir/build.make:306: vintrel_entry_probe] Error 1
gmake[1]: *** [CMakeFiles/Makefile2:83: CMakeFiles/vintrel_entry_probe.dir/all] Error 2
gmake: *** [Makefile:91: all] Error 2
")

expect(gold "[100%] Linking CXX executable vintrel_entry_probe
/usr/bin/ld.gold: noseparate-code: unknown -z option
/usr/bin/ld.gold: use the --help option for usage information
collect2: error: ld returned 1 exit status
${make_lines}" "/usr/bin/ld.gold: noseparate-code: unknown -z option")

expect(static_pie "/usr/bin/ld: CMakeFiles/vintrel_entry_probe.dir/decimal_to_double.cpp.o: relocation R_X86_64_32S against symbol `_ZN7vintrel13POWERS_OF_TENE' can not be used when making a PIE object; recompile with -fPIE
/usr/bin/ld: failed to set dynamic section sizes: bad value
clang: error: linker command failed with exit code 1 (use -v to see invocation)
${make_lines}" "/usr/bin/ld: CMakeFiles/vintrel_entry_probe.dir/decimal_to_double.cpp.o: relocation R_X86_64_32S against symbol `_ZN7vintrel13POWERS_OF_TENE' can not be used when making a PIE object, recompile with -fPIE; /usr/bin/ld: failed to set dynamic section sizes: bad value")

expect(undefined "/usr/bin/ld: CMakeFiles/vintrel_entry_probe.dir/evaluate.cpp.o: in function `vintrel::evaluate(int, char**)':
evaluate.cpp:(.text+0x5b): undefined reference to `std::__glibcxx_assert_fail(char const*, int, char const*, char const*)'
collect2: error: ld returned 1 exit status
${make_lines}" "evaluate.cpp:(.text+0x5b): undefined reference to `std::__glibcxx_assert_fail(char const*, int, char const*, char const*)'")

expect(lld "ld.lld: error: unknown -z value: noseparate-code
clang: error: linker command failed with exit code 1 (use -v to see invocation)
" "ld.lld: error: unknown -z value: noseparate-code")

# Only the driver's line: it is better than nothing.
expect(driver_only "collect2: error: ld returned 1 exit status
${make_lines}" "collect2: error: ld returned 1 exit status")

# At most three lines.
expect(many "/usr/bin/ld: a
/usr/bin/ld: b
/usr/bin/ld: c
/usr/bin/ld: d
" "/usr/bin/ld: a; /usr/bin/ld: b; /usr/bin/ld: c")
