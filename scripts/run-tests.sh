#!/usr/bin/env bash
# Runs the test suite with the services some tests talk to: a JACK server on
# the dummy driver and a private PulseAudio with a null sink. Each is started
# only for this run and stopped afterwards; a test whose service could not be
# started skips itself and says why.
set -uo pipefail

build=${1:?build directory}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pids=()
dirs=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  for d in "${dirs[@]}"; do rm -rf "$d"; done
}
trap cleanup EXIT

for service in "$here"/scripts/services/*.sh; do
  [ -e "$service" ] || continue
  # shellcheck source=/dev/null
  source "$service"
done

ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300
