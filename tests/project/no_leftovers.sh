#!/bin/bash
# Test programs must leave nothing in the temporary folder, run after run:
# runs the given test programs (each with its GoogleTest filter) with a
# private TMPDIR and fails when anything is left in it.
# Usage: no_leftovers.sh PROGRAM FILTER [PROGRAM FILTER...]
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tb-leftovers-XXXXXX") || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/tmp" "$root/runtime"
chmod 700 "$root/runtime"
status=0
while [ $# -ge 2 ]; do
    program=$1
    filter=$2
    shift 2
    if ! out=$(TMPDIR="$root/tmp" XDG_RUNTIME_DIR="$root/runtime" QT_QPA_PLATFORM=offscreen \
        "$program" --gtest_filter="$filter" 2>&1); then
        printf '%s\n' "$out" | tail -n 40
        echo "$(basename "$program") $filter failed" >&2
        status=1
    fi
    left=$(find "$root/tmp" -mindepth 1 -maxdepth 1)
    if [ -n "$left" ]; then
        echo "$(basename "$program") $filter left behind:" >&2
        printf '%s\n' "$left" >&2
        status=1
        rm -rf "${root:?}/tmp" && mkdir -p "$root/tmp"
    fi
done
exit "$status"
