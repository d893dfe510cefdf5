#!/usr/bin/env bash
# The app's start-up to its first settled home screen, offscreen, beside a plain Qt Widgets program that
# opens a window of the same size with a navigation bar, a 20-row list and a tab bar and grabs it: one
# `kivano --screenshot` process (the embedded stand-in, a data folder installed by a first run) against one
# `kivano-plain-qt-window` process, in pairs, each pair in turn starting with the other program. Prints the
# medians of wall time, CPU time (user + system) and peak resident memory of each, and the median of the
# pairs' ratios. Target: <= 1.5x wall and CPU.
#
#   bench/tools/kivano/startup_vs_qt.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${1:-build}
runs=${2:-20}
app=$build/tools/kivano/kivano
plain=$build/bench/tools/kivano/kivano-plain-qt-window
for tool in "$app" "$plain"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# A first run installs the databases and the stand-in's data; the runs measured find them in place.
"$app" --data-dir "$work/data" --language de --screenshot "$work/first.png" 2>/dev/null

python3 - "$runs" "$work" "$app" "$plain" <<'PY'
import os, statistics, subprocess, sys, time
runs, work, app, plain = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = {
    "kivano": [app, "--data-dir", work + "/data", "--language", "de", "--screenshot", work + "/app.png"],
    "plain Qt": [plain, work + "/plain.png"],
}
figures = {name: {"wall": [], "cpu": [], "rss": []} for name in commands}
def run(name):
    start = time.perf_counter()
    child = subprocess.Popen(commands[name], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{name} failed with status {status}")
    figures[name]["wall"].append(wall)
    figures[name]["cpu"].append(usage.ru_utime + usage.ru_stime)
    figures[name]["rss"].append(usage.ru_maxrss)
order = list(commands)
for i in range(runs):
    for name in (order if i % 2 == 0 else order[::-1]):
        run(name)
for name, f in figures.items():
    print(f"{name:9s} wall {statistics.median(f['wall'])*1e3:7.1f} ms  cpu {statistics.median(f['cpu'])*1e3:7.1f} ms  "
          f"peak rss {statistics.median(f['rss'])/1024:6.1f} MB")
for kind in ("wall", "cpu"):
    ratios = [a / b for a, b in zip(figures["kivano"][kind], figures["plain Qt"][kind])]
    print(f"{kind} ratio (median of pairs): {statistics.median(ratios):.2f}x (target <= 1.5)")
PY
