#!/usr/bin/env bash
# Starts the local servers, then the client against them; stops the servers
# when the client exits.
set -euo pipefail
build=${1:-build}
"$build/tools/devserver/hall_devserver" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
"$build/app/hall"
