-- The extension through SQL: its functions, their NULL and type rules, their use in
-- indexes, generated columns and parallel plans, and its life cycle.
CREATE EXTENSION vintrel;
\dx vintrel

-- A report's rows, each with the vector a report generator would pass to the program.
CREATE TABLE report (id int PRIMARY KEY, function text, first text, second text);
INSERT INTO report VALUES
  (1, 'equals', 'Yes', 'yes'), (2, 'gt', '10', '9.5'), (3, 'lt', '10', '9.5'),
  (4, '+', '7', '5'), (5, '%', '-7', '3'), (6, '/', '7', '0'), (7, 'contains', 'a&b=c', '&'),
  (8, 'frobnicate', '1', '2'), (9, '*', '65536', '65536'), (10, 'gt', '+NAN', '1');
SELECT id, vintrel(function, first, second) AS line, vintrel_status(function, first, second) AS status
  FROM report ORDER BY id;

-- The result name and the true and false texts; single-operand functions take the third
-- argument as their name; arguments past the sixth are ignored.
SELECT vintrel('gt', '10', '9.5', 'bigger', 'yes', 'no');
SELECT vintrel('round', '2.5', 'n', 'm');
SELECT vintrel('assign', 'a&b=c', 'v');
SELECT vintrel('lt', '1', '2', 'r', 't', 'f', 'ignored', 'also ignored');
SELECT vintrel('+', '7'), vintrel_status('+', '7');
SELECT vintrel('gt'), vintrel_status('gt');
SELECT vintrel('gt', VARIADIC ARRAY[]::text[]);

-- Numbers reach the functions as text: cast them, and the text is what is compared.
SELECT vintrel('gt', 9.5::text, 10::text), vintrel('gt', 1e3::float8::text, '999.5');
SELECT vintrel('rounddown', 3000000000::bigint::text);

-- NULL: a NULL function name, operand, array or array element gives NULL.
SELECT vintrel(NULL, '1', '2') IS NULL AS name, vintrel('gt', NULL, '2') IS NULL AS operand,
       vintrel_status('gt', '1', NULL) IS NULL AS status, vintrel('gt', VARIADIC NULL::text[]) IS NULL AS array,
       vintrel_status('gt', VARIADIC ARRAY['1', NULL]) IS NULL AS element,
       vintrel('assign'::bytea, NULL::bytea) IS NULL AS bytes;
-- Also an element past the sixth argument, which the program would ignore.
SELECT vintrel('lt', VARIADIC ARRAY['1', '2', 'r', 't', 'f', 'ignored', NULL]) IS NULL AS text,
       vintrel_status('lt'::bytea, VARIADIC ARRAY['1', '2', 'r', 't', 'f', NULL]::bytea[]) IS NULL AS bytes;
-- NULL comes before a NUL byte (below: an error) in another argument, as in SQLite.
SELECT vintrel('\x00'::bytea, VARIADIC ARRAY['1', NULL]::bytea[]) IS NULL AS name,
       vintrel_status('gt'::bytea, VARIADIC ARRAY['\x3100', NULL]::bytea[]) IS NULL AS operand;

-- Bytes: the bytea functions take and give bytes that need not be valid UTF-8.
SELECT vintrel('\x61737369676e'::bytea, '\xff80'::bytea, '\x76'::bytea);
SELECT vintrel_status('\x6774'::bytea, '10'::bytea, '9.5'::bytea);
SELECT encode(vintrel('assign'::bytea, '\xe9'::bytea), 'escape');
-- A NUL byte cannot be an argument of a process: an error, never a line.
SELECT vintrel('assign'::bytea, '\x610062'::bytea);
-- Wherever the NUL stands: first or last in an argument, in the name, in an argument past
-- the sixth (ignored by the program, but no process could receive it either), in one
-- longer than the stack room; through either function (the last call, without one, is
-- answered).
CREATE FUNCTION refusal(call text) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
  EXECUTE 'SELECT ' || call;
  RETURN 'answered';
EXCEPTION WHEN invalid_parameter_value THEN
  RETURN SQLERRM;
END $$;
SELECT call, refusal(call) FROM (VALUES
  ($$vintrel('assign'::bytea, '\x6100'::bytea)$$),
  ($$vintrel('assign'::bytea, '\x0061'::bytea)$$),
  ($$vintrel_status('gt'::bytea, '\x3100'::bytea, '1'::bytea)$$),
  ($$vintrel_status('gt'::bytea, '\x610062'::bytea, '1'::bytea)$$),
  ($$vintrel('\x61737369676e00'::bytea)$$),
  ($$vintrel_status('\x677400'::bytea, '1'::bytea, '2'::bytea)$$),
  ($$vintrel('assign'::bytea, VARIADIC ARRAY['x', 'v', '4', '5', '6', '\x00']::bytea[])$$),
  ($$vintrel_status('gt'::bytea, VARIADIC ARRAY['1', '2', 'r', 't', 'f', 'g', '\x6100']::bytea[])$$),
  ($$vintrel('assign'::bytea, decode(repeat('61', 2000) || '00', 'hex'))$$),
  ($$vintrel('assign'::bytea, '\x61'::bytea, 'v'::bytea)$$)) AS calls(call);
