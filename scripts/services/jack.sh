# A JACK server on the dummy driver, for the test that sends MIDI to a JACK
# port. Sourced by scripts/run-tests.sh, which stops every process listed in
# "pids" when the run ends. A server that already runs is used as it is.

_ondavel_jack_answers() {
  JACK_NO_START_SERVER=1 jack_lsp >/dev/null 2>&1
}

_ondavel_start_jack() {
  if ! command -v jackd >/dev/null 2>&1 || ! command -v jack_lsp >/dev/null 2>&1; then
    echo "JACK: jackd is not installed; the JACK MIDI test will skip"
    return
  fi
  _ondavel_jack_answers && return
  jackd --no-realtime -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
  pids+=("$!")
  local tries
  for tries in $(seq 1 50); do
    _ondavel_jack_answers && return
    sleep 0.1
  done
  echo "JACK: the server did not start; the JACK MIDI test will skip"
}

_ondavel_start_jack
unset -f _ondavel_start_jack _ondavel_jack_answers
