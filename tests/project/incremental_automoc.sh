#!/usr/bin/env bash
# An existing build tree must take in a new Q_OBJECT class that arrives
# through a library folder's source glob: build a small tree made with the
# project's own target helpers, add a header and source with Q_OBJECT, build
# again, and the program must link and run.
set -euo pipefail
root="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir -p "$tmp/src/demo"
cat > "$tmp/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(AutomocDemo LANGUAGES CXX)
set(CMAKE_AUTOMOC ON)
# Precompiled headers only slow this small tree down.
set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
find_package(Qt6 REQUIRED COMPONENTS Core)
include($root/cmake/TbTargets.cmake)
tb_add_library(demo)
add_executable(demo_main main.cpp)
target_link_libraries(demo_main PRIVATE tb_demo)
CMAKE

q_object_class() {  # name
  printf '#pragma once\n#include <QtCore/QObject>\nclass %s : public QObject {\n    Q_OBJECT\npublic:\n    %s();\nsignals:\n    void done();\n};\n' "$1" "$1" \
    > "$tmp/src/demo/$1.h"
  printf '#include "demo/%s.h"\n%s::%s() = default;\n' "$1" "$1" "$1" > "$tmp/src/demo/$1.cpp"
}
main_using() {  # class names
  { for c in "$@"; do printf '#include "demo/%s.h"\n' "$c"; done
    printf 'int main()\n{\n'
    for c in "$@"; do printf '    %s %s_object;\n' "$c" "$c"; done
    printf '    return 0;\n}\n'; } > "$tmp/main.cpp"
}

q_object_class First
main_using First
cmake -S "$tmp" -B "$tmp/build" -G Ninja >/dev/null
cmake --build "$tmp/build" >/dev/null || { echo "first build failed"; exit 1; }

q_object_class Second
main_using First Second
if ! out=$(cmake --build "$tmp/build" 2>&1); then
  echo "incremental build after adding a Q_OBJECT header failed:"
  echo "$out" | tail -20
  exit 1
fi
"$tmp/build/demo_main" || { echo "the program did not run"; exit 1; }
echo "incremental build took in the new Q_OBJECT class"
