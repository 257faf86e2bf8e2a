#!/usr/bin/env bash
# Builds the tests that run background threads with ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake --preset tsan -DBRIVAL_WERROR=$werror
cmake --build --preset tsan --target qzpp_qzcachef_test platform_threads_test platform_waveout_test
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --preset tsan -R '^(Cache|Threads|WaveOut)\.'
