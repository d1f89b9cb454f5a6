/*
 * The SQLite face of libvintrel: a loadable extension that registers
 *
 *   vintrel(function, operand...)         the line, as TEXT
 *   vintrel_status(function, operand...)  the status (0 or 1), as INTEGER
 *
 * for 1 to 6 arguments, the vector the executable receives after its own name. Both are
 * deterministic and innocuous, so they may stand in indexes, generated columns, views and
 * CHECK constraints. Loaded as vintrel.so, SQLite calls sqlite3_vintrel_init.
 *
 * Each argument is taken as its text: a TEXT value as its UTF-8 bytes, an INTEGER or a
 * REAL as SQLite writes it as text (9.5 as "9.5", 10.0 as "10.0"), a BLOB as its bytes.
 * A NULL argument gives NULL, also beside one that holds a NUL byte; otherwise a NUL byte
 * anywhere in an argument gives an SQL error, since no process could receive it. The line
 * is returned with its bytes unchanged, also when they are not valid UTF-8 (an operand's
 * bytes copied by assign, say).
 */
#include <sqlite3ext.h>
#include <string.h>
#include <vintrel/vintrel.h>

SQLITE_EXTENSION_INIT1

#ifndef SQLITE_INNOCUOUS /* before SQLite 3.31 */
#  define SQLITE_INNOCUOUS 0
#endif

/* The arguments the executable reads: function, two operands, result name, true and false
 * texts. */
enum { MOST_ARGUMENTS = 6 };
/* Most lines fit here; a longer one is measured first and gets a buffer of its size. */
enum { LINE_ON_STACK = 512 };
/* BLOB arguments are copied to get their terminating NUL; small ones here. */
enum { BLOBS_ON_STACK = 1024 };

/* The arguments as NUL-terminated texts, or 0 with the result set (NULL or an error). A
 * BLOB's bytes are copied into the stack buffer given when they fit, else into memory from
 * sqlite3_malloc64 put in *heap (0 otherwise), which the caller frees whatever the answer:
 * an argument may be refused after the copy was made. */
static int gather(sqlite3_context *context, int argc, sqlite3_value **argv, const char *texts[MOST_ARGUMENTS],
                  char *stack, char **heap)
{
  sqlite3_uint64 blob_bytes = 0;
  char *next;
  int i;
  *heap = 0;
  for (i = 0; i < argc; ++i) {
    const int type = sqlite3_value_type(argv[i]);
    if (type == SQLITE_NULL) {
      sqlite3_result_null(context);
      return 0;
    }
    if (type == SQLITE_BLOB) {
      blob_bytes += (sqlite3_uint64)sqlite3_value_bytes(argv[i]) + 1;
    }
  }
  next = stack;
  if (blob_bytes > BLOBS_ON_STACK) {
    next = *heap = sqlite3_malloc64(blob_bytes);
    if (next == 0) {
      sqlite3_result_error_nomem(context);
      return 0;
    }
  }
  for (i = 0; i < argc; ++i) {
    const char *bytes;
    int length;
    if (sqlite3_value_type(argv[i]) == SQLITE_BLOB) {
      /* The bytes themselves: sqlite3_value_text would read a BLOB in the database's
       * encoding, which need not be UTF-8. */
      length = sqlite3_value_bytes(argv[i]);
      bytes = (const char *)sqlite3_value_blob(argv[i]);
      if (length > 0) {
        memcpy(next, bytes, (size_t)length);
      }
      next[length] = '\0';
      bytes = next;
      next += length + 1;
    } else {
      /* UTF-8 whatever the database's encoding; numbers in SQLite's own spelling. */
      bytes = (const char *)sqlite3_value_text(argv[i]);
      length = sqlite3_value_bytes(argv[i]);
      if (bytes == 0) {
        sqlite3_result_error_nomem(context);
        return 0;
      }
    }
    if (memchr(bytes, '\0', (size_t)length) != 0) {
      sqlite3_result_error(context, "vintrel: an argument holds a NUL byte, which no command line can carry", -1);
      return 0;
    }
    texts[i] = bytes;
  }
  return 1;
}

static void line_function(sqlite3_context *context, int argc, sqlite3_value **argv)
{
  const char *texts[MOST_ARGUMENTS];
  char blobs[BLOBS_ON_STACK];
  char *blobs_heap;
  char line[LINE_ON_STACK];
  size_t length;
  int status;
  if (gather(context, argc, argv, texts, blobs, &blobs_heap)) {
    length = vintrel_evaluate(argc, texts, line, sizeof line, &status);
    if (length <= sizeof line) {
      sqlite3_result_text64(context, line, length, SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      char *long_line = sqlite3_malloc64(length);
      if (long_line == 0) {
        sqlite3_result_error_nomem(context);
      } else {
        vintrel_evaluate(argc, texts, long_line, length, &status);
        sqlite3_result_text64(context, long_line, length, sqlite3_free, SQLITE_UTF8);
      }
    }
  }
  sqlite3_free(blobs_heap);
}

static void status_function(sqlite3_context *context, int argc, sqlite3_value **argv)
{
  const char *texts[MOST_ARGUMENTS];
  char blobs[BLOBS_ON_STACK];
  char *blobs_heap;
  int status;
  if (gather(context, argc, argv, texts, blobs, &blobs_heap)) {
    /* Measured only: no line is written, the status is. */
    vintrel_evaluate(argc, texts, 0, 0, &status);
    sqlite3_result_int(context, status);
  }
  sqlite3_free(blobs_heap);
}

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_vintrel_init(sqlite3 *db, char **error, const sqlite3_api_routines *api)
{
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  int arguments;
  int rc = SQLITE_OK;
  (void)error;
  SQLITE_EXTENSION_INIT2(api);
  for (arguments = 1; arguments <= MOST_ARGUMENTS && rc == SQLITE_OK; ++arguments) {
    rc = sqlite3_create_function(db, "vintrel", arguments, flags, 0, line_function, 0, 0);
    if (rc == SQLITE_OK) {
      rc = sqlite3_create_function(db, "vintrel_status", arguments, flags, 0, status_function, 0, 0);
    }
  }
  return rc;
}
