#!/usr/bin/env bash
# Compares the benchmarks of another revision with this tree's build: the revision is built in
# a temporary worktree (build/default there), then each benchmark program runs ROUNDS times,
# the two sides in turn on one processor, and every benchmark's median over the rounds is
# printed beside the other side's, worst ratio first. The ratio is this tree over the revision.
#
# Usage, from the repository, after building this tree (cmake --build --preset default):
#   bash scripts/bench_compare.sh REV [PROGRAM...]
#   e.g. bash scripts/bench_compare.sh HEAD~3 bench_anim bench_region
# Programs: the names in build/default/bench (default: every one that needs no display).
# ROUNDS (default 3), CPU (default 2) and MIN_TIME (seconds a benchmark runs, default 0.1).
# A machine shared with other work moves figures between runs: a benchmark that comes out
# worse is worth running again, or counting under callgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ]; then
    echo "usage: bash scripts/bench_compare.sh REV [PROGRAM...]" >&2
    exit 2
fi
rev=$1
shift
rounds=${ROUNDS:-3}
cpu=${CPU:-2}
min_time=${MIN_TIME:-0.1}
here=$(pwd)/build/default/bench
if [ ! -d "$here" ]; then
    echo "bench_compare: build this tree first (cmake --build --preset default)" >&2
    exit 1
fi
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
    for p in "$here"/bench_*; do
        case $(basename "$p") in
        bench_sdl_*) ;;
        *) [ -x "$p" ] && programs+=("$(basename "$p")") ;;
        esac
    done
fi

work=$(mktemp -d)
trap 'git worktree remove --force "$work/tree" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
git worktree add --detach -q "$work/tree" "$rev"
(cd "$work/tree" && cmake --preset default >/dev/null && cmake --build --preset default >/dev/null)
there=$work/tree/build/default/bench

for ((round = 1; round <= rounds; ++round)); do
    for p in "${programs[@]}"; do
        for side in there here; do
            dir=${!side}
            [ -x "$dir/$p" ] || continue
            (cd "$work" && taskset -c "$cpu" "$dir/$p" --benchmark_format=json \
                --benchmark_min_time="$min_time" >"$work/$side-$p-$round.json" 2>/dev/null) || true
        done
    done
done

python3 - "$work" "$rev" <<'EOF'
import glob, json, os, statistics, sys
work, rev = sys.argv[1], sys.argv[2]
times = {}
for f in glob.glob(os.path.join(work, '*.json')):
    side = os.path.basename(f).split('-', 1)[0]
    try:
        runs = json.load(open(f)).get('benchmarks', [])
    except ValueError:
        continue
    for b in runs:
        if b.get('run_type') != 'aggregate':
            times.setdefault(b['name'], {}).setdefault(side, []).append(b['real_time'])
rows = []
for name, t in times.items():
    if 'there' in t and 'here' in t:
        a, b = statistics.median(t['there']), statistics.median(t['here'])
        rows.append((b / a if a else 0.0, name, a, b))
print(f"{'ratio':>6}  {'benchmark':<50} {rev:>14} {'this tree':>14}")
for ratio, name, a, b in sorted(rows, reverse=True):
    print(f"{ratio:6.3f}  {name:<50} {a:14.1f} {b:14.1f}")
EOF
