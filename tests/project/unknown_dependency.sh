#!/usr/bin/env bash
# A dependency on a library of ours that does not exist must fail the
# configure; one on a planned subsystem that has no code yet is dropped.
# Configures small projects with the tree's cmake/TbTargets.cmake.
set -u
root="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

configure() {  # DEPS...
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
[ $fail -eq 0 ] && echo "unknown dependencies fail the configure"
exit $fail
