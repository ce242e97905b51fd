# A private PulseAudio for the recording tests: a null sink is the default
# output and its monitor the default input, so a test can record what it
# plays, with no sound card. Sourced by scripts/run-tests.sh, which stops every
# pid in `pids` and removes every folder in `dirs` at the end; exports PULSE_SERVER for the tests. When it cannot
# start, it says so in one line and the test that needs it skips itself.

ondavel_start_pulse() {
  if ! command -v pulseaudio >/dev/null 2>&1 || ! command -v pactl >/dev/null 2>&1; then
    echo "pulse: pulseaudio or pactl is not installed; the real-audio recording test will skip"
    return
  fi
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/ondavel-pulse.XXXXXX") || {
    echo "pulse: no temporary folder; the real-audio recording test will skip"
    return
  }
  dirs+=("$dir")
  mkdir -p "$dir/run" "$dir/state" "$dir/home"
  local socket="$dir/run/native"
  # Its own runtime, state and home folders: as root PulseAudio would
  # otherwise look for the system-wide ones, and a user's session is left alone.
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" PULSE_RUNTIME_PATH="$dir/run" PULSE_STATE_PATH="$dir/state" \
    pulseaudio -n --daemonize=no --system=false --use-pid-file=no \
      --exit-idle-time=-1 --disallow-exit --disable-shm=true --log-target=stderr \
      -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
      -L "module-null-sink sink_name=ondavel_null sink_properties=device.description=Ondavel-test" \
      >"$dir/log" 2>&1 &
  local pid=$!
  local i
  for i in $(seq 1 50); do
    if [ -S "$socket" ] && PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
      break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if ! PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
    kill "$pid" 2>/dev/null
    echo "pulse: PulseAudio did not start ($(grep -m1 '^E:' "$dir/log" || tail -n1 "$dir/log")); the real-audio recording test will skip"
    return
  fi
  pids+=("$pid")
  export PULSE_SERVER="unix:$socket"
  pactl set-default-sink ondavel_null >/dev/null 2>&1
  pactl set-default-source ondavel_null.monitor >/dev/null 2>&1
  echo "pulse: private PulseAudio (pid $pid) at $PULSE_SERVER, null sink as default, its monitor as input"
}

ondavel_start_pulse
unset -f ondavel_start_pulse
