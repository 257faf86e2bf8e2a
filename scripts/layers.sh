#!/usr/bin/env bash
# Checks the one-way layers by the includes of every source file; exits 1 and names each
# broken rule. The layers: backends -> platform -> framework (qzpp) -> script engine
# (trinkets/src/script) -> trinkets (trinkets/src) -> game (src).
#   - platform/ includes no framework, engine or game header;
#   - SDL and FFmpeg are included only by their backends' folders (platform/src/sdl,
#     platform/src/ffmpeg);
#   - qzpp/, trinkets/ and src/ include no host, screen or backend header of the platform
#     (win/host.h, win/host_audio.h, win/screen.h, win/headless.h, win/sdl_*, the
#     platform's internal headers), no SDL and no FFmpeg;
#   - the framework includes nothing of the engine, the trinkets or the game;
#   - the script engine includes no canvas, window, cursor, bitmap, font or menu header of
#     the framework (it builds and tests without canvases), and nothing of the game;
#   - the trinkets include nothing of the game;
#   - the fixtures library (tools/lib) includes nothing of the framework or above.
# Usage: scripts/layers.sh [ROOT]  (the repository by default)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

names_in() { # the header file names under the given folders
  local d
  for d in "$@"; do
    if [ -d "$d" ]; then find "$d" -name '*.h' -printf '%f\n'; fi
  done | sort -u
}
framework=$(names_in qzpp)
engine=$(names_in trinkets/include trinkets/src)
game=$(names_in src)
# Headers of the framework that make or draw on canvases and windows.
drawing="qzbitmap.h qzcanvas.h qzcursor.h qzfont.h qzmenu.h qznfont.h qzwindow.h"
# The platform's host, screen and backend headers, and its internal ones (by file name).
internals="win/host.h win/host_audio.h win/screen.h win/headless.h win/sdl_audio.h win/sdl_host.h win/sdl_keys.h */backend.h */user_internal.h */gdi_internal.h */kobject.h */video.h backend.h user_internal.h gdi_internal.h kobject.h video.h"

failed=0
# Every #include of the tree's sources, once: "file:line:header".
all_includes=$(
  for p in platform qzpp trinkets src tools; do
    if [ -d "$p" ]; then find "$p" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0; fi
  done | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2/' || true
)
# forbid RULE LIST PATH... [-- EXCEPT...]: fails for each include of the sources under the
# paths (and not under the exceptions) whose header is in LIST (words: a header as written,
# or "*/name" for any folder), or matches the extended pattern when LIST starts with "~".
forbid() {
  local rule="$1" list="$2"
  shift 2
  local paths=() except=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do paths+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  except=("$@")
  local out
  out=$(printf '%s\n' "$all_includes" | awk -v rule="$rule" -v list="$list" \
      -v paths="${paths[*]}" -v except="${except[*]:-}" '
    function under(f, dirs, n, d, i) {
      n = split(dirs, d, " ")
      for (i = 1; i <= n; i++)
        if (f == d[i] || index(f, d[i] "/") == 1) return 1
      return 0
    }
    BEGIN {
      pattern = substr(list, 1, 1) == "~" ? substr(list, 2) : ""
      if (pattern == "") {
        n = split(list, items, " ")
        for (i = 1; i <= n; i++)
          if (substr(items[i], 1, 2) == "*/") suffix[substr(items[i], 2)] = 1
          else exact[items[i]] = 1
      }
    }
    $0 != "" {
      header = $0; sub(/^[^:]*:[0-9]+:/, "", header)
      where = substr($0, 1, length($0) - length(header) - 1)
      file = where; sub(/:[0-9]+$/, "", file)
      if (!under(file, paths) || under(file, except)) next
      hit = 0
      if (pattern != "") hit = header ~ pattern
      else if (header in exact) hit = 1
      else { k = match(header, /\/[^\/]*$/); if (k && (substr(header, k) in suffix)) hit = 1 }
      if (hit) print "layers: " where ": includes " header " (" rule ")"
    }')
  if [ -n "$out" ]; then
    echo "$out"
    failed=1
  fi
}

# minus LIST FOLDER...: the words of LIST that name no header of the folders (a layer's own
# header of the same name is not the other layer's).
minus() {
  comm -23 <(printf '%s\n' $1 | sort -u) <(shift; names_in "$@") | tr '\n' ' '
}

set -f # the lists hold "*/name" words, not globs for the shell
forbid "the platform includes nothing above it" "$(minus "$framework $engine $game" platform)" platform
forbid "SDL only in the sdl backend" '~^SDL' platform -- platform/src/sdl
forbid "FFmpeg only in its backend" '~^lib(av|sw)' platform -- platform/src/ffmpeg
forbid "above the platform: no host, screen or backend header" "$internals" qzpp trinkets src
forbid "above the platform: no SDL" '~^SDL' qzpp trinkets src
forbid "above the platform: no FFmpeg" '~^lib(av|sw)' qzpp trinkets src
forbid "the framework includes nothing above it" "$(minus "$engine $game" qzpp)" qzpp
forbid "the script engine has no canvases or windows" "$drawing" trinkets/src/script
forbid "the script engine includes nothing above it" "$(minus "$game" trinkets)" trinkets/src/script
forbid "the trinkets include nothing of the game" "$(minus "$game" trinkets)" trinkets
forbid "the fixtures use only the platform" "$(minus "$framework $engine $game" tools/lib)" tools/lib
set +f

if [ "$failed" -ne 0 ]; then
  echo "layers: broken rules above" >&2
  exit 1
fi
echo "layers: all rules hold"
