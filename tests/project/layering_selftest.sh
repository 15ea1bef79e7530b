#!/usr/bin/env bash
# Runs the layering check on small trees: a clean one must pass, and each
# kind of bad include, and a declaration outside namespace tb, must be reported.
set -u
check="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

make_tree() {
  rm -rf "$tmp/src"; mkdir -p "$tmp/src/foundation" "$tmp/src/db" "$tmp/src/app" "$tmp/src/ui" \
    "$tmp/src/platform/widgets"
  echo '#include <QtCore/QString>' > "$tmp/src/foundation/Ok.h"
  echo '#include "foundation/Ok.h"' > "$tmp/src/db/Ok.h"
  echo '#include <QWidget>'        > "$tmp/src/app/Ok.h"
  echo '#include <QtWidgets/QWidget>' > "$tmp/src/platform/widgets/Grid.h"
  printf '%s\n' '#include "app/Ok.h"' '#include <QtWidgets/QWidget>' > "$tmp/src/ui/Ok.h"
  printf '%s\n' '#include <QtCore/QString>' 'class QWidget;' 'namespace tb {' 'class TOk {};' \
    'namespace { const char* text = "}"; }' '}  // namespace tb' 'int main() { return 0; }' \
    > "$tmp/src/app/Ok.cpp"
}

fail=0
make_tree
if ! bash "$check" "$tmp/src" >/dev/null; then echo "clean tree was rejected"; fail=1; fi

bad_cases=(
  'foundation/Bad.h|#include "db/Ok.h"'
  'db/Bad.cpp|#include "app/Ok.h"'
  'app/Bad.h|#include "ui/Ok.h"'
  'db/Bad.h|#include <QWidget>'
  'foundation/Bad.h|#include <QtGui/QImage>'
  'db/Bad.h|#include <qpainter.h>'
  'platform/Bad.h|#include "foundation/Ok.h"'
  'platform/Bad.h|#include <QDialog>'
  'db/Bad.h|class TOutside { };'
  'app/Bad.cpp|namespace { int outside = 0; }'
  'foundation/Bad.h|namespace tb { } class QString; class TOwnForward;'
)
for c in "${bad_cases[@]}"; do
  make_tree
  file="${c%%|*}"; text="${c#*|}"
  echo "$text" > "$tmp/src/$file"
  if bash "$check" "$tmp/src" >/dev/null; then echo "not caught: $file: $text"; fail=1; fi
done
[ $fail -eq 0 ] && echo "all bad includes caught"
exit $fail
