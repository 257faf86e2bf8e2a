#!/usr/bin/env bash
# Installs what is missing, builds the program and the sample game, and starts it in a
# window with the sample game as its working folder. BRIVAL_BACKEND=headless runs it without
# a display (see the README).
source "$(dirname "$0")/common.sh"
cmake --preset default -DBRIVAL_WERROR=$WERROR
cmake --build --preset default --target brivalos content
cd build/default/content
exec ../src/brivalos "$@"
