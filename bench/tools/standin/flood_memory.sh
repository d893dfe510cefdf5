#!/usr/bin/env bash
# What a stranger on this machine can make a stand-in keep: 100 unsigned POSTs of 20 MB (each answered
# 401) and 30 service pings of 20 MB sent in chunks, against `kivano-standin` in a process of its own and
# against the stand-in embedded in `kivano` (offscreen, its home screen shown first). Prints each
# process's resident memory and peak before and after, and the size of its request log.
#
#   bench/tools/standin/flood_memory.sh [BUILD_DIR] [POSTS] [PINGS] [BYTES]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build}
posts=${2:-100}
pings=${3:-30}
bytes=${4:-20000000}
standin=$build/tools/standin/cli/kivano-standin
app=$build/tools/kivano/kivano
flood=$build/bench/tools/standin/flood/standin_flood
config=$build/resources/config.json
[ -f "$config" ] || config=resources/config.json
for tool in "$standin" "$app" "$flood"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until FILE holds a line matching the pattern; prints the match.
await() {
  local file=$1 pattern=$2
  for _ in $(seq 600); do
    if [ -s "$file" ] && grep -Eo "$pattern" "$file" | head -n1 | grep .; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for $pattern in $file" >&2
  return 1
}

echo "== kivano-standin, a process of its own"
"$standin" --port 0 --data "$work/standin" --config "$config" --log-requests "$work/standin.jsonl" >"$work/standin.out" &
pid=$!
port=$(await "$work/standin.out" '127\.0\.0\.1:[0-9]+' | cut -d: -f2)
"$flood" --port "$port" --pid "$pid" --log "$work/standin.jsonl" --posts "$posts" --pings "$pings" --bytes "$bytes"
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=

echo "== kivano with its embedded stand-in (offscreen)"
QT_QPA_PLATFORM=offscreen "$app" --data-dir "$work/app" --config "$config" --language de --no-animations \
  --standin-log "$work/app.jsonl" 2>"$work/app.err" >/dev/null &
pid=$!
port=$(await "$work/app.err" 'embedded stand-in at http://127\.0\.0\.1:[0-9]+' | sed 's/.*://')
# The home screen's counts have been answered: the app has started and settled.
await "$work/app.jsonl" '"path":"searchcounts"' >/dev/null
sleep 2
"$flood" --port "$port" --pid "$pid" --log "$work/app.jsonl" --posts "$posts" --pings "$pings" --bytes "$bytes"
