#!/usr/bin/env bash
# One `kivano-cli adverts --pages N` process (N = PAGES, default 5) against a stand-in on 127.0.0.1, beside
# one `curl` process sending the same N + 1 signed POSTs with the same bodies. What each side does:
# - both: plain HTTP to the same stand-in, the six POSTs one after the other over one kept-alive
#   connection, each process started afresh;
# - kivano-cli: starts up on a data folder it used before (as a user's second command), stores the ids,
#   purges the adverts of the last run that the new ids do not hold, then N pages of 20 adverts, as the
#   app stores them, prints each advert as a line, and copies its log back when it has grown large;
# - curl: reads each reply and throws it away.
# The two run in pairs, each pair in turn starting with the other program, both pinned to the same CPUs
# (CPUS, default "2,3"; the stand-in runs on the others). The runner pins itself there, so that no other
# process (taskset, a shell) runs inside a program's timing. The machine may be shared, so only the ratios
# count; prints the median wall and CPU (user + system) times, page faults and peak resident memory, the
# means of wall and CPU time (a run that copies the user database's log back, one in some thirteen, is
# never the median), and the medians of the pairs' ratios cli/curl. Targets: <= 1.3 wall and <= 1.4 CPU
# (with 25 pages, <= 1.3 wall). With KIVANO_BEFORE naming another build of `kivano-cli` (a copy kept
# beside the current one), that program runs in the same turns on its own data folder, for a change's
# before and after side by side; its ratios to curl and to the current build are printed too.
#
#   [CPUS=2,3] [PAGES=5] bench/tools/cli/adverts_vs_curl.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/tools/common.sh
build=${1:-build}
runs=${2:-40}
cpus=${CPUS:-2,3}
pages=${PAGES:-5}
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

# The stand-in runs on the CPUs the two programs do not use, as a back-end on another machine would.
others=$(other_cpus "$cpus")
# Enough adverts for the pages asked: a page holds 20, and the home search finds about nine in ten.
adverts=$(( pages * 20 * 12 / 10 > 300 ? pages * 20 * 12 / 10 : 300 ))
taskset -c "$others" "$standin" --port 0 --data "$work/standin" --config "$config" --adverts "$adverts" >"$work/url" &
standin_pid=$!
base=$(standin_url "$work/url")

command=(adverts --pages "$pages")
# A first run installs the databases; the runs measured find them in place, as a user's second command does.
"$cli" --data-dir "$work/data" --base-url "$base" --config "$config" "${command[@]}" >/dev/null

# The paths and bodies the program sent, from its request dumps: one "PATH BODY" line per POST.
python3 - "$work/data/kivano-cli.log" >"$work/posts" <<'EOF'
import json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
for m in re.finditer(r"\n> POST \S*/v1/(\S+)\n(?:\+ [^\n]*\n)*\n(.*?)\n\n\n", text, re.S):
    print(m.group(1), json.dumps(json.loads(m.group(2)), separators=(",", ":")))
EOF
[ "$(wc -l <"$work/posts")" -eq $((pages + 1)) ] ||
  { echo "expected $((pages + 1)) POSTs in the program's log" >&2; cat "$work/posts" >&2; exit 1; }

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
printf '%s\0' "${curl_args[@]}" >"$work/curl_args"
printf '%s\0' "$cli" --data-dir "$work/data" --base-url "$base" --config "$config" "${command[@]}" >"$work/cli_args"
if [ -n "${KIVANO_BEFORE:-}" ]; then
  "$KIVANO_BEFORE" --data-dir "$work/before" --base-url "$base" --config "$config" "${command[@]}" >/dev/null
  printf '%s\0' "$KIVANO_BEFORE" --data-dir "$work/before" --base-url "$base" --config "$config" "${command[@]}" \
    >"$work/before_args"
fi
python3 - "$runs" "$work" "$cpus" <<'PY'
import os, statistics, subprocess, sys, time
runs, work, cpus = int(sys.argv[1]), sys.argv[2], sys.argv[3]
mine = set()
for part in cpus.split(","):
    lo, _, hi = part.partition("-")
    mine.update(range(int(lo), int(hi or lo) + 1))
os.sched_setaffinity(0, mine)  # the programs inherit it
def words(name):
    return open(os.path.join(work, name), "rb").read().decode().split("\0")[:-1]
commands = {"kivano-cli": words("cli_args"), "curl": ["curl"] + words("curl_args")}
if os.path.exists(os.path.join(work, "before_args")):
    commands["before"] = words("before_args")
figures = {name: {"wall": [], "cpu": [], "sys": [], "faults": [], "rss": []} for name in commands}
def run(name):
    start = time.perf_counter()
    child = subprocess.Popen(commands[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{name} failed with status {status}")
    figures[name]["wall"].append(wall)
    figures[name]["cpu"].append(usage.ru_utime + usage.ru_stime)
    figures[name]["sys"].append(usage.ru_stime)
    figures[name]["faults"].append(usage.ru_minflt + usage.ru_majflt)
    figures[name]["rss"].append(usage.ru_maxrss)
load0 = " ".join(f"{x:.1f}" for x in os.getloadavg())
run("curl")  # warms the page cache for curl as the first run above did for the program
figures["curl"] = {"wall": [], "cpu": [], "sys": [], "faults": [], "rss": []}
order = list(commands)
for i in range(runs):
    for name in (order if i % 2 == 0 else order[::-1]):
        run(name)
print(f"load average before/after: {load0} / {' '.join(f'{x:.1f}' for x in os.getloadavg())}, CPUs {cpus}")
for name, f in figures.items():
    print(f"{name:10s} wall {statistics.median(f['wall'])*1e3:6.1f} ms  cpu {statistics.median(f['cpu'])*1e3:6.1f} ms"
          f" (system {statistics.median(f['sys'])*1e3:5.1f})"
          f"  page faults {statistics.median(f['faults']):6.0f}  peak rss {statistics.median(f['rss'])/1024:5.1f} MB"
          f" (medians of {runs}; means: wall {statistics.mean(f['wall'])*1e3:6.1f} ms, cpu {statistics.mean(f['cpu'])*1e3:6.1f} ms)")
def ratio(a, b, kind):
    return statistics.median([x / y for x, y in zip(figures[a][kind], figures[b][kind])])
for kind, target in (("wall", "1.3"), ("cpu", "1.4")):
    print(f"{kind} ratio cli/curl: {ratio('kivano-cli', 'curl', kind):.2f} (median of the pairs; target <= {target})")
if "before" in commands:
    for kind in ("wall", "cpu", "rss"):
        print(f"{kind} ratio before/curl: {ratio('before', 'curl', kind):.2f}, cli/before: {ratio('kivano-cli', 'before', kind):.2f}")
PY
