#!/usr/bin/env bash
# Starts or stops the wine session that the Windows tests share:
#
#   wine_session.sh start|stop WINE WINESERVER LOG
#
# with WINEPREFIX naming the prefix. "start" makes the prefix anew and leaves one wineserver
# running for it, so that each program started under wine later attaches to it instead of
# starting its own; "stop" ends that wineserver. What wine says goes to LOG: the programs that
# stay in the session must not hold the test runner's output open.
set -u
action=$1 wine=$2 wineserver=$3 log=$4

case $action in
  start)
    "$wineserver" -k >/dev/null 2>&1 && "$wineserver" -w
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX" || exit 1
    {
      "$wineserver" -p && "$wine" cmd /c exit
    } >"$log" 2>&1 </dev/null
    status=$?
    ((status == 0)) || cat "$log"
    exit $status
    ;;
  stop)
    "$wineserver" -k >>"$log" 2>&1 </dev/null && "$wineserver" -w
    exit 0
    ;;
esac
echo "usage: $0 start|stop WINE WINESERVER LOG" >&2
exit 2
