#!/usr/bin/env bash
# Installs what is missing, builds Korvex and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every option the build relies on is given, so that a folder configured by hand or by the test
# command is brought back to it; the benchmarks are left as they are, since only the program is built.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_APP=ON -DKORVEX_SANITIZE=OFF \
  -DKORVEX_FUZZ=OFF >/dev/null
cmake --build build --target korvex -j"$(nproc)"
exec ./build/src/app/korvex "$@"
