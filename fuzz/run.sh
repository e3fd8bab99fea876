#!/usr/bin/env bash
# Runs every fuzz target in the given folder for FUZZ_SECONDS each, starting
# from its seed corpus in fuzz/corpus/<target> when there is one. Fails when
# any target finds a crash.
set -euo pipefail
bin_dir=$1
seconds=${FUZZ_SECONDS:-30}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "$bin_dir"/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  if [ -d "$here/corpus/$name" ]; then cp -r "$here/corpus/$name/." "$corpus/"; fi
  echo "== $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$name-" "$corpus" >"$work/$name.log" 2>&1; then
    echo "!! $name failed:"; tail -n 40 "$work/$name.log"
    mkdir -p fuzz-out && cp "$work/$name"-* fuzz-out/ 2>/dev/null || true
    status=1
  else
    grep -E '^(#[0-9]+\s+DONE|Done)' "$work/$name.log" | tail -n 1 || true
  fi
done
exit $status
