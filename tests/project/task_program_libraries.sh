#!/bin/bash
# The scheduled-task program needs no display: neither it nor any library it
# loads (ldd follows them all) is Qt Widgets or Qt GUI, while Qt Core is
# there (the check reads a real list).
# Usage: task_program_libraries.sh PROGRAM
set -u
program=$1
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
needed=$(readelf -d "$program" | awk '/NEEDED/ {print $NF}')
loaded=$(ldd "$program") || { echo "ldd failed on $program" >&2; exit 1; }
status=0
grep -q 'libQt6Core' <<<"$needed" || { echo "Qt Core is not among the needed libraries:"$'\n'"$needed" >&2; status=1; }
if grep -E 'libQt6(Widgets|Gui|OpenGL|PrintSupport)' <<<"$needed$loaded" >&2; then
  echo "the scheduled-task program links a windowing library (above)" >&2
  status=1
fi
exit $status
