#!/usr/bin/env bash
# tools/wine10-exec runs Wine 10's commands in a mount namespace of their own. A file
# system mounted in the project must be seen inside, whether it was mounted before the
# first command (a run without a session) or while a command runs (a session's server),
# and the project must look the same from outside; --release leaves no mount behind.
# Run on a scratch project that holds a copy of the tool. Exit 77: no Wine 10 root.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
root=$("$here/tools/wine10-exec" --root)
[ -x "$root/usr/bin/wine" ] || { echo "no Wine 10 root in $root"; exit 77; }

scratch=$(mktemp -d /tmp/kirelo-wine10-exec-test.XXXXXX)
exec_tool="$scratch/tools/wine10-exec"
failures=0
cleanup() {
  "$exec_tool" --release
  for m in "$scratch/late" "$scratch/early"; do
    while mountpoint -q "$m"; do umount "$m" || break; done
  done
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/tools" "$scratch/early" "$scratch/late"
cp "$here/tools/wine10-exec" "$exec_tool"

expect() {  # expect WHAT WANTED GOT
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: wanted '$2', got '$3'"; failures=$((failures + 1)); fi
}

# Mounted before the first command: seen inside, and still seen outside.
mount -t tmpfs -o size=64k tmpfs "$scratch/early" || { echo "no tmpfs can be mounted here"; exit 77; }
echo early > "$scratch/early/marker"
expect "a file system mounted before, inside" early "$("$exec_tool" cat "$scratch/early/marker" 2>&1)"
expect "a file system mounted before, outside" early "$(cat "$scratch/early/marker" 2>&1)"

# Mounted while a command runs: it reaches the running command's namespace.
"$exec_tool" /bin/sh -c 'n=0; while [ ! -e "$1/late/go" ] && [ $n -lt 300 ]; do sleep 0.1; n=$((n + 1)); done
  cat "$1/late/marker" 2>&1' sh "$scratch" > "$scratch/inside.txt" &
waiter=$!
# Mounted only once the command runs in Wine 10's root, in its own namespace.
running=""
for _ in $(seq 300); do
  for pid in $(pgrep -f "late/go" || true); do
    [ "$(readlink "/proc/$pid/root")" = "$root" ] && running=$pid
  done
  [ -n "$running" ] && break
  sleep 0.1
done
[ -n "$running" ] || echo "the command did not start in the root"
mount -t tmpfs -o size=64k tmpfs "$scratch/late"
echo late > "$scratch/late/marker"
touch "$scratch/late/go"
wait "$waiter"
expect "a file system mounted while a command runs, inside" late "$(cat "$scratch/inside.txt")"

# Released: no mount of the tool's own left on the project.
"$exec_tool" --release
expect "the project after --release" "" "$(findmnt -n -o TARGET "$scratch" 2>&1)"
[ "$failures" = 0 ]
