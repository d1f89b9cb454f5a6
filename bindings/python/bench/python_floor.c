/*
 * The floor of the Python package for bench/faces.sh: what any CPython face must do for
 * an evaluation without evaluating. one(*args) and many(rows) take the arguments as
 * vintrel.evaluate() and vintrel.evaluate_many() do, walk them, take each argument's
 * bytes (a str's UTF-8, a bytes object's own) and make one str per row, which one()
 * returns and many() returns in a list.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>

/* The str made for a row: as long as a short answer line. */
static const char ANSWER[] = "result=12&copyright=Brellwin";

/* The bytes of one argument: their size, or -1 with an exception set. */
static Py_ssize_t argument_size(PyObject *argument)
{
  if (PyUnicode_Check(argument)) {
    Py_ssize_t size = 0;
    return PyUnicode_AsUTF8AndSize(argument, &size) == NULL ? -1 : size;
  }
  if (PyBytes_Check(argument)) {
    return PyBytes_GET_SIZE(argument);
  }
  PyErr_SetString(PyExc_TypeError, "an argument must be a str or bytes");
  return -1;
}

/* The row's str from its arguments, or NULL with an exception set. */
static PyObject *row_answer(PyObject *const *arguments, Py_ssize_t count)
{
  Py_ssize_t bytes = 0;
  for (Py_ssize_t i = 0; i < count; ++i) {
    const Py_ssize_t size = argument_size(arguments[i]);
    if (size < 0) {
      return NULL;
    }
    bytes += size;
  }
  /* The sum of the sizes decides nothing, but is used: no compiler may skip the walk. */
  return PyUnicode_FromStringAndSize(ANSWER, bytes >= 0 ? (Py_ssize_t)sizeof ANSWER - 1 : 0);
}

static PyObject *one(PyObject *module, PyObject *const *arguments, Py_ssize_t count)
{
  (void)module;
  return row_answer(arguments, count);
}

static PyObject *many(PyObject *module, PyObject *rows)
{
  (void)module;
  PyObject *sequence = PySequence_Fast(rows, "rows must be a sequence");
  if (sequence == NULL) {
    return NULL;
  }
  const Py_ssize_t count = PySequence_Fast_GET_SIZE(sequence);
  PyObject *answers = PyList_New(count);
  for (Py_ssize_t i = 0; answers != NULL && i < count; ++i) {
    PyObject *row = PySequence_Fast(PySequence_Fast_GET_ITEM(sequence, i), "a row must be a sequence");
    PyObject *answer = row == NULL ? NULL : row_answer(PySequence_Fast_ITEMS(row), PySequence_Fast_GET_SIZE(row));
    Py_XDECREF(row);
    if (answer == NULL) {
      Py_CLEAR(answers);
      break;
    }
    PyList_SET_ITEM(answers, i, answer);
  }
  Py_DECREF(sequence);
  return answers;
}

static PyMethodDef methods[] = {
    {"one", (PyCFunction)(void (*)(void))one, METH_FASTCALL, "one(*args): the floor of vintrel.evaluate"},
    {"many", many, METH_O, "many(rows): the floor of vintrel.evaluate_many"},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "vintrel_python_floor", NULL, 0, methods,
                                    NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit_vintrel_python_floor(void) { return PyModule_Create(&module); }
