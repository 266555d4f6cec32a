# shellcheck shell=bash
# Sourced by the bench scripts: a private Xvfb display (start_xvfb sets DISPLAY and XVFB_PID,
# and needs $workdir, a fresh directory of the script's own), and the median of numbers.

# shellcheck disable=SC2154  # workdir is the sourcing script's
start_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is missing: install Debian's xvfb" >&2; exit 69; }
  # Xvfb picks a free display and writes its number to descriptor 3 once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$workdir/display" \
    2>"$workdir/xvfb.log" &
  XVFB_PID=$!
  for _ in $(seq 1 100); do
    [ -s "$workdir/display" ] && break
    sleep 0.1
  done
  [ -s "$workdir/display" ] || { echo "Xvfb did not start; see $workdir/xvfb.log" >&2; exit 1; }
  DISPLAY=":$(head -n1 "$workdir/display")"
  export DISPLAY
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
  fi
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
