#!/usr/bin/env bash
# --aspect: every game row becomes the same whole number of window rows.
set -uo pipefail
source "$(dirname "$0")/lib.sh" "$@"

start_game 60 --aspect
await '^showing title$' "the title"
title=$(screenshot) || exit 1
result=$(xwin compare "$title" "$wid" --aspect) || fail "--aspect: $result"
[[ $result =~ ^scale\ ([0-9]+)\ x\ ([0-9]+)\ same$ ]] || fail "--aspect shows square pixels: $result"
pass "--aspect: each game pixel is ${BASH_REMATCH[1]} x ${BASH_REMATCH[2]} window pixels, every row alike"
xwin close "$wid"
await_exit
