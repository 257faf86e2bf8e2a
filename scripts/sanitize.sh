#!/usr/bin/env bash
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests.
source "$(dirname "$0")/common.sh"
cmake --preset debug -DBRIVAL_WERROR=$WERROR
cmake --build --preset debug
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The display tests run in the default build only.
ctest --preset debug -LE display
