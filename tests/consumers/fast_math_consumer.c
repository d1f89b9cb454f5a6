/* A host built with gcc -Ofast, against an installed libvintrel (.ci/library.sh). Linking
 * with -Ofast adds the compiler's start-up file that turns on flush-to-zero and
 * denormals-are-zero on x86 before main; the program also rounds downward for one call.
 * The library must answer as the executable does and leave both settings in place.
 * Prints what failed and exits with 1, or prints "fast-math consumer: ..." and exits 0. */
#include <fenv.h>
#include <stdio.h>
#include <string.h>

#include <vintrel/vintrel.h>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define FLUSHING_BITS 0x8040U /* flush-to-zero and denormals-are-zero in MXCSR */
#endif

static int failures = 0;

static void expect(int argc, const char *const *argv, const char *want, int want_status)
{
  char line[128];
  int status = -1;
  size_t length = vintrel_evaluate(argc, argv, line, sizeof line, &status);
  if (length != strlen(want) || memcmp(line, want, length) != 0 || status != want_status) {
    printf("fast-math consumer: %s %s: got '%.*s' [%d], wanted '%s' [%d]\n", argv[0], argv[1],
           (int)(length < sizeof line ? length : sizeof line), line, status, want, want_status);
    ++failures;
  }
}

int main(void)
{
  static const char *const smallest_subnormal[] = {"gt", "5e-324", "0"};
  static const char *const near_subnormal[] = {"le", "4.94066e-324", "0.0"};
  static const char *const below_half[] = {"round", "0.49999999999999994"};

#if defined(FLUSHING_BITS)
  unsigned mxcsr = _mm_getcsr();
  if ((mxcsr & FLUSHING_BITS) != FLUSHING_BITS) {
    printf("fast-math consumer: MXCSR %#x: the start-up did not turn flushing on, so this proves nothing\n",
           mxcsr);
    return 1;
  }
#endif

  expect(3, smallest_subnormal, "result=true&copyright=Brellwin", 1);
  expect(3, near_subnormal, "result=false&copyright=Brellwin", 0);
  if (fesetround(FE_DOWNWARD) != 0) {
    printf("fast-math consumer: cannot round downward\n");
    return 1;
  }
  expect(2, below_half, "result=1&copyright=Brellwin", 0);
  if (fegetround() != FE_DOWNWARD) {
    printf("fast-math consumer: the call changed the rounding mode\n");
    ++failures;
  }
  fesetround(FE_TONEAREST);
#if defined(FLUSHING_BITS)
  if ((_mm_getcsr() & FLUSHING_BITS) != FLUSHING_BITS) {
    printf("fast-math consumer: the calls turned flushing off (MXCSR %#x)\n", _mm_getcsr());
    ++failures;
  }
#endif
  if (failures != 0) {
    return 1;
  }
  printf("fast-math consumer: flush-to-zero and rounding downward change nothing\n");
  return 0;
}
