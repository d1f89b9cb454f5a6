/* A C99 program that uses libvintrel as a user would: through <vintrel/vintrel.h> alone.
 * It evaluates a few vectors and checks every byte and status; it prints what failed and
 * exits with 1, or prints "consumer: N vectors agree" and exits with 0.
 *
 * Built against an installed prefix through pkg-config (.ci/library.sh), against the
 * static library in the build tree, and as a Windows program against vintrel.dll. */
#include <stdio.h>
#include <string.h>

#include <vintrel/vintrel.h>

#define ERROR_START "error=Invalid Data. Please refer to documentation provided with the plugin vintrel"

struct example {
  int argc;
  const char *argv[8];
  const char *line; /* the whole line, or with prefix set its start */
  int prefix;
  int status;
};

static const struct example EXAMPLES[] = {
    {6, {"gt", "10", "9.5", "bigger", "yes", "no"}, "bigger=yes&copyright=Brellwin", 0, 1},
    {4, {"lt", "10", "9.5", "smaller"}, "smaller=false&copyright=Brellwin", 0, 0},
    {3, {"+", "7", "5"}, "result=12&copyright=Brellwin", 0, 0},
    {3, {"%", "-7", "3"}, "result=-1&copyright=Brellwin", 0, 0},
    {3, {"+", "2147483647", "1"}, "result=-2147483648&copyright=Brellwin", 0, 0},
    {4, {"round", "2.5", "n", "m"}, "n=3&copyright=Brellwin", 0, 0},
    {3, {"assign", "a&b=c", "v"}, "v=a&b=c&copyright=Brellwin", 0, 0},
    {2, {"ASSIGN", "\xc3\xa9t\xc3\xa9"}, "result=\xc3\xa9t\xc3\xa9&copyright=Brellwin", 0, 0},
    {3, {"/", "7", "0"}, ERROR_START, 1, 1},
    {0, {0}, ERROR_START, 1, 1},
};

int main(void)
{
  size_t i;
  int failed = 0;
  if (vintrel_version_number() / 10000 != VINTREL_VERSION_MAJOR) {
    printf("consumer: the library is %s, the header %s\n", vintrel_version_string(), VINTREL_VERSION_STRING);
    failed = 1;
  }
  for (i = 0; i < sizeof EXAMPLES / sizeof EXAMPLES[0]; ++i) {
    const struct example *e = &EXAMPLES[i];
    char line[512];
    int status = -1;
    const size_t measured = vintrel_evaluate(e->argc, e->argc > 0 ? e->argv : NULL, NULL, 0, NULL);
    const size_t length = vintrel_evaluate(e->argc, e->argc > 0 ? e->argv : NULL, line, sizeof line, &status);
    const size_t want = strlen(e->line);
    const int same = length == measured && length <= sizeof line &&
                     (e->prefix ? length > want : length == want) && memcmp(line, e->line, want) == 0;
    if (!same || status != e->status) {
      printf("consumer: vector %u gave [%d] %.*s\n", (unsigned)i, status, (int)(length < sizeof line ? length : 0),
             line);
      failed = 1;
    }
  }
  if (failed) {
    return 1;
  }
  printf("consumer: %u vectors agree (library %s)\n", (unsigned)i, vintrel_version_string());
  return 0;
}
