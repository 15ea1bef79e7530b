#!/bin/bash
# The smoke run stops a local server its program left running before it
# removes the home: a stand-in program starts a process named after the
# home's server folder, leaves its pid file there and ends with an error.
# Usage: smoke_run_cleanup.sh SMOKE_RUN_SCRIPT
set -u
smoke=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tb-smoke-cleanup-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
cat >"$work/program" <<'PROGRAM'
#!/bin/bash
folder="$XDG_DATA_HOME/app/LocalMySQLData"
mkdir -p "$folder"
bash -c 'exec -a "mysqld --datadir=$0" sleep 300' "$folder" </dev/null >/dev/null 2>&1 &
echo $! >"$folder/mysqld.pid"
echo $! >"$SEEN_PID"
exit 1
PROGRAM
chmod +x "$work/program"
SEEN_PID="$work/pid" bash "$smoke" "$work/program" >/dev/null 2>&1
code=$?
pid=$(cat "$work/pid" 2>/dev/null)
if [ -z "$pid" ]; then
    echo "the stand-in program did not run" >&2
    exit 1
fi
# Running, that is: a process that has ended but was not reaped yet by
# whoever adopted it (a zombie, state Z) is gone for this purpose.
running() {
    local state
    state=$(sed -E 's/^.*\) ([A-Za-z]).*$/\1/' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
status=0
if running "$pid"; then
    echo "the server process $pid outlived the smoke run" >&2
    kill -9 "$pid"
    status=1
fi
if [ "$code" -eq 0 ]; then
    echo "a failing program made the smoke run pass" >&2
    status=1
fi
exit "$status"
