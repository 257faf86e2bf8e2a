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
#   - the script engine includes no canvas, window or drawing header of the framework
#     (it builds and tests without canvases), and nothing of the trinkets or the game;
#   - the trinkets include nothing of the game;
#   - the fixtures (tools/) include nothing of the framework or above.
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
drawing="qzapp.h qzbitmap.h qzcanvas.h qzcursor.h qzfont.h qzmenu.h qznfont.h qzwindow.h qzalert.h"
# The platform's host, screen and backend headers, and its internal ones (by file name).
internals="win/host.h win/host_audio.h win/screen.h win/headless.h win/sdl_audio.h win/sdl_host.h win/sdl_keys.h */backend.h */user_internal.h */gdi_internal.h */kobject.h backend.h user_internal.h gdi_internal.h kobject.h"

failed=0
# includes PATH...: "file:line:header" for every #include of the sources in the paths.
includes() {
  local p
  for p in "$@"; do
    if [ -e "$p" ]; then find "$p" \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0; fi
  done | xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
    sed -E 's/^([^:]*:[0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2/' || true
}
# forbid RULE LIST PATH...: fails for each include of the sources in the paths whose header is
# in LIST (words, each a glob), or matches the extended pattern when LIST starts with "~".
forbid() {
  local rule="$1" list="$2"
  shift 2
  local line header item hit
  while IFS= read -r line; do
    header="${line##*:}"
    hit=0
    if [[ "$list" == "~"* ]]; then
      [[ "$header" =~ ${list#\~} ]] && hit=1
    else
      for item in $list; do
        # shellcheck disable=SC2053
        if [[ "$header" == $item ]]; then
          hit=1
          break
        fi
      done
    fi
    if [ "$hit" -eq 1 ]; then
      echo "layers: ${line%:*}: includes $header ($rule)"
      failed=1
    fi
  done < <(includes "$@")
}
# Every source path under platform/ outside the given backend folder.
platform_except() {
  find platform -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) ! -path "$1/*"
}

set -f # the lists hold globs for [[ == ]], not for the shell
forbid "the platform includes nothing above it" "$framework $engine $game" platform
forbid "SDL only in the sdl backend" '~^SDL' $(platform_except platform/src/sdl)
forbid "FFmpeg only in its backend" '~^lib(av|sw)' $(platform_except platform/src/ffmpeg)
forbid "above the platform: no host, screen or backend header" "$internals" qzpp trinkets src
forbid "above the platform: no SDL" '~^SDL' qzpp trinkets src tools
forbid "above the platform: no FFmpeg" '~^lib(av|sw)' qzpp trinkets src tools
forbid "the framework includes nothing above it" "$engine $game" qzpp
forbid "the script engine has no canvases or windows" "$drawing" trinkets/src/script
forbid "the script engine includes nothing above it" "$game" trinkets/src/script
forbid "the trinkets include nothing of the game" "$game" trinkets
forbid "the fixtures use only the platform" "$framework $engine $game" tools
set +f

if [ "$failed" -ne 0 ]; then
  echo "layers: broken rules above" >&2
  exit 1
fi
echo "layers: all rules hold"
