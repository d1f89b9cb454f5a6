# shellcheck shell=bash
# Sourced by the Windows test scripts: Wine's settings, a scratch folder $work, and the
# prefix. A WINEPREFIX that is set is used as it is, and its wine server is left to stop
# by itself; otherwise a temporary prefix is made in $work, and at the end its server is
# stopped and $work removed.
#
# Environment: VINTREL_WINE (default wine).

wine=${VINTREL_WINE:-wine}
export WINEDEBUG=-all
# No Mono or Gecko: console programs need neither, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the arguments it is given in the locale's character set and takes the
# Windows code page from the locale: a UTF-8 locale that every Debian system has gives
# UTF-8 arguments and code page 1252 (in the C locale Wine would strip the eighth bit).
export LC_ALL=C.UTF-8

work=$(mktemp -d)
own_prefix=false
if [[ -z ${WINEPREFIX:-} ]]; then
  export WINEPREFIX="$work/prefix"
  own_prefix=true
fi
wine_session_end() {
  if $own_prefix; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap wine_session_end EXIT
