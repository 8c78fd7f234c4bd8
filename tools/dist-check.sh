#!/usr/bin/env bash
# Builds the current commit twice with `make dist`, in two fresh clones at paths of
# different lengths, one after the other, the second in another time zone and umask,
# and compares kirelo.exe and the zip byte for byte. Prints the hashes; fails on a
# difference and then keeps both clones for a look.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$root" rev-parse HEAD)
[ -z "$(git -C "$root" status --porcelain --untracked-files=no)" ] ||
  echo "dist-check: uncommitted changes are not checked, only commit $commit"

work=$(mktemp -d "${TMPDIR:-/tmp}/kirelo-dist-check.XXXXXX")
keep=0
trap '[ $keep -eq 1 ] || rm -rf "$work"' EXIT
clones=("$work/a" "$work/second-clone-in-a-longer-path")

# build DIR TZ UMASK
build() {
  local dir=$1
  git clone -q --no-hardlinks "$root" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  echo "dist-check: make dist in $dir (TZ=$2, umask $3)"
  if ! (umask "$3" && TZ=$2 make -C "$dir" dist JOBS="${JOBS:-2}") >"$dir.log" 2>&1; then
    tail -n 30 "$dir.log"
    keep=1
    echo "dist-check: make dist failed in $dir (log: $dir.log)"
    exit 1
  fi
}

build "${clones[0]}" UTC 022
build "${clones[1]}" Asia/Tokyo 077

sums=()
for dir in "${clones[@]}"; do
  sums+=("$(cd "$dir" && sha256sum build/win32/bin/kirelo.exe dist/*.zip)")
  echo "${sums[-1]}" | sed "s|  |  ${dir#"$work"/}/|"
done
if [ "${sums[0]}" != "${sums[1]}" ]; then
  keep=1
  echo "dist-check: the two builds of $commit differ (left in $work)"
  exit 1
fi
echo "dist-check: both builds of $commit are identical"
