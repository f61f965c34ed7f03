#!/usr/bin/env bash
# Runs a Qt Test program, with its arguments, on a private X server of its own: for
# the tests that only a real window system shows.
source "$(dirname "$0")/lib.sh"
shift
start_x
"$GAME" "$@"
