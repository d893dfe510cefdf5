#!/usr/bin/env bash
# One `kivano-cli adverts --pages 5` process against a stand-in on 127.0.0.1, beside one `curl` process
# sending the same six signed POSTs with the same bodies. What each side does:
# - both: plain HTTP to the same stand-in, the six POSTs one after the other over one kept-alive
#   connection, each process started afresh;
# - kivano-cli: starts up on a data folder it used before (as a user's second command), purges the
#   adverts of the last run of the list and stores the ids, then five pages of 20 adverts, as the app
#   stores them, prints each advert as a line, and copies its log back when it has grown large;
# - curl: reads each reply and throws it away.
# The two run in pairs, each pair in turn starting with the other program (the machine may be shared,
# so only the ratio counts); prints the median times and the median of the pairs' ratios cli/curl.
# Target: <= 1.5.
#
#   bench/tools/cli/adverts_vs_curl.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build}
runs=${2:-40}
cli=$build/tools/cli/kivano-cli
standin=$build/tools/standin/cli/kivano-standin
config=$build/resources/config.json
[ -f "$config" ] || config=resources/config.json
for tool in "$cli" "$standin"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done

work=$(mktemp -d)
standin_pid=
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$standin" --port 0 --data "$work/standin" --config "$config" >"$work/url" &
standin_pid=$!
for _ in $(seq 100); do [ -s "$work/url" ] && break; sleep 0.05; done
base=$(head -n1 "$work/url")
[ -n "$base" ] || { echo "the stand-in did not start" >&2; exit 1; }

command=(adverts --pages 5)
# A first run installs the databases; the runs measured find them in place, as a user's second command does.
"$cli" --data-dir "$work/data" --base-url "$base" --config "$config" "${command[@]}" >/dev/null

# The paths and bodies the program sent, from its request dumps: one "PATH BODY" line per POST.
python3 - "$work/data/kivano-cli.log" >"$work/posts" <<'EOF'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for m in re.finditer(r"\n> POST \S*/v1/(\S+)\n(?:\+ [^\n]*\n)*\n(.*?)\n\n\n", text, re.S):
    print(m.group(1), json.dumps(json.loads(m.group(2)), separators=(",", ":")))
EOF
[ "$(wc -l <"$work/posts")" -eq 6 ] || { echo "expected six POSTs in the program's log" >&2; cat "$work/posts" >&2; exit 1; }

key=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["apiKey"])' "$config")
secret=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["sharedSecret"])' "$config")
udid=6F9619FF-8B86-D011-B42D-00C04FC964FF

# Signed once: the stand-in accepts a request date within five minutes, more than the runs take.
date=$(LC_ALL=C TZ=GMT date '+%a, %d %b %Y %H:%M:%S GMT')
token=$(printf '%s' "$date" | openssl dgst -md5 -hmac "$udid-$key-$secret" -binary | base64)
# One curl process, one connection: each POST after the first follows `--next`.
curl_args=()
while read -r path body; do
  [ ${#curl_args[@]} -eq 0 ] || curl_args+=(--next)
  curl_args+=(-sf -o /dev/null -X POST "${base}$path"
    -H "X-Velmo-Api-Key: $key" -H "X-Velmo-Api-Version: 1.0" -H "X-Udid: $udid"
    -H "X-Request-Date: $date" -H "X-Token: $token"
    -H "Content-Type: application/json; charset=utf-8" --data-binary "$body")
done <"$work/posts"
curl_posts() { curl "${curl_args[@]}"; }

now_us() { date +%s%6N; }
cli_adverts() { "$cli" --data-dir "$work/data" --base-url "$base" --config "$config" "${command[@]}" >/dev/null 2>&1; }
timed() {
  local t0 t1
  t0=$(now_us)
  "$@"
  t1=$(now_us)
  echo $((t1 - t0))
}
curl_posts  # warms the page cache for curl as the first run above did for the program
cli_times=()
curl_times=()
ratios=()
for i in $(seq "$runs"); do
  if ((i % 2)); then
    c=$(timed cli_adverts)
    r=$(timed curl_posts)
  else
    r=$(timed curl_posts)
    c=$(timed cli_adverts)
  fi
  cli_times+=("$c")
  curl_times+=("$r")
  ratios+=("$(awk -v c="$c" -v r="$r" 'BEGIN { printf "%.4f", c / r }')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cli_median=$(median "${cli_times[@]}")
curl_median=$(median "${curl_times[@]}")
ratio_median=$(median "${ratios[@]}")
awk -v c="$cli_median" -v r="$curl_median" -v q="$ratio_median" -v n="$runs" 'BEGIN {
  printf "kivano-cli adverts --pages 5: %.1f ms, curl with the same six signed POSTs: %.1f ms (medians of %d pairs)\n", c / 1000, r / 1000, n
  printf "ratio cli/curl: %.2f (median of the pairs; target <= 1.5)\n", q
}'
