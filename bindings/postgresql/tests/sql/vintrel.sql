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

-- Bytes: the bytea functions take and give bytes that need not be valid UTF-8.
SELECT vintrel('\x61737369676e'::bytea, '\xff80'::bytea, '\x76'::bytea);
SELECT vintrel_status('\x6774'::bytea, '10'::bytea, '9.5'::bytea);
SELECT encode(vintrel('assign'::bytea, '\xe9'::bytea), 'escape');
-- A NUL byte cannot be an argument of a process: an error, never a line.
SELECT vintrel('assign'::bytea, '\x610062'::bytea);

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
