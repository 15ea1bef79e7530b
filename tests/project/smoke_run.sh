#!/bin/bash
# Runs the program once, as on a fresh machine: an empty home of its own
# (settings, data folder with the local server, instance lock), removed
# afterwards whatever the outcome, so that no run leaves anything behind.
# Usage: smoke_run.sh PROGRAM
set -u
program=$1
home=$(mktemp -d "${TMPDIR:-/tmp}/tb-smoke-XXXXXX") || exit 1
# A local server the program left running (it crashed or was killed) must
# not outlive its folder: what a pid file there names, run from there, goes.
cleanup() {
    local pidfile pid
    while IFS= read -r -d '' pidfile; do
        pid=$(head -n 1 "$pidfile" 2>/dev/null)
        [[ "$pid" =~ ^[0-9]+$ ]] || continue
        # A process in the middle of starting its program shows no command
        # line for a moment: look again before passing it by.
        local cmdline="" _
        for _ in $(seq 10); do
            cmdline=$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null)
            [ -n "$cmdline" ] || [ ! -e "/proc/$pid" ] && break
            sleep 0.1
        done
        grep -qF -- "$home" <<<"$cmdline" || continue
        kill "$pid" 2>/dev/null
        for _ in $(seq 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null
    done < <(find "$home" -name '*.pid' -print0 2>/dev/null)
    rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
env QT_QPA_PLATFORM=offscreen TILLBAY_AUTOCLOSE_MS=500 HOME="$home" \
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" "$program"
code=$?
# A fresh home means a first run: the sample shop must have come up.
if [ "$code" -eq 0 ] && ! grep -rqs --include='*.log' 'Connected to "Sandbox (Sample Data)"' "$home/data"/*/Logs; then
    echo "the program did not connect to its sample shop" >&2
    code=1
fi
exit "$code"
