#!/bin/bash
# scripts/run builds the program's own target only (not the benchmarks, not
# everything) and then starts the program with the arguments it was given. A
# copy of the script runs in a scratch tree whose setup step does nothing and
# whose cmake is a stand-in that records each call.
# Usage: run_script.sh RUN_SCRIPT
set -u
run=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/tb-run-script-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$run" "$work/tree/scripts/run"
printf '#!/bin/bash\nexit 0\n' >"$work/tree/scripts/setup"
chmod +x "$work/tree/scripts/setup"
cat >"$work/bin/cmake" <<'CMAKE'
#!/bin/bash
echo "$*" >>"$CALLS"
if [ "$1" = "--build" ]; then
  mkdir -p "$2/src"
  printf '#!/bin/bash\necho "started $*" >>"$CALLS"\n' >"$2/src/tillbayapp"
  chmod +x "$2/src/tillbayapp"
fi
CMAKE
chmod +x "$work/bin/cmake"
CALLS="$work/calls" PATH="$work/bin:$PATH" TB_RUN_BUILD_DIR="$work/build" QT_QPA_PLATFORM=offscreen \
  bash "$work/tree/scripts/run" --profile one >/dev/null 2>&1
code=$?
status=0
[ $code -eq 0 ] || { echo "scripts/run ended with $code" >&2; status=1; }
build_line=$(grep -- '^--build' "$work/calls")
case " $build_line " in
  *" --target tillbayapp "*) ;;
  *) echo "the build step does not ask for the program's target only: $build_line" >&2; status=1 ;;
esac
grep -qx 'started --profile one' "$work/calls" || { echo "the program was not started with its arguments" >&2; status=1; }
exit $status
