/*
 * The PostgreSQL face of libvintrel: the C functions behind the extension's SQL
 * functions (vintrel--<version>.sql):
 *
 *   vintrel(text, VARIADIC text[]) -> text       the line
 *   vintrel_status(text, VARIADIC text[]) -> int the status (0 or 1)
 *   the same over bytea, for arguments or lines that are not valid in the database's
 *   encoding, returning bytea for the line
 *
 * The first argument is the function name, the array the rest of the vector that the
 * executable receives after its own name. The SQL functions are STRICT, so a NULL name or
 * array gives NULL before any call; a NULL element of the array gives NULL too. A NUL byte
 * inside a bytea argument is an error: no process could receive it. A text line is checked
 * to be valid in the database's encoding before it is returned.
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

/* The bytes of one argument as a NUL-terminated text in the current memory context; a
 * bytea with a NUL inside is refused. */
static const char *
argument_text(Datum value, bool bytes)
{
	if (bytes)
	{
		bytea	   *data = DatumGetByteaPP(value);
		size_t		length = VARSIZE_ANY_EXHDR(data);
		char	   *text = palloc(length + 1);

		memcpy(text, VARDATA_ANY(data), length);
		text[length] = '\0';
		if (memchr(text, '\0', length) != NULL)
			ereport(ERROR,
					(errcode(ERRCODE_INVALID_PARAMETER_VALUE),
					 errmsg("vintrel: an argument holds a NUL byte, which no command line can carry")));
		return text;
	}
	return text_to_cstring(DatumGetTextPP(value));
}

/* Gathers the vector from the name and the array; false when an element is NULL. */
static bool
gather(FunctionCallInfo fcinfo, bool bytes, const char *texts[MOST_ARGUMENTS], int *count)
{
	ArrayType  *array;
	Datum	   *elements;
	bool	   *nulls;
	int			elements_count;
	int			i;

	texts[0] = argument_text(PG_GETARG_DATUM(0), bytes);
	*count = 1;
	if (PG_NARGS() < 2)
		return true;
	array = PG_GETARG_ARRAYTYPE_P(1);
	if (ARR_NDIM(array) > 1)
		ereport(ERROR,
				(errcode(ERRCODE_ARRAY_SUBSCRIPT_ERROR),
				 errmsg("vintrel: the operands must be a one-dimensional array")));
	deconstruct_array(array, bytes ? BYTEAOID : TEXTOID, -1, false, TYPALIGN_INT, &elements, &nulls,
					  &elements_count);
	for (i = 0; i < elements_count; ++i)
	{
		if (nulls[i])
			return false;
		if (*count < MOST_ARGUMENTS)
			texts[(*count)++] = argument_text(elements[i], bytes);
	}
	return true;
}

/* The line as a varlena (text or bytea: the same layout). */
static Datum
line_of(FunctionCallInfo fcinfo, bool bytes)
{
	const char *texts[MOST_ARGUMENTS];
	int			count;
	size_t		length;
	int			status;
	struct varlena *result;

	if (!gather(fcinfo, bytes, texts, &count))
		PG_RETURN_NULL();
	length = vintrel_evaluate(count, texts, NULL, 0, NULL);
	result = (struct varlena *) palloc(VARHDRSZ + length);
	SET_VARSIZE(result, VARHDRSZ + length);
	vintrel_evaluate(count, texts, VARDATA(result), length, &status);
	if (!bytes)
		pg_verifymbstr(VARDATA(result), (int) length, false);
	PG_RETURN_POINTER(result);
}

static Datum
status_of(FunctionCallInfo fcinfo, bool bytes)
{
	const char *texts[MOST_ARGUMENTS];
	int			count;
	int			status;

	if (!gather(fcinfo, bytes, texts, &count))
		PG_RETURN_NULL();
	vintrel_evaluate(count, texts, NULL, 0, &status);
	PG_RETURN_INT32(status);
}

PG_FUNCTION_INFO_V1(pg_vintrel_line);
Datum
pg_vintrel_line(PG_FUNCTION_ARGS)
{
	return line_of(fcinfo, false);
}

PG_FUNCTION_INFO_V1(pg_vintrel_status);
Datum
pg_vintrel_status(PG_FUNCTION_ARGS)
{
	return status_of(fcinfo, false);
}

PG_FUNCTION_INFO_V1(pg_vintrel_line_bytea);
Datum
pg_vintrel_line_bytea(PG_FUNCTION_ARGS)
{
	return line_of(fcinfo, true);
}

PG_FUNCTION_INFO_V1(pg_vintrel_status_bytea);
Datum
pg_vintrel_status_bytea(PG_FUNCTION_ARGS)
{
	return status_of(fcinfo, true);
}
