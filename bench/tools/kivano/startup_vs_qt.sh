#!/usr/bin/env bash
# The app's start-up to its first settled home screen, offscreen, beside its plain peer: a Qt Widgets program
# that opens a window of the same size with the home screen's rows, sends the home screen's two signed
# count requests through libcurl to the same stand-in and shows their numbers (`kivano-plain-qt-home`).
# One `kivano --screenshot` process against one peer process, in pairs, each pair in turn starting with the
# other program, both pinned to the same CPUs (CPUS, default "2,3"; the separate stand-in runs on the
# others). Two modes, run one after the other:
#   separate  the app talks to a `kivano-standin` process started once before the runs (as in real use,
#             where the back-end is another machine)
#   embedded  the app starts its own stand-in in-process (`kivano` without --base-url); the peer still
#             asks the separate stand-in
# A first run of each mode installs the databases; the runs measured find them in place. Prints, per mode,
# the medians of wall time, CPU time (user + system), peak resident memory, page faults and exit time
# (from the screenshot file's last write to the end of the process) of each program, and the medians of
# the pairs' ratios. Targets: separate <= 1.15x wall, <= 1.25x CPU; embedded <= 1.3x wall, <= 1.4x CPU;
# peak memory <= 1.2x. With KIVANO_BEFORE naming another build of `kivano` (a copy kept beside the current
# one, so that it finds the same resources), that program runs in the same turns, for a change's before
# and after side by side.
#
#   [CPUS=2,3] bench/tools/kivano/startup_vs_qt.sh [BUILD_DIR] [RUNS] [MODES]   MODES: "separate embedded"
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/tools/common.sh
build=${1:-build}
runs=${2:-20}
modes=${3:-separate embedded}
cpus=${CPUS:-2,3}
app=$build/tools/kivano/kivano
plain=$build/bench/tools/kivano/kivano-plain-qt-home
standin=$build/tools/standin/cli/kivano-standin
config=$build/resources/config.json
[ -f "$config" ] || config=resources/config.json
for tool in "$app" "$plain" "$standin"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done
# The stand-in runs on the CPUs the two programs do not use, as a back-end on another machine would.
others=$(other_cpus "$cpus")
work=$(mktemp -d)
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

# Its standard output carries the base URL first, then a line per ping: kept in a file.
taskset -c "$others" "$standin" --data "$work/standin" --config "$config" >"$work/standin.out" 2>/dev/null &
standin_pid=$!
base_url=$(standin_url "$work/standin.out")

for mode in $modes; do
  app_args=(--data-dir "$work/$mode" --language de)
  case $mode in
    separate) app_args+=(--base-url "$base_url") ;;
    embedded) ;;
    *) echo "unknown mode $mode (separate, embedded)" >&2; exit 2 ;;
  esac
  "$app" "${app_args[@]}" --screenshot "$work/first.png" 2>/dev/null

  echo "== $mode back-end (CPUs $cpus)"
  python3 - "$runs" "$work" "$cpus" "$plain" "$base_url" "$config" "$app" "${app_args[@]}" <<'PY'
import json, os, statistics, subprocess, sys, time
runs, work, cpus, plain, base_url, config = int(sys.argv[1]), *sys.argv[2:7]
app_command = sys.argv[7:]
# The home screen's two count requests, in its order: real estate, then every category.
bodies = [json.dumps({"CategoryId": c}, separators=(",", ":")) for c in (16, 0)]
commands = {
    "kivano": (app_command + ["--screenshot", work + "/app.png"], work + "/app.png"),
    "plain Qt": ([plain, base_url, config, work + "/plain.png"] + bodies, work + "/plain.png"),
}
if os.environ.get("KIVANO_BEFORE"):
    commands["before"] = ([os.environ["KIVANO_BEFORE"]] + app_command[1:] + ["--screenshot", work + "/before.png"],
                          work + "/before.png")
figures = {name: {"wall": [], "cpu": [], "rss": [], "faults": [], "exit": []} for name in commands}
# The app queues a tracking hit at each start and sends the queue every 12 s; runs this short never send
# it, so without this each run would read and rewrite a queue one hit longer than the run before.
queued_hits = os.path.join(app_command[app_command.index("--data-dir") + 1], "TagManagerHits.json")
def run(name):
    command, picture = commands[name]
    for stale in (picture, queued_hits):
        if os.path.exists(stale):
            os.remove(stale)
    start = time.perf_counter()
    child = subprocess.Popen(["taskset", "-c", cpus] + command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    end_ns = time.time_ns()
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{name} failed with status {status}")
    f = figures[name]
    f["wall"].append(wall)
    f["cpu"].append(usage.ru_utime + usage.ru_stime)
    f["rss"].append(usage.ru_maxrss)
    f["faults"].append(usage.ru_minflt + usage.ru_majflt)
    # The file's last write is the screenshot's end; the kernel stamps it on the same clock.
    f["exit"].append((end_ns - os.stat(picture).st_mtime_ns) / 1e9)
order = list(commands)
for i in range(runs):
    for name in (order if i % 2 == 0 else order[::-1]):
        run(name)
for name, f in figures.items():
    print(f"{name:9s} wall {statistics.median(f['wall'])*1e3:7.1f} ms  cpu {statistics.median(f['cpu'])*1e3:7.1f} ms  "
          f"peak rss {statistics.median(f['rss'])/1024:6.1f} MB  page faults {statistics.median(f['faults']):5.0f}  "
          f"exit {statistics.median(f['exit'])*1e3:5.1f} ms "
          f"(max {max(f['exit'])*1e3:5.1f})")
def ratio(a, b, kind):
    return statistics.median([x / y for x, y in zip(figures[a][kind], figures[b][kind])])
for kind in ("wall", "cpu", "rss", "faults"):
    print(f"{kind} ratio (median of pairs): {ratio('kivano', 'plain Qt', kind):.2f}x")
    if "before" in figures:
        print(f"  before: {ratio('before', 'plain Qt', kind):.2f}x; kivano / before: {ratio('kivano', 'before', kind):.3f}")
print(f"exit after the screenshot: median {statistics.median(figures['kivano']['exit'])*1e3:.1f} ms, "
      f"max {max(figures['kivano']['exit'])*1e3:.1f} ms (target <= 100)")
PY
done
