/*
 * vintrel._vintrel: the CPython face of libvintrel. evaluate(), evaluate_many() and the
 * Result type over vintrel_evaluate() of <vintrel/vintrel.h>, linked from the static
 * library libvintrel.a, so that the module needs no libvintrel.so.
 *
 * Arguments are the bytes the executable would receive: a str as its UTF-8 form, bytes,
 * bytearray and every other object whose buffer holds bytes (items of one byte: formats
 * B, b and c) as their bytes. A NUL inside an argument is refused, since no process can
 * receive one; so is a str that UTF-8 cannot carry (a lone surrogate), a buffer of wider
 * items (a NumPy int32, an array('h')), whose machine bytes are no text, and any other
 * type. The library itself keeps no state,
 * and neither does this module beyond its own per-module state (the Result type and the
 * error line), so that any thread, and any subinterpreter, may call at any time.
 *
 * A Result keeps the line's bytes inside itself and makes the str and bytes objects only
 * when they are first asked for: one allocation per evaluation instead of three, which is
 * most of what a call costs beyond the evaluation.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <limits.h>
#include <string.h>

#include <vintrel/vintrel.h>

/* Lines up to this length are written to the stack first; a longer one is measured by
 * the first call and written straight into its Result by a second. */
#define LINE_ON_STACK 512
/* Argument vectors up to this length keep their pointers on the stack. */
#define ARGUMENTS_ON_STACK 16
/* evaluate_many releases the GIL once per chunk: this many rows, or fewer when their
 * arguments' bytes pass CHUNK_BYTES (the copies of mutable arguments live as long as
 * their chunk). A chunk's arrays stay well below the size from which the C library gives
 * freed memory back to the system (128 KiB), which would make every call fault its pages
 * in again. */
#define CHUNK_ROWS 256
#define CHUNK_BYTES (256 * 1024)
/* evaluate_many makes room for this many arguments per row at first, and for the rows'
 * count where it is known (else ROWS_GUESSED); longer rows make the arrays grow. */
#define EXPECTED_ARGUMENTS 8
#define ROWS_GUESSED 64

/* ---- the module's state ---------------------------------------------------------------- */

typedef struct {
  PyTypeObject *result_type;
  /* The line that no function applies to, read from the library once: a Result is the
   * error when its status is 1 and its line is this one. */
  char *error_line;
  Py_ssize_t error_length;
} ModuleState;

static ModuleState *module_state(PyObject *module) { return (ModuleState *)PyModule_GetState(module); }

/* ---- Result ---------------------------------------------------------------------------- */

typedef struct {
  PyObject_VAR_HEAD   /* ob_size: the length of the line */
  PyObject *line;     /* str, made when first asked for */
  PyObject *bytes;    /* bytes, made when first asked for */
  int status;
  int is_error;
  char data[1];       /* the line's ob_size bytes */
} ResultObject;

#define RESULT_BASIC_SIZE ((Py_ssize_t)offsetof(ResultObject, data))

/* A Result with room for length bytes of line, its text still to be written. */
static ResultObject *result_new(PyTypeObject *type, Py_ssize_t length, int status)
{
  ResultObject *self = PyObject_NewVar(ResultObject, type, length);
  if (self == NULL) {
    return NULL;
  }
  self->line = NULL;
  self->bytes = NULL;
  self->status = status;
  self->is_error = 0;
  return self;
}

static void result_set_error_flag(ResultObject *self, const ModuleState *state)
{
  self->is_error = self->status == 1 && Py_SIZE(self) == state->error_length &&
                   memcmp(self->data, state->error_line, (size_t)state->error_length) == 0;
}

/* A Result holding a copy of line. */
static PyObject *result_from_line(const ModuleState *state, const char *line, Py_ssize_t length, int status)
{
  ResultObject *self = result_new(state->result_type, length, status);
  if (self == NULL) {
    return NULL;
  }
  memcpy(self->data, line, (size_t)length);
  result_set_error_flag(self, state);
  return (PyObject *)self;
}

static void result_dealloc(PyObject *op)
{
  ResultObject *self = (ResultObject *)op;
  PyTypeObject *type = Py_TYPE(op);
  Py_XDECREF(self->line);
  Py_XDECREF(self->bytes);
  type->tp_free(op);
  Py_DECREF(type);  /* instances of a heap type hold a reference to it */
}

/* Result(line_bytes, status): the constructor that pickling and copying use. */
static PyObject *result_tp_new(PyTypeObject *type, PyObject *args, PyObject *kwargs)
{
  static char *keywords[] = {"line_bytes", "status", NULL};
  PyObject *bytes;
  int status;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O!i:Result", keywords, &PyBytes_Type, &bytes, &status)) {
    return NULL;
  }
  if (status != 0 && status != 1) {
    PyErr_Format(PyExc_ValueError, "a Result's status is 0 or 1, not %d", status);
    return NULL;
  }
  PyObject *module = PyType_GetModule(type);
  if (module == NULL) {
    return NULL;
  }
  return result_from_line(module_state(module), PyBytes_AS_STRING(bytes), PyBytes_GET_SIZE(bytes), status);
}

