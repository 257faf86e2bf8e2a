#!/usr/bin/env bash
# Measures the sample game: the start-up to the first shown frame (wall time to the log's
# "Title scene shown", with the program's own start-up marks), then, for each screen asked for,
# the processor use and the wake-ups of every thread while the screen is left alone, and the
# resident memory. Each screen is reached from a fresh start of the program, played with
# xdotool on the sdl backend (run it under xvfb-run without a display).
#
# Usage, from the repository:
#   bash scripts/measure.sh CONTENT PROGRAM [SCREEN...]
#   e.g. xvfb-run -a -s "-screen 0 1920x1080x24" \
#          bash scripts/measure.sh build/default/content build/default/src/brivalos all
# Screens: title meadow players hub map walk pegs pentomino backpack puzzle, or all (default:
# title). IDLE_SECONDS (default 20) sets the time each screen is measured; BRIVAL_BACKEND
# (default sdl) the backend: headless measures the title only.
set -uo pipefail
content=$(cd "$1" && pwd)
program=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
shift 2
screens=("$@")
[ ${#screens[@]} -eq 0 ] && screens=(title)
[ "${screens[0]}" = all ] &&
  screens=(title meadow players hub map walk pegs pentomino backpack puzzle)
idle=${IDLE_SECONDS:-20}
backend=${BRIVAL_BACKEND:-sdl}
hz=$(getconf CLK_TCK)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/game/brivalog.txt"
pid=

# The game copied afresh, started in the copy; answers once its title is shown.
start() {
  rm -rf "$work/game"
  cp -r "$content" "$work/game"
  rm -f "$work/game/brivalog.txt" "$work/game/BRIVAL.DAT"
  local launch
  launch=$(date +%s%N)
  (cd "$work/game" && exec env BRIVAL_BACKEND="$backend" BRIVAL_SCALE=1 BRIVAL_SINGLE_INSTANCE=0 \
    XDG_DATA_HOME="$work/game" BRIVAL_STARTUP_TRACE="$launch" "$program" \
    >/dev/null 2>"$work/stderr") &
  pid=$!
  while ! grep -q 'Title scene shown' "$log" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its title"; return 1; }
    sleep 0.002
  done
  shown=$(( ($(date +%s%N) - launch) / 1000000 ))
}

stop() {
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# Waits for a line of the log (up to 20 s).
await() {
  for _ in $(seq 400); do
    grep -qF "$1" "$log" 2>/dev/null && return 0
    sleep 0.05
  done
  echo "never logged: $1" >&2
  return 1
}

window=
click() {
  sleep 0.6 # no double clicks
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

# Plays the game to the screen.
reach() {
  [ "$1" = title ] && return 0
  window=$(xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  xdotool windowfocus "$window" 2>/dev/null
  # The places are the sample game's (tests/game/support/wholegame.h).
  click 545 440 && await 'Meadow scene shown' || return 1
  [ "$1" = meadow ] && return 0
  click 545 440 && await 'Players scene shown' || return 1
  [ "$1" = players ] && return 0
  xdotool key a n a Return && await 'Hub shown' || return 1
  [ "$1" = hub ] && return 0
  click 320 128 && sleep 1.5 # the hub's map button: the Cairo map
  case $1 in
  map) return 0 ;;
  walk) click 135 115 && await 'Map walk shown' ;;
  pegs) click 320 115 && await 'Peg solitaire shown' ;;
  pentomino) click 505 115 && await 'Pentomino shown' ;;
  backpack) click 135 255 && await 'Backpack shown' ;;
  puzzle) click 320 375 && await 'Puzzle shown' ;;
  *) echo "unknown screen $1" >&2; return 1 ;;
  esac
}

# One line per thread: id, name, processor ticks, voluntary and forced context switches.
threads() {
  local t
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/stat" ] || continue
    local id name ticks vol invol
    id=${t##*/}
    name=$(tr ' ' _ <"$t/comm")
    ticks=$(sed 's/.*) //' "$t/stat" | awk '{print $12 + $13}')
    vol=$(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status")
    invol=$(awk '/^nonvoluntary_ctxt_switches/{print $2}' "$t/status")
    echo "$id $name $ticks $vol $invol"
  done
}

measure() {
  sleep 2 # the screen settles
  threads >"$work/before"
  sleep "$idle"
  threads >"$work/after"
  local rss
  rss=$(awk '/VmRSS/{print $2}' /proc/"$pid"/status)
  awk -v screen="$1" -v secs="$idle" -v hz="$hz" -v main="$pid" -v rss="$rss" '
    NR == FNR { t0[$1] = $3; v0[$1] = $4; i0[$1] = $5; next }
    {
      cpu = ($3 - ($1 in t0 ? t0[$1] : 0)) * 100 / hz / secs
      wake = ($4 - ($1 in v0 ? v0[$1] : 0) + $5 - ($1 in i0 ? i0[$1] : 0)) / secs
      total += cpu
      role = $1 == main ? "main" : $2
      line = line sprintf("  %s %.2f%% %.1f/s", role, cpu, wake)
    }
    END { printf "%-10s %5.2f%% of a core  rss %6.1f MB |%s\n", screen, total, rss / 1024, line }
  ' "$work/before" "$work/after"
}

first=1
for screen in "${screens[@]}"; do
  start || { stop; exit 1; }
  if [ $first = 1 ]; then
    echo "start-up to the first shown frame: $shown ms"
    sed -n 's/^startup: */  /p' "$work/stderr"
    echo "screen     cpu (whole process, ${idle} s)  | per thread: cpu, wake-ups"
    first=0
  fi
  if [ "$backend" = sdl ] || [ "$screen" = title ]; then
    if reach "$screen"; then measure "$screen"; else echo "$screen: not reached"; fi
  fi
  stop
done
