/*
 * The PostgreSQL face of libvintrel: the C functions behind the extension's SQL
 * functions (vintrel--<version>.sql):
 *
 *   vintrel(text, VARIADIC text[]) -> text       the line
 *   vintrel_status(text, VARIADIC text[]) -> int the status (0 or 1)
 *   the same with 1 to 6 text arguments listed, which the planner prefers for a call that
 *   lists them: the executor then builds no array per row
 *   the same over bytea, for arguments or lines that are not valid in the database's
 *   encoding, returning bytea for the line
 *
 * The first argument is the function name, the array the rest of the vector that the
 * executable receives after its own name. The SQL functions are STRICT, so a NULL name or
 * array gives NULL before any call; a NULL element of the array gives NULL too, wherever it
 * stands. A NUL byte in any bytea argument, also one past the sixth, is an error: no
 * process could receive it. A text line is checked to be valid in the database's encoding
 * before it is returned.
 */
#include "postgres.h"

#include "catalog/pg_type.h"
#include "fmgr.h"
#include "mb/pg_wchar.h"
#include "utils/array.h"
#include "utils/builtins.h"

#include <string.h>

#include <vintrel/vintrel.h>

PG_MODULE_MAGIC;

/* Arguments after the sixth change nothing: the executable ignores them. */
#define MOST_ARGUMENTS 6
/* The arguments' texts with their terminating NULs: here when they fit, else palloc'd. */
#define ROOM_ON_STACK 1024
/* Most lines fit here; a longer one is evaluated again into its own memory. */
#define LINE_ON_STACK 512

/* The vector being gathered: its texts and the room their bytes are copied to. */
typedef struct Vector
{
	const char *texts[MOST_ARGUMENTS];
	int			count;
	char	   *room;
	size_t		room_left;
} Vector;

/* Appends one argument's bytes, NUL-terminated; a bytea with a NUL inside is refused (a
 * text never holds one), also past the sixth argument: the program ignores those, but no
 * process could receive one with a NUL either, so the other faces refuse it too. */
static void
add_argument(Vector *vector, Datum value, bool bytes)
{
	struct varlena *data;
	size_t		length;
	char	   *copy;

	if (vector->count == MOST_ARGUMENTS && !bytes)
		return;
	data = bytes ? (struct varlena *) DatumGetByteaPP(value) : (struct varlena *) DatumGetTextPP(value);
	/* With PostgreSQL 17's headers (varatt.h) the macro's short-header branch takes a
	 * size_t from an int, which -Wsign-conversion reports where it is expanded; the
	 * size of a varlena's data is never negative. */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-conversion"
	length = VARSIZE_ANY_EXHDR(data);
#pragma GCC diagnostic pop
	if (bytes && memchr(VARDATA_ANY(data), '\0', length) != NULL)
		ereport(ERROR,
				(errcode(ERRCODE_INVALID_PARAMETER_VALUE),
				 errmsg("vintrel: an argument holds a NUL byte, which no command line can carry")));
	if (vector->count == MOST_ARGUMENTS)
		return;
	if (length < vector->room_left)
	{
		copy = vector->room;
		vector->room += length + 1;
		vector->room_left -= length + 1;
	}
	else
		copy = palloc(length + 1);
	memcpy(copy, VARDATA_ANY(data), length);
	copy[length] = '\0';
	vector->texts[vector->count++] = copy;
}

/*
 * Gathers the vector from the arguments; false when one is NULL. The VARIADIC forms get
 * the name and an array; the forms with 2 to 6 text arguments (which spare the executor
 * building an array per row) get each argument by itself. A NULL anywhere gives NULL
 * before any argument is read, as STRICT does for the listed ones, so that a NUL byte in
 * another argument does not make it an error (as in SQLite).
 */
