-- vintrel 1.0: the functions of the extension. A later version adds
-- vintrel--1.0--<next>.sql with the changes, for ALTER EXTENSION vintrel UPDATE.
\echo Use "CREATE EXTENSION vintrel" to load this file. \quit

-- The line the vintrel program prints for the vector (function, operand...), and the
-- status it exits with. Arguments after the sixth are ignored, as by the program.
CREATE FUNCTION vintrel(text, VARIADIC text[]) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel(text) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text, VARIADIC text[]) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The same with 2 to 6 text arguments written out: the planner takes these for calls
-- that list their arguments, which spares building an array for each row.
CREATE FUNCTION vintrel(text, text) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel(text, text, text) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel(text, text, text, text) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel(text, text, text, text, text) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel(text, text, text, text, text, text) RETURNS text
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text, text) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text, text, text) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text, text, text, text) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text, text, text, text, text) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(text, text, text, text, text, text) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_arguments' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- The same over bytes, for arguments or lines that are not valid in the database's
-- encoding: the line comes back as bytea, byte for byte.
CREATE FUNCTION vintrel(bytea, VARIADIC bytea[]) RETURNS bytea
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_bytea' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel(bytea) RETURNS bytea
  AS 'MODULE_PATHNAME', 'pg_vintrel_line_bytea' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(bytea, VARIADIC bytea[]) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_bytea' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION vintrel_status(bytea) RETURNS integer
  AS 'MODULE_PATHNAME', 'pg_vintrel_status_bytea' LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
