#!/usr/bin/env bash
# Builds the tests labelled `threads` (those that run background threads) with
# ThreadSanitizer and runs them.
source "$(dirname "$0")/common.sh"
cmake --preset tsan -DBRIVAL_WERROR=$WERROR
cmake --build --preset tsan --target threads_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --preset tsan -L threads
