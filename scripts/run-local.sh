#!/usr/bin/env bash
# Starts the local servers, then the client against them (the shipped
# settings in res/app/config/endpoints.json point at 127.0.0.1); stops the
# servers when the client exits. Extra arguments go to the client.
set -euo pipefail
build=${1:-build}
shift || true
server_bin="$build/tools/devserver/hall_devserver"
# The devserver's default login and web ports, the ones the shipped settings name.
ports=(9000 9080)
wait_seconds=${RUN_LOCAL_WAIT:-10}

# The servers keep their accounts in the user's data folder by default, so
# the next run, or servers started by hand, find the client's guest.
"$server_bin" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT

accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Tries of 0.1 s (SECONDS counts whole seconds, so a deadline on it can fall
# up to a second short).
tries=$((wait_seconds * 10))
for port in "${ports[@]}"; do
  until accepts "$port"; do
    if ! kill -0 $server 2>/dev/null; then
      echo "run-local: the local servers exited before accepting connections ($server_bin)" >&2
      exit 1
    fi
    tries=$((tries - 1))
    if [ $tries -le 0 ]; then
      echo "run-local: the local servers do not accept connections on 127.0.0.1:$port after ${wait_seconds}s" >&2
      exit 1
    fi
    sleep 0.1
  done
done
"$build/app/hall" "$@"
