#!/bin/sh
# Stands in for yt-dlp in the tests: writes its arguments, joined by "|",
# to a log beside itself and answers by what the address asks for.
all="$*"
printf '%s' "$1" >> "$0.log"; shift
for a in "$@"; do printf '|%s' "$a" >> "$0.log"; done
echo >> "$0.log"
for url; do :; done
case "$all" in
*--print*) echo "  The Title  " ;;
*--simulate*)
  case "$url" in
  *unsupported*) echo "ERROR: Unsupported URL: $url" >&2 ;;
  *silent*) echo "WARNING: something else went wrong" >&2 ;;
  *hangs*) exec sleep 600 ;;
  *) echo "[generic] Downloading webpage"; echo "[info] Downloading 1 format(s)"; sleep 0.3; echo "[info] Downloading 1 format(s)" ;;
  esac ;;
*)
  case "$url" in
  *twopieces*) echo "http://s/one"; sleep 0.3; echo "http://s/two" ;;
  *blank*) echo "   " ;;
  *bot*) printf 'Sign in to confirm you\342\200\231re not a bot\nHTTP Error 403: Forbidden\n' >&2 ;;
  *forbidden*) echo "ERROR: HTTP Error 403: Forbidden" >&2 ;;
  *crash*) kill -SEGV $$ ;;
  *slow*) sleep 1; echo "http://s/slow" ;;
  *) echo "http://stream/x" ;;
  esac ;;
esac
