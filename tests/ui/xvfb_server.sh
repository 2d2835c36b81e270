# SPDX-License-Identifier: MIT
# Sourced by the Xvfb tests: start_xvfb SCREEN starts a server of that
# screen (WxHxDEPTH) and exports its DISPLAY. The caller has made $work,
# defines fail, and kills $xvfb_pid when it ends (begin_xvfb_test does all
# three). wait_for COMMAND... runs
# the command until it succeeds, for up to 30 s, and fails when it does not
# or when the program under test ($app_pid) has ended.
#
# The server picks a free display itself and names it when it is ready, so
# that tests run side by side do not race for one.
# begin_xvfb_test NAME makes $work, a fail that reports under the test's
# name with the program's log, and a cleanup at exit that ends the program
# ($app_pid) and the server and removes $work.
begin_xvfb_test() {
  xvfb_test_name=$1
  work=$(mktemp -d)
  xvfb_pid=
  app_pid=
  trap end_xvfb_test EXIT
  fail() {
    echo "$xvfb_test_name: $*" >&2
    [[ -f $work/log ]] && cat "$work/log" >&2
    exit 1
  }
}

end_xvfb_test() {
  local pid
  for pid in $app_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}

start_xvfb() {
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 300); do
    [[ -s $work/display ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
    sleep 0.1
  done
  [[ -s $work/display ]] || fail "Xvfb named no display"
  export DISPLAY=":$(head -n1 "$work/display")"
}

wait_for() {
  for _ in $(seq 300); do
    "$@" && return 0
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
    sleep 0.1
  done
  fail "timed out waiting for: $*"
}
