#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
source "$(dirname "$0")/common.sh"
cmake --preset default -DBRIVAL_WERROR=$WERROR
cmake --build --preset default
# Display tests need an X server: use Xvfb when none is there.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --preset default
else
  ctest --preset default
fi
