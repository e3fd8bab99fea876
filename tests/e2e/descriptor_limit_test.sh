#!/usr/bin/env bash
# Many files on the command line under limits on open descriptors. Each
# file waiting for its group's name holds a few descriptors, so a low soft
# limit would cut groups small, each paying its own syncs: the program
# raises the soft limit as far as the hard one lets it, and with both low
# it still does every file, in small groups.
#
# Usage: descriptor_limit_test.sh PATH_TO_VSX128
source "$(dirname "$0")/lib.sh"
e2e_program "$@"
program=$E2E_PROGRAM
e2e_require descriptor_limit_test "strace is not available" command -v strace

e2e_folder
T=$E2E_DIR
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cd "$T/work" || exit 1
e2e_own_record Me || exit 1
files=300
for ((i = 0; i < files; i++)); do printf 'file %d\n' "$i" >"f$i.txt"; done

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

# limited HARD SOFT COMMAND...: COMMAND under those limits on descriptors.
limited() {
  bash -c 'ulimit -Sn "$2" && ulimit -Hn "$1" && shift 2 && exec "$@"' limited "$@"
}

# row NAME HARD SOFT SYNCS: encrypts every file, then decrypts every .VSX,
# under those limits; SYNCS is the file system syncs encrypt may make, or
# "many" for at least one group per 10 files.
row() {
  local name=$1 hard=$2 soft=$3 syncs=$4
  rm -f ./*.VSX
  limited "$hard" "$soft" strace -f -o "$T/log" -e trace=syncfs \
    "$program" encrypt --to Me -- f*.txt >"$T/out" 2>&1
  local code=$? made count
  made=$(ls ./*.VSX 2>/dev/null | wc -l)
  count=$(grep -c '^[0-9]* *syncfs(' "$T/log")
  if [ $code -ne 0 ] || [ "$made" -ne $files ]; then
    fail "$name: encrypt exit $code, $made of $files made: $(head -3 "$T/out")"
    return
  fi
  if [ "$syncs" = many ] && [ "$count" -lt $((files / 10)) ]; then
    fail "$name: $count syncs for groups of at most 10"
    return
  elif [ "$syncs" != many ] && [ "$count" -gt "$syncs" ]; then
    fail "$name: $count file system syncs, wanted at most $syncs"
    return
  fi
  mkdir -p "$T/saved" && cp f*.txt "$T/saved/" && rm f*.txt
  limited "$hard" "$soft" "$program" decrypt -- ./*.VSX >"$T/out" 2>&1
  code=$?
  if [ $code -ne 0 ] || ! diff -rq "$T/saved" . -x '*.VSX' >/dev/null || ls ./*.VSX >/dev/null 2>&1; then
    fail "$name: decrypt exit $code: $(head -3 "$T/out")"
  else
    echo "ok: $name ($count syncs to encrypt)"
  fi
  rm -rf "$T/saved"
}

# One group: the raised soft limit leaves room for all 300 files (two
# syncs), where 128 descriptors would make groups of 10.
row "soft limit 128 under a hard limit of 4096: one group" 4096 128 2
# Nothing to raise to: groups as small as the limit makes them.
row "soft and hard limit 128: small groups, every file done" 128 128 many

[ $failures -eq 0 ] || exit 1
echo "descriptor_limit_test: all passed"
