#!/usr/bin/env bash
# One `kivano-cli search` process against a stand-in on 127.0.0.1, beside one `curl` process sending the
# same signed POST "search" with the same body. The two run in pairs, each pair in turn starting with the
# other program (the machine may be shared, so only the ratio counts); prints the median times and the
# median of the pairs' ratios cli/curl, which a burst of load on the machine moves least. Target: <= 1.5.
#
#   [CPUS=2,3] bench/tools/cli/search_vs_curl.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/tools/common.sh
build=${1:-build}
runs=${2:-100}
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
base=$(standin_url "$work/url")

search=(search --text Golf --category 113)
# A first run installs the databases; the runs measured find them in place, as a user's second command does.
"$cli" --data-dir "$work/data" --base-url "$base" --config "$config" "${search[@]}" >/dev/null

# The body the program sent, from its request dump (the last POST "search" in its log).
body=$(python3 - "$work/data/kivano-cli.log" <<'EOF'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
dumps = [m for m in re.finditer(r"\n> POST \S*/search\n(?:\+ [^\n]*\n)*\n(.*?)\n\n\n", text, re.S)]
print(json.dumps(json.loads(dumps[-1].group(1)), separators=(",", ":")) if dumps else "")
EOF
)
[ -n "$body" ] || { echo "no search request in the program's log" >&2; exit 1; }

key=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["apiKey"])' "$config")
secret=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["sharedSecret"])' "$config")
udid=6F9619FF-8B86-D011-B42D-00C04FC964FF

# Signed once: the stand-in accepts a request date within five minutes, more than the runs take.
date=$(LC_ALL=C TZ=GMT date '+%a, %d %b %Y %H:%M:%S GMT')
token=$(printf '%s' "$date" | openssl dgst -md5 -hmac "$udid-$key-$secret" -binary | base64)
printf '%s\0' -sf -o /dev/null -X POST "${base}search" \
  -H "X-Velmo-Api-Key: $key" -H "X-Velmo-Api-Version: 1.0" -H "X-Udid: $udid" \
  -H "X-Request-Date: $date" -H "X-Token: $token" \
  -H "Content-Type: application/json; charset=utf-8" --data-binary "$body" >"$work/curl_args"
printf '%s\0' "$cli" --data-dir "$work/data" --base-url "$base" --config "$config" "${search[@]}" >"$work/cli_args"
# Each program is started straight from the runner and timed from its start to its end as the runner
# waits for it: no shell, `date` or `taskset` process inside a timing. CPUS pins the runner (and so the
# programs) when set.
python3 - "$runs" "$work" "${CPUS:-}" <<'PY'
import os, statistics, subprocess, sys, time
runs, work, cpus = int(sys.argv[1]), sys.argv[2], sys.argv[3]
if cpus:
    mine = set()
    for part in cpus.split(","):
        lo, _, hi = part.partition("-")
        mine.update(range(int(lo), int(hi or lo) + 1))
    os.sched_setaffinity(0, mine)
def words(name):
    return open(os.path.join(work, name), "rb").read().decode().split("\0")[:-1]
commands = {"kivano-cli": words("cli_args"), "curl": ["curl"] + words("curl_args")}
times = {name: [] for name in commands}
cpu = {name: [] for name in commands}
def run(name):
    start = time.perf_counter()
    child = subprocess.Popen(commands[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{name} failed with status {status}")
    times[name].append(wall)
    cpu[name].append(usage.ru_utime + usage.ru_stime)
load0 = " ".join(f"{x:.1f}" for x in os.getloadavg())
run("curl")  # warms the page cache for curl as the first run above did for the program
times["curl"].clear()
cpu["curl"].clear()
for i in range(runs):
    for name in (["kivano-cli", "curl"] if i % 2 == 0 else ["curl", "kivano-cli"]):
        run(name)
ratio = statistics.median([c / r for c, r in zip(times["kivano-cli"], times["curl"])])
cpu_ratio = statistics.median([c / r for c, r in zip(cpu["kivano-cli"], cpu["curl"])])
print(f"load average before/after: {load0} / {' '.join(f'{x:.1f}' for x in os.getloadavg())}")
print(f"kivano-cli search: {statistics.median(times['kivano-cli'])*1e3:.1f} ms, curl with the same signed POST: "
      f"{statistics.median(times['curl'])*1e3:.1f} ms (medians of {runs} pairs)")
print(f"ratio cli/curl: {ratio:.2f} wall, {cpu_ratio:.2f} CPU (medians of the pairs; target <= 1.5)")
PY
