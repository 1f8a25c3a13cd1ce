#!/usr/bin/env bash
# Starts the local servers, then the client against them (the shipped
# settings in res/app/config/endpoints.json point at 127.0.0.1); stops the
# servers when the client exits. Extra arguments go to the client.
set -euo pipefail
build=${1:-build}
shift || true
server_bin="$build/tools/devserver/hall_devserver"
# Its default login and web ports are the ones the shipped settings name.
# The login accounts live in a state file, so the next run finds its guest.
"$server_bin" --state "$build/devserver-login-state.json" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
if ! kill -0 $server 2>/dev/null; then
  echo "run-local: the local servers did not start ($server_bin)" >&2
fi
"$build/app/hall" "$@"
