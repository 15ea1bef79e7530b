#!/usr/bin/env bash
# Runs the layering check on small trees: a clean one must pass, and each
# kind of bad include, a declaration outside namespace tb, and a foundation
# linking more than Qt Core (declared, or used by its code) must be reported.
# Usage: layering_selftest.sh CHECK QT_CORE_LIBRARY
set -u
check="$1"
qt_core="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

make_tree() {
  rm -rf "$tmp/src"; mkdir -p "$tmp/src/foundation" "$tmp/src/db" "$tmp/src/model" \
    "$tmp/src/shopmodel" "$tmp/src/app" "$tmp/src/ui" "$tmp/src/platform/widgets" \
    "$tmp/src/platform/curl" "$tmp/src/catalog" "$tmp/src/products" "$tmp/src/transfer/ui" "$tmp/src/addondata"
  printf '%s\n' '#include "addondata/Ok.h"' '#include <QtCore/QString>' '#include <memory>' \
    > "$tmp/src/addondata/Base.h"
  echo '#include <QtCore/QString>' > "$tmp/src/addondata/Ok.h"
  echo '#include "addondata/Ok.h"' > "$tmp/src/catalog/Data.h"
  echo '#include <QtCore/QString>' > "$tmp/src/foundation/Ok.h"
  echo '#include "foundation/Ok.h"' > "$tmp/src/db/Ok.h"
  echo '#include "db/Ok.h"'         > "$tmp/src/model/Ok.h"
  echo '#include "model/Ok.h"'      > "$tmp/src/shopmodel/Ok.h"
  echo '#include <QWidget>'        > "$tmp/src/app/Ok.h"
  echo '#include <QtWidgets/QWidget>' > "$tmp/src/platform/widgets/Grid.h"
  echo '#include "ui/Ok.h"'         > "$tmp/src/catalog/Ok.h"
  echo '#include "catalog/Ok.h"'    > "$tmp/src/products/Ok.h"
  echo '#include "foundation/Ok.h"' > "$tmp/src/platform/curl/Http.h"
  # The transfer core draws pictures (Qt GUI), its window library shows them.
  echo '#include <QtGui/QImage>'    > "$tmp/src/transfer/Ok.h"
  echo '#include <QtWidgets/QWidget>' > "$tmp/src/transfer/ui/Ok.h"
  echo '#include "platform/curl/Http.h"' > "$tmp/src/db/Http.h"
  printf '%s\n' '#include "app/Ok.h"' '#include "shopmodel/Ok.h"' '#include <QtWidgets/QWidget>' \
    > "$tmp/src/ui/Ok.h"
  printf '%s\n' '#include <QtCore/QString>' 'class QWidget;' 'namespace tb {' 'class TOk {};' \
    'namespace { const char* text = "}"; }' '}  // namespace tb' 'int main() { return 0; }' \
    > "$tmp/src/app/Ok.cpp"
}

fail=0
make_tree
if ! bash "$check" "$tmp/src" >/dev/null; then echo "clean tree was rejected"; fail=1; fi

bad_cases=(
  'addondata/Bad.h|#include "foundation/Ok.h"'
  'addondata/Bad.h|#include "platform/curl/Http.h"'
  'addondata/Bad.cpp|#include <QtXml/QDomDocument>'
  'addondata/Bad.h|#include <QWidget>'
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
  'foundation/Bad.h|#include "platform/curl/Http.h"'
  'platform/Bad.h|#include "platform/curl/Http.h"'
  'platform/curl/Bad.h|#include "settings/Ok.h"'
  'platform/curl/Bad.h|#include <QWidget>'
  'shopmodel/Bad.h|#include <QtWidgets/QWidget>'
  'shopmodel/Bad.cpp|#include <QComboBox>'
  'shopmodel/Bad.h|#include "ui/Ok.h"'
  'shopmodel/Bad.h|#include "app/Ok.h"'
  'model/Bad.h|#include "shopmodel/Ok.h"'
  'catalog/Bad.h|#include "products/Ok.h"'
  'transfer/Bad.h|#include <QtWidgets/QWidget>'
  'transfer/Bad.cpp|#include <QDialog>'
  'transfer/Bad.h|#include "transfer/ui/Ok.h"'
)
for c in "${bad_cases[@]}"; do
  make_tree
  file="${c%%|*}"; text="${c#*|}"
  echo "$text" > "$tmp/src/$file"
  if bash "$check" "$tmp/src" >/dev/null; then echo "not caught: $file: $text"; fail=1; fi
done
links="$tmp/links.txt"
link_ok() { bash "$check" --link-libraries "$links" "$tmp/src" >/dev/null; }
make_tree
printf '%s\n' 'tb_foundation: Qt6::Core' 'tb_db: Qt6::Core, tb_foundation, ZLIB::ZLIB' \
  'tb_shopmodel: Qt6::Core, tb_model' 'tb_app: Qt6::Core, tb_db, Qt6::Widgets' \
  'tb_transfer: Qt6::Core, tb_db, Qt6::Gui' 'tb_addondata: Qt6::Core' > "$links"
link_ok || { echo "clean link libraries were rejected"; fail=1; }
bad_links=(
  'tb_foundation: Qt6::Core, PkgConfig::CURL'
  'tb_foundation: Qt6::Core, tb_platform'
  'tb_foundation: '
  'tb_db: Qt6::Core, tb_foundation, Qt6::Gui'
  'tb_shopmodel: Qt6::Core, tb_model, Qt6::Widgets'
  'tb_transfer: Qt6::Core, Qt6::Gui, Qt6::Widgets'
  'tb_addondata: Qt6::Core, tb_foundation'
)
for l in "${bad_links[@]}"; do
  printf '%s\n' 'tb_foundation: Qt6::Core' "$l" > "$links"
  link_ok && { echo "not caught: $l"; fail=1; }
done
printf '%s\n' 'tb_db: Qt6::Core' > "$links"
link_ok && { echo "not caught: no tb_foundation line"; fail=1; }
rm -f "$links"
link_ok && { echo "not caught: missing link libraries file"; fail=1; }

# The symbols a foundation archive uses: the runtime's pass, another
# library's (of ours or another maker's) are reported.
archive_ok() {  # CODE
  rm -f "$tmp/a.o" "$tmp/liba.a"
  echo "$1" | g++ -c -x c++ - -o "$tmp/a.o" && ar rcs "$tmp/liba.a" "$tmp/a.o" &&
    bash "$check" --foundation-archive "$tmp/liba.a" --qt-core "$qt_core" "$tmp/src" >/dev/null
}
make_tree
archive_ok 'extern "C" unsigned long strlen(const char*); unsigned long f(const char* s) { return strlen(s); }' ||
  { echo "a foundation using the C runtime only was rejected"; fail=1; }
bad_code=(
  'extern "C" void* curl_easy_init(); void* f() { return curl_easy_init(); }'
  'namespace tb { void LogException(); } void f() { tb::LogException(); }'
)
for code in "${bad_code[@]}"; do
  archive_ok "$code" && { echo "not caught: a foundation whose code runs $code"; fail=1; }
done

[ $fail -eq 0 ] && echo "all bad includes and links caught"
exit $fail
