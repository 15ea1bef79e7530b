#!/usr/bin/env bash
# Runs the sanitizer probe with one planted fault and passes only when the
# sanitizer stopped the program there with its report.
# Usage: sanitizer_probe.sh PROBE FAULT EXPECTED_REPORT_TEXT
set -u
probe=$1 fault=$2 expected=$3
out=$("$probe" "$fault" 2>&1)
code=$?
if [ $code -eq 0 ]; then
  echo "the planted $fault ran to the end: the test build has no sanitizer for it"
  echo "$out"
  exit 1
fi
if ! grep -qF -- "$expected" <<<"$out"; then
  echo "the probe ended with $code but without the report \"$expected\":"
  echo "$out"
  exit 1
fi
echo "the sanitizer caught the planted $fault"
