# shellcheck shell=bash
# A PostgreSQL server of its own for the extension's test and benchmark (sourced):
#
#   postgresql_install <build folder> <source folder>
#       the extension's files where the server reads them (pg_config --pkglibdir and
#       --sharedir): installed by cmake --install --component postgresql --prefix /usr when
#       root and they differ from the build's, and removed again at the end; otherwise
#       they must be there already, the same as the build's
#   postgresql_start
#       initdb and pg_ctl in a temporary folder ($work), listening only on a Unix socket
#       there; run by the user nobody when root, since the server refuses root. Exports
#       PGHOST, PGPORT and PGUSER, defines psql.
#
# At the exit of the script, also after a failure, the server is stopped and its folder
# and the files installed for it are removed.
pg_config=${PG_CONFIG:-pg_config}
bindir=$("$pg_config" --bindir)
pkglibdir=$("$pg_config" --pkglibdir)
sharedir=$("$pg_config" --sharedir)
echo "postgresql: $("$pg_config" --version), $bindir"

work=$(mktemp -d /tmp/vintrel-postgresql.XXXXXX)
chmod 0755 "$work"
as_server=()
if [[ $(id -u) -eq 0 ]]; then
  as_server=(runuser -u nobody --)
  chown nobody "$work"
fi
data=$work/data
socket=$work
port=54329
installed=()
postgresql_stop() {
  "${as_server[@]}" "$bindir/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$work"
  [[ ${#installed[@]} -eq 0 ]] || rm -f "${installed[@]}"
}
trap postgresql_stop EXIT

postgresql_install() {
  local build=$1 source_dir=$2 file
  echo "== postgresql: the extension in $pkglibdir and $sharedir/extension"
  # Each built file and where the server reads it.
  local pairs=("$build/sql/postgresql/vintrel.so:$pkglibdir/vintrel.so")
  for file in "$source_dir"/bindings/postgresql/vintrel.control "$source_dir"/bindings/postgresql/vintrel--*.sql; do
    pairs+=("$file:$sharedir/extension/${file##*/}")
  done
  differing() {
    local pair
    for pair in "${pairs[@]}"; do
      if ! cmp -s "${pair%%:*}" "${pair#*:}"; then echo "${pair#*:}"; fi
    done
  }
  if [[ $(id -u) -eq 0 && -n $(differing) ]]; then
    cmake --install "$build" --component postgresql --prefix /usr >/dev/null
    mapfile -t installed <"$build/install_manifest_postgresql.txt" # its last line has no line break
  fi
  if [[ -n $(differing) ]]; then
    echo "postgresql: not the build's files: $(differing | paste -sd' '); install them first (as root:" \
      "cmake --install $build --component postgresql --prefix /usr)"
    exit 1
  fi
}

postgresql_start() {
  echo "== postgresql: a server of its own in $work (Unix socket only)"
  # From the server's folder: the user nobody may not enter the current one.
  (cd "$work" && "${as_server[@]}" "$bindir/initdb" -D "$data" -E UTF8 --locale=C -A trust -U postgres) \
    >"$work/initdb.log" 2>&1 || { cat "$work/initdb.log"; exit 1; }
  (cd "$work" && "${as_server[@]}" "$bindir/pg_ctl" -D "$data" -l "$work/server.log" -w \
    -o "-c listen_addresses='' -c unix_socket_directories='$socket' -p $port -c fsync=off" start) \
    >/dev/null || { cat "$work/server.log"; exit 1; }
  export PGHOST=$socket PGPORT=$port PGUSER=postgres
}

psql() { "$bindir/psql" -X -q -v ON_ERROR_STOP=1 "$@"; }
