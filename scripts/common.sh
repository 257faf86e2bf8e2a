# Sourced by the build scripts: strict mode, the repository root, the packages,
# and WERROR (ON in CI, where warnings are errors).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/deps.sh
WERROR=OFF
if [ "${CI:-}" = "true" ]; then WERROR=ON; fi
