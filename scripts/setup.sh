#!/usr/bin/env bash
# Sets up a Debian 12 machine for Ondavel and builds it, then runs the program
# ("run", the default) or the tests ("test"). Installs only what is missing,
# works as root or through sudo, and is safe to run again.
set -euo pipefail

mode=${1:-run}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ONDAVEL_BUILD_DIR:-$here/build}

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libfluidsynth-dev libjack-jackd2-dev fluid-soundfont-gm
  librtmidi-dev librtaudio-dev libasound2-dev libpulse-dev libsndfile1-dev libsqlite3-dev
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-routed-gothic fonts-roboto-slab fonts-liberation
  fonts-urw-base35 fonts-comic-neue
)
if [ "$mode" = test ]; then
  # The test run needs a JACK server for the external MIDI path and a private
  # PulseAudio for the recording path; neither needs a sound card.
  packages+=(jackd2 pulseaudio pulseaudio-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  # jackd2 asks about realtime priority; the answer does not matter here.
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

case "$mode" in
  run)
    exec "$build/src/app/ondavel"
    ;;
  test)
    exec bash "$here/scripts/run-tests.sh" "$build"
    ;;
  build)
    ;;
  *)
    echo "usage: $0 [run|test|build]" >&2
    exit 2
    ;;
esac