static bool
gather(FunctionCallInfo fcinfo, bool bytes, bool variadic, Vector *vector)
{
	ArrayType  *array;
	Datum	   *elements;
	int			elements_count;
	int			i;

	if (!variadic || PG_NARGS() < 2)
	{
		for (i = 0; i < PG_NARGS(); ++i)
		{
			if (PG_ARGISNULL(i))
				return false;
			add_argument(vector, PG_GETARG_DATUM(i), bytes);
		}
		return true;
	}
	array = PG_GETARG_ARRAYTYPE_P(1);
	if (ARR_NDIM(array) > 1)
		ereport(ERROR,
				(errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
				 errmsg("vintrel: the operands must be a one-dimensional array")));
	if (array_contains_nulls(array))
		return false;
	add_argument(vector, PG_GETARG_DATUM(0), bytes);
	/* No NULL element is left, so deconstruct_array needs no place for their flags. */
	deconstruct_array(array, bytes ? BYTEAOID : TEXTOID, -1, false, TYPALIGN_INT, &elements, NULL,
					  &elements_count);
	for (i = 0; i < elements_count; ++i)
		add_argument(vector, elements[i], bytes);
	return true;
}

/* The line as a varlena (text or bytea: the same layout). */
static Datum
line_of(FunctionCallInfo fcinfo, bool bytes, bool variadic)
{
	char		room[ROOM_ON_STACK];
	Vector		vector = {{NULL}, 0, room, sizeof room};
	char		line[LINE_ON_STACK];
	size_t		length;
	int			status;
	struct varlena *result;

	if (!gather(fcinfo, bytes, variadic, &vector))
		PG_RETURN_NULL();
	/* Evaluated once into the stack; only a line longer than that is evaluated again,
	 * straight into its varlena. */
	length = vintrel_evaluate(vector.count, vector.texts, line, sizeof line, &status);
	result = (struct varlena *) palloc(VARHDRSZ + length);
	SET_VARSIZE(result, VARHDRSZ + length);
	if (length <= sizeof line)
		memcpy(VARDATA(result), line, length);
	else
		vintrel_evaluate(vector.count, vector.texts, VARDATA(result), length, &status);
	if (!bytes)
		pg_verifymbstr(VARDATA(result), (int) length, false);
	PG_RETURN_POINTER(result);
}

static Datum
status_of(FunctionCallInfo fcinfo, bool bytes, bool variadic)
{
	char		room[ROOM_ON_STACK];
	Vector		vector = {{NULL}, 0, room, sizeof room};
	int			status;

	if (!gather(fcinfo, bytes, variadic, &vector))
		PG_RETURN_NULL();
	vintrel_evaluate(vector.count, vector.texts, NULL, 0, &status);
	PG_RETURN_INT32(status);
}

PG_FUNCTION_INFO_V1(pg_vintrel_line);
Datum
pg_vintrel_line(PG_FUNCTION_ARGS)
{
	return line_of(fcinfo, false, true);
}

PG_FUNCTION_INFO_V1(pg_vintrel_status);
Datum
pg_vintrel_status(PG_FUNCTION_ARGS)
{
	return status_of(fcinfo, false, true);
}

PG_FUNCTION_INFO_V1(pg_vintrel_line_arguments);
Datum
pg_vintrel_line_arguments(PG_FUNCTION_ARGS)
{
	return line_of(fcinfo, false, false);
}

PG_FUNCTION_INFO_V1(pg_vintrel_status_arguments);
Datum
pg_vintrel_status_arguments(PG_FUNCTION_ARGS)
{
	return status_of(fcinfo, false, false);
}

PG_FUNCTION_INFO_V1(pg_vintrel_line_bytea);
Datum
pg_vintrel_line_bytea(PG_FUNCTION_ARGS)
{
	return line_of(fcinfo, true, true);
}

PG_FUNCTION_INFO_V1(pg_vintrel_status_bytea);
Datum
pg_vintrel_status_bytea(PG_FUNCTION_ARGS)
{
	return status_of(fcinfo, true, true);
}