DROP FUNCTION refusal(text);
-- The operands must be a list, not a table.
SELECT vintrel('gt', VARIADIC ARRAY[['10', '9.5']]);
SELECT vintrel_status('gt'::bytea, VARIADIC ARRAY[['10'], ['9.5']]::bytea[]);

-- Usable wherever an immutable function is: a generated column, an expression index.
CREATE TABLE prices (id int PRIMARY KEY, price text, threshold text,
                     above int GENERATED ALWAYS AS (vintrel_status('gt', price, threshold)) STORED);
INSERT INTO prices (id, price, threshold)
  SELECT g, (g % 200)::text || '.5', '100' FROM generate_series(1, 2000) g;
CREATE INDEX prices_verdict ON prices (vintrel('gt', price, threshold, 'verdict', 'above', 'below'));
ANALYZE prices;
SELECT count(*) FILTER (WHERE above = 1) AS above, count(*) FILTER (WHERE above = 0) AS below FROM prices;
SET enable_seqscan = off;
EXPLAIN (COSTS OFF)
  SELECT count(*) FROM prices
  WHERE vintrel('gt', price, threshold, 'verdict', 'above', 'below') = 'verdict=above&copyright=Brellwin';
SELECT count(*) FROM prices
  WHERE vintrel('gt', price, threshold, 'verdict', 'above', 'below') = 'verdict=above&copyright=Brellwin';
RESET enable_seqscan;

-- The catalogue says what the planner relies on.
SELECT proname, pg_get_function_identity_arguments(oid) AS arguments, provolatile, proisstrict, proparallel
  FROM pg_proc WHERE proname IN ('vintrel', 'vintrel_status') ORDER BY 1, 2;

-- Lines longer than the module's stack buffer, listed and VARIADIC: the whole line.
SELECT length(vintrel('assign', repeat('x', 2000))) AS listed,
       length(vintrel('assign', VARIADIC ARRAY[repeat('x', 2000)])) AS variadic,
       vintrel('assign', repeat('x', 2000)) = 'result=' || repeat('x', 2000) || '&copyright=Brellwin' AS whole;

-- Lines of 511 to 513 bytes, about the 512 the module writes on its stack, listed,
-- VARIADIC and as bytes: the whole line, none of the stack past it.
SELECT n + 26 AS bytes, length(listed) AS listed, length(in_array) AS in_array, length(bytes) AS bytea,
       listed = line AND in_array = line AND bytes = convert_to(line, 'UTF8') AS whole
  FROM (VALUES (485), (486), (487)) AS v(n),
       LATERAL (SELECT 'result=' || repeat('x', n) || '&copyright=Brellwin' AS line,
                       vintrel('assign', repeat('x', n)) AS listed,
                       vintrel('assign', VARIADIC ARRAY[repeat('x', n)]) AS in_array,
                       vintrel('assign'::bytea, convert_to(repeat('x', n), 'UTF8')) AS bytes) AS l;

-- Arguments that fill the 1,024 bytes of stack room with their NULs (7 of them the name),
-- and one byte more, with a long one after them: the whole line, and the right status.
SELECT n + 8 AS room, length(listed) AS listed, length(in_array) AS in_array, listed = line AND in_array = line AS whole,
       vintrel_status('equals', repeat('x', n), repeat('x', n)) AS status
  FROM (VALUES (1015), (1016), (1017)) AS v(n),
       LATERAL (SELECT repeat('v', 3000) || '=' || repeat('x', n) || '&copyright=Brellwin' AS line,
                       vintrel('assign', repeat('x', n), repeat('v', 3000)) AS listed,
                       vintrel('assign', VARIADIC ARRAY[repeat('x', n), repeat('v', 3000)]) AS in_array) AS l;

-- A plan with parallel workers: the functions run in them.
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 2;
EXPLAIN (COSTS OFF) SELECT count(*) FROM prices WHERE vintrel_status('gt', price, threshold) = 1;
SELECT count(*) FROM prices WHERE vintrel_status('gt', price, threshold) = 1;
RESET ALL;

-- The life cycle: the installed version is the newest, DROP leaves nothing behind.
ALTER EXTENSION vintrel UPDATE;
SELECT extversion FROM pg_extension WHERE extname = 'vintrel';
DROP TABLE prices;
DROP EXTENSION vintrel;
SELECT count(*) FROM pg_proc WHERE proname IN ('vintrel', 'vintrel_status');
CREATE EXTENSION vintrel;
SELECT vintrel('+', '7', '5');
DROP EXTENSION vintrel CASCADE;
