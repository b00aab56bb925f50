#!/bin/sh
# Stands in for RARLAB's unrar in the tests. Without arguments it greets as
# the real tool does; "x -y -- ARCHIVE MEMBER TARGET/" writes its argument
# list to a log beside itself and extracts MEMBER by copying the PNG beside
# itself, unless the member's name says it should fail.
if [ $# -eq 0 ]; then
  echo
  echo "UNRAR 6.24 freeware      Copyright (c) 1993-2023 Alexander Roshal"
  exit 0
fi
printf '%s' "$1" >> "$0.log"; shift
for a in "$@"; do printf '|%s' "$a" >> "$0.log"; done
echo >> "$0.log"
member="$4"; target="$5"
case "$member" in
  *fail*) exit 3 ;;
esac
/bin/mkdir -p "$target$(/usr/bin/dirname "$member")"
/bin/cp "$(/usr/bin/dirname "$0")/member.png" "$target$member"