static PyObject *result_get_line_bytes(PyObject *op, void *closure)
{
  (void)closure;
  ResultObject *self = (ResultObject *)op;
  if (self->bytes == NULL) {
    self->bytes = PyBytes_FromStringAndSize(self->data, Py_SIZE(self));
    if (self->bytes == NULL) {
      return NULL;
    }
  }
  return Py_NewRef(self->bytes);
}

/* The line as str: UTF-8 with surrogateescape, so that line.encode("utf-8",
 * "surrogateescape") gives back every byte, whatever the locale. */
static PyObject *result_get_line(PyObject *op, void *closure)
{
  (void)closure;
  ResultObject *self = (ResultObject *)op;
  if (self->line == NULL) {
    self->line = PyUnicode_DecodeUTF8(self->data, Py_SIZE(self), "surrogateescape");
    if (self->line == NULL) {
      return NULL;
    }
  }
  return Py_NewRef(self->line);
}

static PyObject *result_get_status(PyObject *op, void *closure)
{
  (void)closure;
  return PyLong_FromLong(((ResultObject *)op)->status);
}

static PyObject *result_get_is_error(PyObject *op, void *closure)
{
  (void)closure;
  return PyBool_FromLong(((ResultObject *)op)->is_error);
}

static PyGetSetDef result_getset[] = {
    {"line", result_get_line, NULL,
     "The line decoded as UTF-8; bytes that are not UTF-8 are kept as lone surrogates "
     "(surrogateescape), so line.encode('utf-8', 'surrogateescape') == line_bytes.",
     NULL},
    {"line_bytes", result_get_line_bytes, NULL, "The line exactly as the executable prints it, without a line break.",
     NULL},
    {"status", result_get_status, NULL,
     "The executable's exit status: 1 when a comparison holds or for the error line, else 0.", NULL},
    {"is_error", result_get_is_error, NULL, "Whether the line is the error line: no function applies to the arguments.",
     NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyObject *result_repr(PyObject *op)
{
  PyObject *line = result_get_line(op, NULL);
  if (line == NULL) {
    return NULL;
  }
  PyObject *repr = PyUnicode_FromFormat("vintrel.Result(line=%R, status=%d)", line, ((ResultObject *)op)->status);
  Py_DECREF(line);
  return repr;
}

static int result_equal(const ResultObject *a, const ResultObject *b)
{
  return a->status == b->status && Py_SIZE(a) == Py_SIZE(b) && memcmp(a->data, b->data, (size_t)Py_SIZE(a)) == 0;
}

static PyObject *result_richcompare(PyObject *a, PyObject *b, int op)
{
  if (Py_TYPE(a) != Py_TYPE(b) || (op != Py_EQ && op != Py_NE)) {
    Py_RETURN_NOTIMPLEMENTED;
  }
  const int equal = result_equal((const ResultObject *)a, (const ResultObject *)b);
  return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

/* Equal Results have equal bytes and status, so the hash of the bytes, mixed with the
 * status, is consistent with equality. */
static Py_hash_t result_hash(PyObject *op)
{
  PyObject *bytes = result_get_line_bytes(op, NULL);
  if (bytes == NULL) {
    return -1;
  }
  Py_hash_t hash = PyObject_Hash(bytes);
  Py_DECREF(bytes);
  if (hash == -1) {
    return -1;
  }
  hash = (Py_hash_t)((Py_uhash_t)hash * 1000003U) ^ ((ResultObject *)op)->status;
  return hash == -1 ? -2 : hash;
}

/* A Result unpacks as (line, status). */
static Py_ssize_t result_length(PyObject *op)
{
  (void)op;
  return 2;
}

static PyObject *result_item(PyObject *op, Py_ssize_t index)
{
  switch (index) {
    case 0:
      return result_get_line(op, NULL);
    case 1:
      return result_get_status(op, NULL);
    default:
      PyErr_SetString(PyExc_IndexError, "a Result holds two items: line and status");
      return NULL;
  }
}

static PyObject *result_iter(PyObject *op)
{
  PyObject *line = result_get_line(op, NULL);
  if (line == NULL) {
    return NULL;
  }
  PyObject *pair = Py_BuildValue("(Ni)", line, ((ResultObject *)op)->status);
  if (pair == NULL) {
    return NULL;
  }
  PyObject *iterator = PyObject_GetIter(pair);
  Py_DECREF(pair);
  return iterator;
}

static PyObject *result_reduce(PyObject *op, PyObject *unused)
{
  (void)unused;
  PyObject *bytes = result_get_line_bytes(op, NULL);
  if (bytes == NULL) {
    return NULL;
  }
  return Py_BuildValue("O(Ni)", (PyObject *)Py_TYPE(op), bytes, ((ResultObject *)op)->status);
}

static PyMethodDef result_methods[] = {
    {"__reduce__", result_reduce, METH_NOARGS, "Pickles as Result(line_bytes, status)."},
    {NULL, NULL, 0, NULL},
};

#ifndef Py_TPFLAGS_IMMUTABLETYPE
#define Py_TPFLAGS_IMMUTABLETYPE 0
#endif

static PyType_Slot result_slots[] = {
    {Py_tp_doc, (void *)"Result(line_bytes, status)\n--\n\n"
                        "What one evaluation gives: the executable's line (line, line_bytes), its exit status "
                        "(status) and whether the line is the error line (is_error). Immutable, compared and "
                        "hashed by value; unpacks as (line, status)."},
    {Py_tp_new, result_tp_new},
    {Py_tp_dealloc, result_dealloc},
    {Py_tp_repr, result_repr},
    {Py_tp_hash, result_hash},
    {Py_tp_richcompare, result_richcompare},
    {Py_tp_iter, result_iter},
    {Py_tp_getset, result_getset},
    {Py_tp_methods, result_methods},
    {Py_sq_length, result_length},
    {Py_sq_item, result_item},
    {0, NULL},
};

static PyType_Spec result_spec = {
    .name = "vintrel.Result",
    .basicsize = (int)offsetof(ResultObject, data),
    .itemsize = 1,
    .flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    .slots = result_slots,
};

/* ---- arguments ------------------------------------------------------------------------- */

/* The argument's place in the messages: args[index] in evaluate(), rows[row][index] in
 * evaluate_many() (row < 0 for evaluate). A new reference, or NULL with an exception set. */
static PyObject *argument_place(Py_ssize_t row, Py_ssize_t index)
{
  return row < 0 ? PyUnicode_FromFormat("args[%zd]", index) : PyUnicode_FromFormat("rows[%zd][%zd]", row, index);
}

#if PY_VERSION_HEX >= 0x030B0000
/* The note that names the argument, "in where: place". A new reference, or NULL. */
static PyObject *argument_note(const char *where, Py_ssize_t row, Py_ssize_t index)
{
  PyObject *place = argument_place(row, index);
  if (place == NULL) {
    return NULL;
  }
  PyObject *note = PyUnicode_FromFormat("in %s: %U", where, place);
  Py_DECREF(place);
  return note;
}
#endif

/* Adds a note naming the argument to the exception being raised (Python 3.11 and later
 * show notes under the message). */
static void note_argument(const char *where, Py_ssize_t row, Py_ssize_t index)
{
#if PY_VERSION_HEX >= 0x030C0000
  PyObject *exception = PyErr_GetRaisedException();
  PyObject *note = argument_note(where, row, index);
  if (note != NULL) {
    PyObject *done = PyObject_CallMethod(exception, "add_note", "N", note);
    Py_XDECREF(done);
    PyErr_Clear();
  }
  PyErr_SetRaisedException(exception);
#elif PY_VERSION_HEX >= 0x030B0000
  PyObject *type;
  PyObject *value;
  PyObject *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyErr_NormalizeException(&type, &value, &traceback);
  PyObject *note = argument_note(where, row, index);
  if (note != NULL && value != NULL) {
    PyObject *done = PyObject_CallMethod(value, "add_note", "N", note);
    Py_XDECREF(done);
    PyErr_Clear();
  } else {
    Py_XDECREF(note);
  }
  PyErr_Restore(type, value, traceback);
#else
  (void)where;
  (void)row;
  (void)index;
#endif
}

/* Where one argument's bytes are: data[0] to data[size - 1], followed by a NUL. holder is
 * a new reference to keep while data is used, for an object whose bytes had to be copied,
 * else NULL. */
typedef struct {
  const char *data;
  Py_ssize_t size;
  PyObject *holder;
} ArgumentBytes;

static int raise_not_an_argument(PyObject *object, const char *where, Py_ssize_t row, Py_ssize_t index)
{
  PyObject *place = argument_place(row, index);
  if (place != NULL) {
    PyErr_Format(PyExc_TypeError, "%s: %U is of type %.100s; an argument must be str, bytes or a bytes-like object",
                 where, place, Py_TYPE(object)->tp_name);
    Py_DECREF(place);
  }
  return -1;
}

/* For an argument with a NUL at index at: no process can receive it. */
static int raise_nul(const char *where, Py_ssize_t row, Py_ssize_t index, Py_ssize_t at)
{
  PyObject *place = argument_place(row, index);
  if (place != NULL) {
    PyErr_Format(PyExc_ValueError, "%s: %U holds a NUL at index %zd; no argument of a process can hold one", where,
                 place, at);
    Py_DECREF(place);
  }
  return -1;
}

/* For a buffer whose items are not bytes: its machine bytes (those of a NumPy int32 or
 * float64, of an array('h')) are no text the executable could have received. */
static int raise_not_bytes(PyObject *object, const Py_buffer *view, const char *where, Py_ssize_t row,
                           Py_ssize_t index)
{
  static const char must[] = "an argument must be str, bytes or a buffer of bytes (items of format B, b or c, in "
                             "one dimension or more)";
  const char *format = view->format != NULL ? view->format : "B";
  PyObject *place = argument_place(row, index);
  if (place != NULL) {
    PyErr_Format(PyExc_TypeError, "%s: %U is of type %.100s, a buffer of items of format '%.20s' (%zd bytes each) "
                 "in %d dimensions; %s", where, place, Py_TYPE(object)->tp_name, format, view->itemsize, view->ndim,
                 must);
    Py_DECREF(place);
  }
  return -1;
}

/* Whether a buffer holds bytes: a sequence (at least one dimension; a NumPy uint8 scalar
 * has none and is a number) of one-byte items of format B, b or c, with or without a
 * byte order mark (ctypes writes "<c"). */
static int holds_bytes(const Py_buffer *view)
{
  if (view->itemsize != 1 || view->ndim < 1) {
    return 0;
  }
  const char *format = view->format;
  if (format == NULL) {
    return 1;  /* no format asked for or given: unsigned bytes */
  }
  if (*format != '\0' && strchr("@=<>!", *format) != NULL) {
    ++format;
  }
  return (format[0] == 'B' || format[0] == 'b' || format[0] == 'c') && format[1] == '\0';
}

/* Whether the object's bytes lie inside it, NUL-terminated: str (its UTF-8 form is kept
 * inside it, and an ASCII str is its own), bytes and bytearray. */
static int holds_own_bytes(PyObject *object)
{
  return PyUnicode_Check(object) || PyBytes_Check(object) || PyByteArray_Check(object);
}

/* For an argument that is neither str, bytes nor bytearray: a NUL-terminated copy of its
 * bytes in C order, as bytes, for any object whose buffer holds bytes, contiguous or not
 * (a memoryview slice with a step). A new reference, or NULL with an exception set. This
 * may run the object's own code (a class with __buffer__). */
static PyObject *copy_of_buffer(PyObject *object, const char *where, Py_ssize_t row, Py_ssize_t index)
{
  if (!PyObject_CheckBuffer(object)) {
    raise_not_an_argument(object, where, row, index);
    return NULL;
  }
  Py_buffer view;
  if (PyObject_GetBuffer(object, &view, PyBUF_FULL_RO) < 0) {
    note_argument(where, row, index);  /* a released memoryview, say */
    return NULL;
  }
  PyObject *copy = NULL;
  if (!holds_bytes(&view)) {
    raise_not_bytes(object, &view, where, row, index);
  } else {
    copy = PyBytes_FromStringAndSize(NULL, view.len);
    if (copy != NULL && PyBuffer_ToContiguous(PyBytes_AS_STRING(copy), &view, view.len, 'C') < 0) {
      Py_CLEAR(copy);
    }
  }
  PyBuffer_Release(&view);
  return copy;
}

/* The index of the first NUL among the size bytes at data, or -1. Every argument's bytes
 * are followed by a NUL here (a str's, bytes', bytearray's and a copy's), so the length
 * up to the first NUL tells: strlen costs less than a loop, or memchr, for short ones. */
static inline Py_ssize_t find_nul(const char *data, Py_ssize_t size)
{
  const size_t length = strlen(data);
  return length < (size_t)size ? (Py_ssize_t)length : -1;
}

/* The bytes of an argument for which holds_own_bytes() is true, or of the copy made by
 * copy_of_buffer() (passed as holder, else NULL); refuses a NUL inside them. Runs no
 * Python code. 0, or -1 with an exception set. */
static inline int own_bytes(PyObject *object, PyObject *holder, const char *where, Py_ssize_t row,
                            Py_ssize_t index, ArgumentBytes *out)
{
  out->holder = holder;
  if (holder != NULL) {
    out->data = PyBytes_AS_STRING(holder);
    out->size = PyBytes_GET_SIZE(holder);
  } else if (PyUnicode_Check(object)) {
    if (PyUnicode_IS_COMPACT_ASCII(object)) {
      /* ASCII is its own UTF-8, NUL-terminated inside the str. */
      out->data = (const char *)PyUnicode_DATA(object);
      out->size = PyUnicode_GET_LENGTH(object);
    } else {
      /* Encoded once and kept inside the str, NUL-terminated, until it is freed. */
      out->data = PyUnicode_AsUTF8AndSize(object, &out->size);
      if (out->data == NULL) {
        note_argument(where, row, index);
        return -1;
      }
    }
  } else if (PyBytes_Check(object)) {
    out->data = PyBytes_AS_STRING(object);
    out->size = PyBytes_GET_SIZE(object);
  } else {
    out->data = PyByteArray_AS_STRING(object);  /* always followed by a NUL */
    out->size = PyByteArray_GET_SIZE(object);
  }
  const Py_ssize_t at = find_nul(out->data, out->size);
  return at >= 0 ? raise_nul(where, row, index, at) : 0;
}

/* ---- evaluate ------------------------------------------------------------------------- */

/* Evaluates argc arguments (already checked) into a new Result. */
static PyObject *evaluate_vector(const ModuleState *state, int argc, const char *const *argv)
{
  char line[LINE_ON_STACK];
  int status = 1;
  const size_t length = vintrel_evaluate(argc, argv, line, sizeof line, &status);
  if (length <= sizeof line) {
    return result_from_line(state, line, (Py_ssize_t)length, status);
  }
  if (length > (size_t)(PY_SSIZE_T_MAX - RESULT_BASIC_SIZE)) {
    return PyErr_NoMemory();
  }
  ResultObject *self = result_new(state->result_type, (Py_ssize_t)length, status);
  if (self == NULL) {
    return NULL;
  }
  vintrel_evaluate(argc, argv, self->data, length, &self->status);
  result_set_error_flag(self, state);
  return (PyObject *)self;
}

static PyObject *evaluate(PyObject *module, PyObject *const *args, Py_ssize_t nargs)
{
  static const char where[] = "vintrel.evaluate";
  if (nargs > INT_MAX) {
    PyErr_SetString(PyExc_OverflowError, "vintrel.evaluate: more arguments than an argument vector can count");
    return NULL;
  }
  const char *on_stack[ARGUMENTS_ON_STACK];
  PyObject *holders_on_stack[ARGUMENTS_ON_STACK];
  const char **argv = on_stack;
  PyObject **holders = holders_on_stack;
  if (nargs > ARGUMENTS_ON_STACK) {
    argv = PyMem_Malloc((size_t)nargs * sizeof *argv);
    holders = PyMem_Malloc((size_t)nargs * sizeof *holders);
    if (argv == NULL || holders == NULL) {
      PyMem_Free(argv);
      PyMem_Free(holders);
      return PyErr_NoMemory();
    }
  }
  /* Two passes: first the copies of the arguments that are other buffers, whose code may
   * run and change any object (resize a bytearray among the arguments); then the
   * addresses of the bytes, which nothing can move from there until the Result is made.
   * That code cannot free an argument: the caller holds each one until the call returns,
   * whatever happens to the list or tuple it came from. The GIL is held throughout:
   * releasing it would cost more than a short evaluation. */
  PyObject *result = NULL;
  Py_ssize_t copied = 0;
  for (; copied < nargs; ++copied) {
    holders[copied] = NULL;
    if (!holds_own_bytes(args[copied])) {
      holders[copied] = copy_of_buffer(args[copied], where, -1, copied);
      if (holders[copied] == NULL) {
        goto done;
      }
    }
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) {
    ArgumentBytes bytes;
    if (own_bytes(args[i], holders[i], where, -1, i, &bytes) < 0) {
      goto done;
    }
    argv[i] = bytes.data;
  }
  result = evaluate_vector(module_state(module), (int)nargs, argv);
done:
  for (Py_ssize_t i = 0; i < copied; ++i) {
    Py_XDECREF(holders[i]);
  }
  if (argv != on_stack) {
    PyMem_Free(argv);
    PyMem_Free(holders);
  }
  return result;
}

/* ---- evaluate_many -------------------------------------------------------------------- */

/* The rows of one chunk, made ready to be evaluated without the GIL while other threads
 * run, and may change or drop the objects the rows came from:
 *
 *   held     one new reference per argument, to the object whose bytes argv points into:
 *            the argument itself when it is a str or bytes, which never change; else a
 *            bytes copy of it (a bytearray or another buffer can change)
 *   argv     the arguments' addresses, row after row
 *   first    where each row's arguments start in argv; first[rows] is their count
 *   lines    the rows' lines, one after another; length and status for each row
 *
 * The lines' buffer comes from the raw allocator, which needs no GIL, so that it may grow
 * while the GIL is released. */
typedef struct {
  PyObject **held;
  size_t held_capacity;
  const char **argv;
  size_t argv_capacity;
  size_t arguments;
  size_t bytes;
  size_t first[CHUNK_ROWS + 1];
  size_t rows;
  char *lines;
  size_t lines_capacity;
  size_t length[CHUNK_ROWS];
  int status[CHUNK_ROWS];
} Chunk;

/* Makes *buffer hold at least need elements of size bytes; 0, or -1 when out of memory. */
static inline int reserve(void **buffer, size_t *capacity, size_t need, size_t size)
{
  if (need <= *capacity) {
    return 0;
  }
  size_t grown = *capacity < 64 ? 64 : *capacity;
  while (grown < need) {
    if (grown > ((size_t)PY_SSIZE_T_MAX / size) / 2) {
      grown = need;
      break;
    }
    grown *= 2;
  }
  if (grown > (size_t)PY_SSIZE_T_MAX / size) {
    return -1;
  }
  void *moved = PyMem_RawRealloc(*buffer, grown * size);
  if (moved == NULL) {
    return -1;
  }
  *buffer = moved;
  *capacity = grown;
  return 0;
}

/* Drops the chunk's rows and the references they held. */
static void chunk_clear(Chunk *chunk)
{
  for (size_t i = 0; i < chunk->arguments; ++i) {
    Py_DECREF(chunk->held[i]);
  }
  chunk->arguments = 0;
  chunk->bytes = 0;
  chunk->rows = 0;
}

static void chunk_free(Chunk *chunk)
{
  chunk_clear(chunk);
  PyMem_RawFree(chunk->held);
  PyMem_RawFree(chunk->argv);
  PyMem_RawFree(chunk->lines);
  PyMem_RawFree(chunk);
}

/* Makes room for count more arguments in the chunk; 0, or -1 with an exception set. */
static int chunk_reserve(Chunk *chunk, size_t count)
{
  const size_t need = chunk->arguments + count;
  if (reserve((void **)&chunk->held, &chunk->held_capacity, need, sizeof *chunk->held) < 0 ||
      reserve((void **)&chunk->argv, &chunk->argv_capacity, need, sizeof *chunk->argv) < 0) {
    PyErr_NoMemory();
    return -1;
  }
  return 0;
}

/* Adds one argument to the chunk, which has room for it; 0, or -1 with an exception set. */
static int chunk_add_argument(Chunk *chunk, PyObject *item, Py_ssize_t row_index, Py_ssize_t index)
{
  static const char where[] = "vintrel.evaluate_many";
  ArgumentBytes bytes;
  PyObject *holder = NULL;
  if (PyUnicode_CheckExact(item) && PyUnicode_IS_COMPACT_ASCII(item)) {
    /* The usual argument, read without a call. */
    bytes.data = (const char *)PyUnicode_DATA(item);
    bytes.size = PyUnicode_GET_LENGTH(item);
    const Py_ssize_t at = find_nul(bytes.data, bytes.size);
    if (at >= 0) {
      return raise_nul(where, row_index, index, at);
    }
  } else {
    if (!PyUnicode_Check(item) && !PyBytes_Check(item)) {
      holder = PyByteArray_Check(item)
                   ? PyBytes_FromStringAndSize(PyByteArray_AS_STRING(item), PyByteArray_GET_SIZE(item))
                   : copy_of_buffer(item, where, row_index, index);
      if (holder == NULL) {
        return -1;
      }
    }
    if (own_bytes(item, holder, where, row_index, index, &bytes) < 0) {
      Py_XDECREF(holder);
      return -1;
    }
  }
  chunk->held[chunk->arguments] = holder != NULL ? holder : Py_NewRef(item);
  chunk->argv[chunk->arguments] = bytes.data;
  chunk->arguments += 1;
  chunk->bytes += (size_t)bytes.size;
  return 0;
}

static int raise_not_a_row(PyObject *row, Py_ssize_t row_index)
{
  PyErr_Format(PyExc_TypeError,
               "vintrel.evaluate_many: rows[%zd] is %.100s; a row must be a sequence of arguments, such as a list "
               "or a tuple", row_index, Py_TYPE(row)->tp_name);
  return -1;
}

/* Adds one row (a sequence of arguments) to the chunk; 0, or -1 with an exception set. */
static int chunk_add_row(Chunk *chunk, PyObject *row, Py_ssize_t row_index)
{
  PyObject *items;
  if (PyList_CheckExact(row) || PyTuple_CheckExact(row)) {
    items = Py_NewRef(row);  /* the usual rows, read as they are */
  } else if (PyUnicode_Check(row) || PyObject_CheckBuffer(row)) {
    /* A str, bytes or another buffer (a NumPy array's row) is itself a sequence, of
     * characters or numbers: as a row it would be split into one-character arguments or
     * refused item by item, which is never what was meant. */
    return raise_not_a_row(row, row_index);
  } else {
    items = PySequence_Fast(row, "");
    if (items == NULL) {
      return PyErr_ExceptionMatches(PyExc_TypeError) ? (PyErr_Clear(), raise_not_a_row(row, row_index)) : -1;
    }
  }
  Py_ssize_t reserved = PySequence_Fast_GET_SIZE(items);
  int status = chunk_reserve(chunk, (size_t)reserved);
  /* A list can change while its items are read: an item's __buffer__ or
   * __release_buffer__, an exception's add_note or a finaliser run by the garbage
   * collector may clear the list or replace its items, which frees an item that only the
   * list held. So the length is read again before each item, and each item is held from
   * the moment it is taken until it has been read. */
  for (Py_ssize_t i = 0; status == 0 && i < PySequence_Fast_GET_SIZE(items); ++i) {
    if (i == INT_MAX) {
      PyErr_Format(PyExc_OverflowError,
                   "vintrel.evaluate_many: rows[%zd] has more arguments than an argument vector can count", row_index);
      status = -1;
      break;
    }
    if (i == reserved) {  /* the list grew meanwhile */
      status = chunk_reserve(chunk, 1);
      reserved += 1;
    }
    if (status == 0) {
      PyObject *item = Py_NewRef(PySequence_Fast_GET_ITEM(items, i));
      status = chunk_add_argument(chunk, item, row_index, i);
      Py_DECREF(item);
    }
  }
  Py_DECREF(items);
  if (status < 0) {
    return -1;
  }
  chunk->rows += 1;
  chunk->first[chunk->rows] = chunk->arguments;
  return 0;
}

/* Evaluates every row of the chunk into its lines; needs no GIL. 0, or -1 when the lines'
 * buffer cannot grow. */
static int chunk_evaluate(Chunk *chunk)
{
  size_t used = 0;
  for (size_t row = 0; row < chunk->rows; ++row) {
    const int argc = (int)(chunk->first[row + 1] - chunk->first[row]);
    const char *const *argv = chunk->argv + chunk->first[row];
    char *free_space = chunk->lines == NULL ? NULL : chunk->lines + used;
    size_t length = vintrel_evaluate(argc, argv, free_space, chunk->lines_capacity - used, &chunk->status[row]);
    if (length > chunk->lines_capacity - used) {
      if (reserve((void **)&chunk->lines, &chunk->lines_capacity, used + length, 1) < 0) {
        return -1;
      }
      length = vintrel_evaluate(argc, argv, chunk->lines + used, length, &chunk->status[row]);
    }
    chunk->length[row] = length;
    used += length;
  }
  return 0;
}

/* Puts a Result for each row of the evaluated chunk into results from *filled on: into
 * the places made ahead while there are any, then appended. 0, or -1 with an exception
 * set. */
static int chunk_store_results(const Chunk *chunk, const ModuleState *state, PyObject *results, Py_ssize_t *filled)
{
  size_t at = 0;
  for (size_t row = 0; row < chunk->rows; ++row) {
    PyObject *result =
        result_from_line(state, chunk->lines + at, (Py_ssize_t)chunk->length[row], chunk->status[row]);
    if (result == NULL) {
      return -1;
    }
    if (*filled < PyList_GET_SIZE(results)) {
      PyList_SET_ITEM(results, *filled, result);
    } else {
      const int appended = PyList_Append(results, result);
      Py_DECREF(result);
      if (appended < 0) {
        return -1;
      }
    }
    *filled += 1;
    at += chunk->length[row];
  }
  return 0;
}

static PyObject *evaluate_many(PyObject *module, PyObject *rows)
{
  const ModuleState *state = module_state(module);
  PyObject *iterator = PyObject_GetIter(rows);
  if (iterator == NULL) {
    return NULL;
  }
  /* The number of rows where it is known (else ROWS_GUESSED), up to a chunk's: the
   * results' list is made that long at once, and the chunk's arrays have room for the
   * first chunk's arguments, so that they seldom grow. A length hint may be far off (a
   * class's __length_hint__ may say anything), so no more than a chunk's worth is taken
   * from it; the list grows past that as rows come. */
  Py_ssize_t hint = PyObject_LengthHint(rows, ROWS_GUESSED);
  if (hint < 0) {
    Py_DECREF(iterator);
    return NULL;
  }
  if (hint > CHUNK_ROWS) {
    hint = CHUNK_ROWS;
  }
  PyObject *results = PyList_New(hint);
  Chunk *chunk = PyMem_RawCalloc(1, sizeof *chunk);
  if (results == NULL || chunk == NULL) {
    Py_DECREF(iterator);
    Py_XDECREF(results);
    PyMem_RawFree(chunk);
    return PyErr_NoMemory();
  }
  /* results[filled:] are places still empty (NULL): until they are filled, the list is
   * kept from the garbage collector, whose gc.get_objects() would hand it to Python code
   * that the rows may run. */
  Py_ssize_t filled = 0;
  PyObject_GC_UnTrack(results);
  const size_t expected = (size_t)hint * EXPECTED_ARGUMENTS;
  if (chunk_reserve(chunk, expected) < 0) {
    goto failed;
  }
  Py_ssize_t row_index = 0;
  int more = 1;
  while (more) {
    while (chunk->rows < CHUNK_ROWS && chunk->bytes < CHUNK_BYTES) {
      PyObject *row = PyIter_Next(iterator);
      if (row == NULL) {
        more = 0;
        break;
      }
      const int added = chunk_add_row(chunk, row, row_index++);
      Py_DECREF(row);
      if (added < 0) {
        goto failed;
      }
    }
    if (PyErr_Occurred()) {
      goto failed;
    }
    if (chunk->rows == 0) {
      break;
    }
    /* Rows from a list or a tuple run no Python code, which would check for signals:
     * checked here, once per chunk, so that Ctrl-C stops a long call soon (the results so
     * far are dropped) instead of at its end. */
    if (PyErr_CheckSignals() < 0) {
      goto failed;
    }
    int evaluated;
    Py_BEGIN_ALLOW_THREADS
    evaluated = chunk_evaluate(chunk);
    Py_END_ALLOW_THREADS
    if (evaluated < 0) {
      PyErr_NoMemory();
      goto failed;
    }
    if (chunk_store_results(chunk, state, results, &filled) < 0) {
      goto failed;
    }
    chunk_clear(chunk);
  }
  chunk_free(chunk);
  Py_DECREF(iterator);
  /* Fewer rows than the hint: the empty places go. */
  if (filled < PyList_GET_SIZE(results) && PyList_SetSlice(results, filled, PyList_GET_SIZE(results), NULL) < 0) {
    Py_DECREF(results);
    return NULL;
  }
  PyObject_GC_Track(results);
  return results;

failed:
  chunk_free(chunk);
  Py_DECREF(iterator);
  Py_DECREF(results);
  return NULL;
}

/* ---- the module ----------------------------------------------------------------------- */

static PyMethodDef module_methods[] = {
    {"evaluate", (PyCFunction)(void (*)(void))evaluate, METH_FASTCALL,
     "evaluate(*args)\n--\n\n"
     "Evaluates the arguments that the vintrel executable receives after its own name (the "
     "function name, the operands, the result name, the true and the false text) and returns "
     "the Result: the line it would print and the status it would exit with. Each argument is "
     "a str (encoded as UTF-8), bytes, bytearray or another object whose buffer holds bytes "
     "(items of format B, b or c). TypeError for another type or a buffer of wider items, "
     "ValueError for a NUL inside an argument, UnicodeEncodeError for a str with a lone "
     "surrogate."},
    {"evaluate_many", evaluate_many, METH_O,
     "evaluate_many(rows, /)\n--\n\n"
     "Evaluates each row, a sequence of arguments as evaluate() takes them, and returns the "
     "list of their Results in the same order. The rows are read in chunks, and each chunk is "
     "evaluated with the GIL released, so that other threads run meanwhile."},
    {NULL, NULL, 0, NULL},
};

static int module_exec(PyObject *module)
{
  ModuleState *state = module_state(module);
  const size_t length = vintrel_evaluate(0, NULL, NULL, 0, NULL);
  state->error_line = PyMem_Malloc(length == 0 ? 1 : length);
  if (state->error_line == NULL) {
    PyErr_NoMemory();
    return -1;
  }
  vintrel_evaluate(0, NULL, state->error_line, length, NULL);
  state->error_length = (Py_ssize_t)length;

  state->result_type = (PyTypeObject *)PyType_FromModuleAndSpec(module, &result_spec, NULL);
  if (state->result_type == NULL) {
    return -1;
  }
  if (PyModule_AddObjectRef(module, "Result", (PyObject *)state->result_type) < 0) {
    return -1;
  }
  if (PyModule_AddStringConstant(module, "__version__", VINTREL_VERSION_STRING) < 0) {
    return -1;
  }
  return 0;
}

static int module_traverse(PyObject *module, visitproc visit, void *arg)
{
  Py_VISIT(module_state(module)->result_type);
  return 0;
}

static int module_clear(PyObject *module)
{
  Py_CLEAR(module_state(module)->result_type);
  return 0;
}

static void module_free(void *op)
{
  PyObject *module = (PyObject *)op;
  module_clear(module);
  ModuleState *state = module_state(module);
  PyMem_Free(state->error_line);
  state->error_line = NULL;
}

/* No Py_mod_gil slot: a free-threaded interpreter enables the GIL again when it imports
 * the module. evaluate_many takes a list's item and then its own reference to it, which
 * is safe only while the GIL keeps other threads from changing the list in between; it
 * would need a critical section per row to run without it. */
static PyModuleDef_Slot module_slots[] = {
    {Py_mod_exec, (void *)module_exec},
#ifdef Py_mod_multiple_interpreters
    {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},
#endif
    {0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    .m_name = "vintrel._vintrel",
    .m_doc = "vintrel's evaluation in process, over libvintrel (see the package vintrel).",
    .m_size = sizeof(ModuleState),
    .m_methods = module_methods,
    .m_slots = module_slots,
    .m_traverse = module_traverse,
    .m_clear = module_clear,
    .m_free = module_free,
};

PyMODINIT_FUNC PyInit__vintrel(void) { return PyModuleDef_Init(&module_definition); }
