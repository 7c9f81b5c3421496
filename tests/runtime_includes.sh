#!/usr/bin/env bash
# runtime_includes.sh DIR: fails, naming the lines, when a source in DIR
# includes another layer's header, SDL, or anything through "../".
set -u
dir=$1
ls "$dir"/*.cpp "$dir"/*.h >/dev/null || exit 2
if grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./|host/|game/|launcher/|app/|tests/|SDL)' \
    "$dir"/*.cpp "$dir"/*.h; then
  echo "the run time includes outside itself" >&2
  exit 1
fi
exit 0
