# The time report of scripts/test: how long each step of the run took, how
# much test time each label (the first part of a test's name) took, and the
# slowest tests, from ctest's JUnit file. Sourced by scripts/test.

tb_step_times=()

# tb_timed NAME COMMAND...: runs COMMAND and keeps how long it took; returns
# its status. (COMMAND runs as part of a list, so errexit does not reach into
# it: give it commands that report their own failures.)
tb_timed() {
  local name="$1" start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  tb_step_times+=("$name=$(( $(date +%s) - start ))")
  return $status
}

# tb_print_times JUNIT_FILE: the report, at the end of the run's output.
tb_print_times() {
  local junit="$1" step
  echo
  echo "Time of the run (seconds):"
  for step in "${tb_step_times[@]}"; do
    printf '  %-12s %6s\n' "${step%%=*}" "${step#*=}"
  done
  [ -f "$junit" ] || return 0
  # One "seconds name" line per test case of the JUnit file.
  local cases
  cases=$(awk '
    /<testcase / {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/" classname=.*/, "", name)
      t = $0; sub(/.* time="/, "", t); sub(/".*/, "", t)
      gsub(/&lt;/, "<", name); gsub(/&gt;/, ">", name); gsub(/&quot;/, "\"", name)
      gsub(/&amp;/, "\\&", name)
      printf "%.1f %s\n", t, name
    }' "$junit")
  echo "Test time by label (seconds, summed over the label's tests):"
  echo "$cases" | awk '{ split($2, p, "."); s[p[1]] += $1; n[p[1]]++ }
    END { for (l in s) printf "  %-12s %8.1f  (%d tests)\n", l, s[l], n[l] }' | sort -k2 -rn
  echo "Slowest tests (seconds):"
  echo "$cases" | sort -rn | awk 'NR <= 20' | awk '{ printf "  %7.1f  %s\n", $1, substr($0, index($0, " ") + 1) }'
}
