#!/bin/bash
# A program that runs without a display (the scheduled-task program, the
# headless test of the shop models): neither it nor any library it loads
# (ldd follows them all) is Qt Widgets or Qt GUI, while Qt Core is there (the
# check reads a real list). With --images Qt GUI may be there, for its
# pictures (QImage, drawn without a display: the uploads' conversion), but
# still no Qt Widgets, OpenGL or Print Support.
# Usage: program_links_no_widgets.sh [--images] PROGRAM
set -u
windowing='libQt6(Widgets|Gui|OpenGL|PrintSupport)'
if [ "${1:-}" = --images ]; then
  windowing='libQt6(Widgets|OpenGL|PrintSupport)'
  shift
fi
program=$1
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
name=${program##*/}
needed=$(readelf -d "$program" | awk '/NEEDED/ {print $NF}')
loaded=$(ldd "$program") || { echo "ldd failed on $program" >&2; exit 1; }
status=0
grep -q 'libQt6Core' <<<"$needed" || { echo "Qt Core is not among the needed libraries of $name:"$'\n'"$needed" >&2; status=1; }
if grep -E "$windowing" <<<"$needed$loaded" >&2; then
  echo "$name links a windowing library (above)" >&2
  status=1
fi
exit $status
