# Sourced by the benchmark scripts.

# The CPUs of this process's set outside the list $1 ("2,3" or "2-3"), for a peer that should not
# compete with the programs measured there; the list itself when it holds them all.
other_cpus() {
  python3 -c '
import os, sys
mine = set()
for part in sys.argv[1].split(","):
    lo, _, hi = part.partition("-")
    mine.update(range(int(lo), int(hi or lo) + 1))
rest = sorted(os.sched_getaffinity(0) - mine)
print(",".join(map(str, rest or sorted(mine))))' "$1"
}

# The first line a stand-in started in the background writes to the file $1 (its base URL), once it is
# there; ends the script when none comes within five seconds.
standin_url() {
  for _ in $(seq 100); do [ -s "$1" ] && break; sleep 0.05; done
  local url
  url=$(head -n 1 "$1")
  [ -n "$url" ] || { echo "the stand-in did not start" >&2; exit 1; }
  printf '%s\n' "$url"
}

# When the list $modes names "separate": starts the stand-in in the background on the CPUs $others, its
# data in $work/standin, and sets standin_pid and base_url (empty otherwise).
start_separate_standin() {
  base_url=""
  [[ " $modes " == *" separate "* ]] || return 0
  taskset -c "$others" "$standin" --data "$work/standin" --config "$config" >"$work/standin.out" 2>/dev/null &
  standin_pid=$!
  base_url=$(standin_url "$work/standin.out")
}
