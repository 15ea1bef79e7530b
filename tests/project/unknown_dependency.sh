#!/usr/bin/env bash
# A dependency on a library of ours that does not exist must fail the
# configure; one on a planned subsystem that has no code yet is dropped.
# Configures small projects with the tree's cmake/TbTargets.cmake.
set -u
root="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

configure() {  # [--program] DEPS...
  local program=0
  if [ "$1" = --program ]; then program=1; shift; fi
  rm -rf "$tmp/p"; mkdir -p "$tmp/p/src/foundation" "$tmp/p/src/db"
  echo 'namespace tb { int one() { return 1; } }' > "$tmp/p/src/foundation/One.cpp"
  echo 'namespace tb { int two() { return 2; } }' > "$tmp/p/src/db/Two.cpp"
  mkdir -p "$tmp/p/src/ui"  # a planned subsystem without code
  cat > "$tmp/p/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(DependencyCheck LANGUAGES CXX)
find_package(Qt6 REQUIRED COMPONENTS Core)
include($root/cmake/TbTargets.cmake)
tb_add_library(foundation DEPS $*)
tb_add_library(db DEPS tb_foundation)
CMAKE
  if [ $program = 1 ]; then
    echo 'int main() { return 0; }' > "$tmp/p/main.cpp"
    echo "tb_add_program(prog CORE SOURCES \${PROJECT_SOURCE_DIR}/main.cpp DEPS $*)" >> "$tmp/p/CMakeLists.txt"
    sed -i "s/^tb_add_library(foundation DEPS .*/tb_add_library(foundation)/" "$tmp/p/CMakeLists.txt"
  fi
  cmake -S "$tmp/p" -B "$tmp/p/build" -G Ninja >"$tmp/out" 2>&1
}

fail=0
configure tb_ui tb_sqltools || { echo "planned libraries without code were rejected:"; cat "$tmp/out"; fail=1; }
for bad in tb_fundation tb_db tb_platform_curll; do
  if configure "$bad"; then
    echo "not caught: DEPS $bad"; fail=1
  elif ! grep -q "Dependency $bad" "$tmp/out"; then
    echo "DEPS $bad failed for another reason:"; cat "$tmp/out"; fail=1
  fi
done
# A program's dependencies are checked alike (a misspelt one would otherwise
# reach the linker as -ltb_...).
configure --program tb_db tb_ui || { echo "a program's dependencies were rejected:"; cat "$tmp/out"; fail=1; }
if configure --program tb_fundation; then
  echo "not caught: a program's DEPS tb_fundation"; fail=1
elif ! grep -q "Dependency tb_fundation" "$tmp/out"; then
  echo "a program's DEPS tb_fundation failed for another reason:"; cat "$tmp/out"; fail=1
fi
[ $fail -eq 0 ] && echo "unknown dependencies fail the configure"
exit $fail
