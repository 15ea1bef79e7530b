#!/bin/bash
# The README says what the program does today: every ribbon command of the
# shop whose window the program registers stands in it by its caption
# (within double quotes), and it no longer says that the windows are
# missing. Usage: readme_names_the_windows.sh SOURCE_DIR
set -u
src=$1
readme="$src/README.md"
actions="$src/src/app/ManagerActions.cpp"
status=0
# Collapse the README's line breaks, so that a caption may wrap.
text=$(tr '\n' ' ' <"$readme" | tr -s ' ')
commands=$(grep -rhoE 'RegisterMainCommand\(QStringLiteral\("ac[A-Za-z]+"\)' "$src/src" |
    sed -E 's/.*"(ac[A-Za-z]+)".*/\1/' | sort -u)
for command in $commands; do
    caption=$(grep -oE "\"$command\", \"[^\"]+\"" "$actions" | head -n 1 |
        sed -E 's/.*", "([^"]+)"/\1/; s/&&/\&/g')
    [ -n "$caption" ] || continue  # a command of the main window itself
    if ! grep -qF "\"$caption\"" <<<"$text"; then
        echo "README.md does not name \"$caption\" ($command), whose window exists" >&2
        status=1
    fi
done
for stale in "nothing in the window calls" "the entity windows, the preferences dialog"; do
    if grep -qiF "$stale" <<<"$text"; then
        echo "README.md still says: $stale" >&2
        status=1
    fi
done
exit "$status"
