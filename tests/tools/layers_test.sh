#!/usr/bin/env bash
# The layer check: the tree passes, and each broken rule, put into a copy of the tree, fails
# with that rule named (and, when it is broken through a header, with that header named).
# Usage: layers_test.sh SOURCE_ROOT
set -euo pipefail
src="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in platform qzpp trinkets src tools scripts; do
  cp -r "$src/$d" "$work/"
done
mkdir -p "$work/trinkets/src/script/include" "$work/trinkets/include"
echo '// an engine header' > "$work/trinkets/src/script/include/qzvalue_probe.h"
echo '// a trinket header' > "$work/trinkets/include/trinket_probe.h"
echo '// a game header' > "$work/src/game_probe.h"
# Headers that keep their own layer's rules and break others' for those who include them.
echo '#include <unistd.h>' > "$work/platform/include/win/posix_probe.h"
echo '#include "qzcanvas.h"' > "$work/qzpp/include/canvas_probe.h"

bash "$work/scripts/layers.sh" "$work" >/dev/null || { echo "FAIL: the tree itself breaks a rule"; exit 1; }

status=0
# file | include line | words of the rule that must be named | the header it goes through
while IFS='|' read -r file line rule through; do
  [ -n "$file" ] || continue
  mkdir -p "$(dirname "$work/$file")"
  printf '%s\n' "$line" > "$work/$file"
  if out=$(bash "$work/scripts/layers.sh" "$work" 2>&1); then
    echo "FAIL: $file with $line passed"
    status=1
  elif [[ "$out" != *"$file"*"($rule"* ]]; then
    echo "FAIL: $file with $line: the rule \"$rule\" is not named: $out"
    status=1
  elif [ -n "$through" ] && [[ "$out" != *"through $through ($rule"* ]]; then
    echo "FAIL: $file with $line: the way through $through is not named: $out"
    status=1
  fi
  rm -f "$work/$file"
done <<'CASES'
platform/src/probe.cpp|#include "qzapp.h"|the platform includes nothing above it
platform/src/headless/probe.cpp|#include "game_probe.h"|the platform includes nothing above it
platform/src/probe.cpp|#include <SDL.h>|SDL only in the sdl backend
platform/src/headless/probe.cpp|#include <SDL2/SDL.h>|SDL only in the sdl backend
platform/src/probe.cpp|#include <libavcodec/avcodec.h>|FFmpeg only in its backend
qzpp/src/win/probe.cpp|#include "win/host.h"|above the platform: no host, screen or backend header
qzpp/src/probe.cpp|#  include "win/screen.h"|above the platform: no host, screen or backend header
src/probe.cpp|#include "../platform/src/user_internal.h"|above the platform: no host, screen or backend header
src/probe.cpp|#include "backend.h"|above the platform: no host, screen or backend header
trinkets/src/probe.cpp|#include "win/sdl_host.h"|above the platform: no host, screen or backend header
trinkets/src/probe.cpp|#include "../../platform/src/video.h"|above the platform: no host, screen or backend header
src/probe.cpp|#include <SDL.h>|above the platform: no SDL
trinkets/src/script/probe.cpp|#include <libavformat/avformat.h>|above the platform: no FFmpeg
src/probe.cpp|#include <unistd.h>|above the platform: no POSIX or system header
qzpp/src/probe.cpp|#include <sys/stat.h>|above the platform: no POSIX or system header
trinkets/src/script/probe.cpp|#include <dlfcn.h>|above the platform: no POSIX or system header
trinkets/src/probe.h|#include <pthread.h>|above the platform: no POSIX or system header
tools/script/probe.cpp|#include <dirent.h>|above the platform: no POSIX or system header
src/probe.cpp|#include <csignal>|above the platform: no POSIX or system header
src/probe.cpp|#include "win/posix_probe.h"|above the platform: no POSIX or system header|platform/include/win/posix_probe.h
qzpp/src/win/probe.cpp|#include "qzvalue_probe.h"|the framework includes nothing above it
qzpp/include/probe.h|#include "game_probe.h"|the framework includes nothing above it
trinkets/src/script/probe.cpp|#include "qzcanvas.h"|the script engine has no canvases or windows
trinkets/src/script/probe.cpp|#include "qzwindow.h"|the script engine has no canvases or windows
trinkets/src/script/probe.cpp|#include "canvas_probe.h"|the script engine has no canvases or windows|qzpp/include/canvas_probe.h
trinkets/src/script/probe.cpp|#include "game_probe.h"|the script engine includes nothing above it
trinkets/src/script/probe.cpp|#include "qzao.h"|the script engine includes nothing above it
trinkets/src/script/include/probe.h|#include "trinket_probe.h"|the script engine includes nothing above it
trinkets/src/probe.cpp|#include "game_probe.h"|the trinkets include nothing of the game
tools/lib/probe.cpp|#include "qzlist.h"|the fixtures use only the platform
src/probe.cpp|#include "no_such_probe.h"|a quoted include names a file of the tree
CASES

# What the layers allow.
while IFS='|' read -r file line; do
  [ -n "$file" ] || continue
  mkdir -p "$(dirname "$work/$file")"
  printf '%s\n' "$line" > "$work/$file"
  if ! out=$(bash "$work/scripts/layers.sh" "$work" 2>&1); then
    echo "FAIL: $file with $line was refused: $out"
    status=1
  fi
  rm -f "$work/$file"
done <<'CASES'
platform/src/sdl/probe.cpp|#include <SDL.h>
platform/src/probe.cpp|#include <unistd.h>
src/probe.cpp|#include "win/user.h"
src/probe.cpp|#include "qzcanvas.h"
src/probe.cpp|#include <cstdio>
qzpp/src/probe.cpp|#include <string.h>
trinkets/src/probe.cpp|#include "qzcanvas.h"
trinkets/src/probe.cpp|#include "qzscrptb.h"
trinkets/src/script/probe.cpp|#include "qzlist.h"
trinkets/src/script/probe.cpp|#include "qzalert.h"
trinkets/src/script/probe.cpp|#include "qzapp.h"
trinkets/src/script/probe.cpp|#include "rthread_internal.h"
tools/script/probe.cpp|#include "qzvalue_probe.h"
tools/script/probe.cpp|#include "win/headless.h"
tools/cmd/probe.cpp|#include "qzlist.h"
tools/lib/probe.cpp|#include "win/region.h"
tools/lib/probe.cpp|#include <unistd.h>
CASES
exit $status
