#!/usr/bin/env bash
# The app's start to its first settled home screen with a full picture cache beside the same start with an
# empty one: what a member's cache (FILES files, BYTES bytes in all, default 3,700 files and 33,000,000
# bytes, within the app's 32 MiB bound, as browsing for a while leaves it) costs every start. Two data
# folders installed by one first run, the same in all but `ImageCache/`; one `kivano --screenshot` process
# on each in pairs, each pair in turn starting with the other folder, pinned to CPUS (default "2,3"), with
# the embedded stand-in (MODES "embedded") or a `kivano-standin` process on the other CPUs ("separate").
# Prints the medians of wall time, CPU time (user + system), peak resident memory and minor page faults of
# each, and the medians of the pairs' ratios full/empty. Target: the full cache's peak memory within 2% of
# the empty one's. With KIVANO_BEFORE naming another build of `kivano` (a copy kept beside the current
# one), it runs on its own pair of folders in the same turns. The cache files are checked after the runs:
# a start that trimmed them would make the later runs unlike the first.
#
#   [CPUS=2,3] [FILES=3700] [BYTES=33000000] [KIVANO_BEFORE=...] bench/tools/kivano/startup_full_cache.sh [BUILD_DIR] [RUNS] [MODES]
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/tools/common.sh
build=${1:-build}
runs=${2:-20}
modes=${3:-embedded}
cpus=${CPUS:-2,3}
files=${FILES:-3700}
bytes=${BYTES:-33000000}
app=$build/tools/kivano/kivano
standin=$build/tools/standin/cli/kivano-standin
config=$build/resources/config.json
[ -f "$config" ] || config=resources/config.json
for tool in "$app" "$standin"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done
others=$(other_cpus "$cpus")
work=$(mktemp -d)
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

start_separate_standin

for mode in $modes; do
  mode_args=()
  case $mode in
    separate) mode_args+=(--base-url "$base_url") ;;
    embedded) ;;
    *) echo "unknown mode $mode (separate, embedded)" >&2; exit 2 ;;
  esac
  "$app" --data-dir "$work/seed-$mode" --language de "${mode_args[@]}" --screenshot "$work/seed.png" 2>/dev/null
  echo "== $mode back-end, $files cached files of $bytes bytes in all (CPUs $cpus)"
  python3 - "$runs" "$work" "$mode" "$cpus" "$files" "$bytes" "$app" "${mode_args[@]}" <<'PY'
import os, random, shutil, statistics, subprocess, sys, time
runs, work, mode, cpus, files, total_bytes, app = int(sys.argv[1]), *sys.argv[2:4], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]), sys.argv[7]
mode_args = sys.argv[8:]
programs = {"kivano": app}
if os.environ.get("KIVANO_BEFORE"):
    programs["before"] = os.environ["KIVANO_BEFORE"]
rng = random.Random(20150301)
# File sizes around the mean, summing to total_bytes; names as the loader's (a SHA-256 in hex, ".img"),
# written over the past two weeks.
sizes = [rng.randint(1, 2 * total_bytes // files) for _ in range(files)]
scale = total_bytes / sum(sizes)
sizes = [max(1, int(s * scale)) for s in sizes]
sizes[-1] += total_bytes - sum(sizes)
now = time.time()

def fill(cache):
    os.makedirs(cache)
    for i, size in enumerate(sizes):
        path = os.path.join(cache, f"{rng.getrandbits(256):064x}.img")
        with open(path, "wb") as f:
            f.write(os.urandom(size))
        written = now - 14 * 86400 * (files - i) / files
        os.utime(path, (written, written))

folders = {}
for name in programs:
    for cache in ("empty", "full"):
        folder = os.path.join(work, f"{mode}-{name}-{cache}")
        shutil.copytree(os.path.join(work, f"seed-{mode}"), folder)
        shutil.rmtree(os.path.join(folder, "ImageCache"), ignore_errors=True)
        if cache == "full":
            fill(os.path.join(folder, "ImageCache"))
        folders[(name, cache)] = folder
figures = {key: {"wall": [], "cpu": [], "rss": [], "faults": []} for key in folders}
loads = []

def run(name, cache):
    folder = folders[(name, cache)]
    picture = os.path.join(work, "shot.png")
    # The app queues a tracking hit at each start; runs this short never send the queue.
    for stale in (picture, os.path.join(folder, "TagManagerHits.json")):
        if os.path.exists(stale):
            os.remove(stale)
    start = time.perf_counter()
    child = subprocess.Popen(["taskset", "-c", cpus, programs[name], "--data-dir", folder, "--language", "de",
                              *mode_args, "--screenshot", picture],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{name} ({cache} cache) failed with status {status}")
    f = figures[(name, cache)]
    f["wall"].append(wall)
    f["cpu"].append(usage.ru_utime + usage.ru_stime)
    f["rss"].append(usage.ru_maxrss)
    f["faults"].append(usage.ru_minflt)

order = [(name, cache) for name in programs for cache in ("empty", "full")]
for i in range(runs):
    loads.append(os.getloadavg()[0])
    for key in (order if i % 2 == 0 else order[::-1]):
        run(*key)
for name in programs:
    left = len([e for e in os.scandir(os.path.join(folders[(name, "full")], "ImageCache")) if e.name.endswith(".img")])
    if left != files:
        print(f"{name}: {left} of the {files} cached files left after the runs (trimmed at a start)")
print(f"load {min(loads):.1f}-{max(loads):.1f}")
for (name, cache), f in figures.items():
    print(f"{name:7s} {cache:5s} cache  wall {statistics.median(f['wall'])*1e3:7.1f} ms  cpu {statistics.median(f['cpu'])*1e3:7.1f} ms  "
          f"peak rss {statistics.median(f['rss'])/1024:6.2f} MB ({min(f['rss'])/1024:.2f}-{max(f['rss'])/1024:.2f})  "
          f"minor faults {statistics.median(f['faults']):5.0f} ({min(f['faults'])}-{max(f['faults'])})")
for name in programs:
    full, empty = figures[(name, "full")], figures[(name, "empty")]
    ratios = {kind: statistics.median([a / b for a, b in zip(full[kind], empty[kind])]) for kind in full}
    print(f"{name:7s} full/empty (median of pairs): wall {ratios['wall']:.3f}  cpu {ratios['cpu']:.3f}  "
          f"peak rss {ratios['rss']:.3f} (target <= 1.02)  minor faults {ratios['faults']:.3f}")
PY
done
