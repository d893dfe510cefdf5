#!/usr/bin/env bash
# Writes tools/kivano/startup-order.txt: the functions of `kivano` that run from its start to the first
# settled home screen, with a separate stand-in and with the embedded one (valgrind's callgrind lists
# them). The linker places them side by side at the front of the program's code, so a start maps a
# couple of megabytes of the binary instead of pages scattered over all of it. Names the list has and
# the program no longer has are skipped at the link; functions the list lacks are only placed after
# it. Run it again after larger changes to what the start runs, then relink:
#
#   bench/tools/kivano/startup_order.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../../.."
. bench/tools/common.sh
build=${1:-build}
app=$build/tools/kivano/kivano
standin=$build/tools/standin/cli/kivano-standin
config=$build/resources/config.json
[ -f "$config" ] || config=resources/config.json
for tool in "$app" "$standin"; do
  [ -x "$tool" ] || { echo "missing $tool (build first)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed" >&2; exit 1; }
work=$(mktemp -d)
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export QT_QPA_PLATFORM=offscreen

"$standin" --data "$work/standin" --config "$config" >"$work/standin.out" 2>/dev/null &
standin_pid=$!
base_url=$(standin_url "$work/standin.out")

profiles=()
for mode in separate embedded; do
  args=(--data-dir "$work/$mode" --language de --script-timeout 120)
  [ "$mode" = separate ] && args+=(--base-url "$base_url")
  # The first run installs the databases; the start measured is the one after it.
  "$app" "${args[@]}" --screenshot "$work/first.png" 2>/dev/null
  rm -f "$work/$mode/TagManagerHits.json"
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$work/$mode.callgrind" \
    "$app" "${args[@]}" --screenshot "$work/$mode.png" >/dev/null 2>&1
  profiles+=("$work/$mode.callgrind")
done

python3 - "$(realpath "$app")" tools/kivano/startup-order.txt "${profiles[@]}" <<'PY'
import re, sys
binary, out, profiles = sys.argv[1], sys.argv[2], sys.argv[3:]
entry = re.compile(r'^(ob|cob|fn|cfn)=\((\d+)\)(?: (.*))?$')
names = set()
for profile in profiles:
    objects, functions = {}, {}
    current, called = None, None
    for line in open(profile, errors="replace"):
        m = entry.match(line.rstrip("\n"))
        if not m:
            continue
        kind, key, name = m.groups()
        if kind in ("ob", "cob"):
            if name:
                objects[key] = name
            if kind == "ob":
                current = objects[key]
            else:
                called = objects[key]
            continue
        if name:
            functions[key] = name
        owner = current if kind == "fn" else (called or current)
        called = None
        if owner == binary:
            # Callgrind marks a recursive call's level with a quote; addresses are code without a symbol.
            function = functions[key].split("'")[0]
            if function and not function.startswith(("0x", "(")):
                names.add(function)
with open(out, "w") as f:
    f.write("".join(n + "\n" for n in sorted(names)))
print(f"{out}: {len(names)} functions")
PY
