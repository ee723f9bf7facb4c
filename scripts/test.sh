#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest: first the
# optimised build (core and app tests), then the core tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
status=0

# Each configure gives every option its build relies on: the folders are shared with the run
# command and with hand-made configurations, whose cached choices must not drop a part of the tests.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEX_BUILD_APP=ON -DKORVEX_BUILD_BENCH=ON \
  -DKORVEX_SANITIZE=OFF -DKORVEX_FUZZ=OFF >/dev/null || exit 1
cmake --build build -j"$jobs" || exit 1
ctest --test-dir build --output-on-failure -j"$jobs" || status=1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DKORVEX_SANITIZE=ON -DKORVEX_BUILD_APP=OFF -DKORVEX_BUILD_BENCH=OFF -DKORVEX_FUZZ=OFF >/dev/null || exit 1
cmake --build build-asan -j"$jobs" || exit 1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1

exit $status
