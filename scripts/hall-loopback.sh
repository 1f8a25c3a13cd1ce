#!/usr/bin/env bash
# A headless client against the local servers on free ports, until it
# reaches the hall scene with the player the servers made; then a second
# start, which logs that stored guest in. The client's
# settings point at those ports through updated copies in its own writable
# folder, which are searched before the packaged ones.
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/tools/devserver/hall_devserver" --login-port 0 --hall-port 0 --game-port 0 --http-port 0 \
  --state "$work/state.json" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q '^ready' "$work/server.log" && break
  kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
login_port=$(sed -n 's/^login 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/server.log")
http_port=$(sed -n 's|^http http://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$work/server.log")
if [ -z "$login_port" ] || [ -z "$http_port" ]; then
  echo "hall-loopback: the local servers did not say their ports" >&2
  cat "$work/server.log" >&2
  exit 1
fi

config="$work/w/upd/res/app/config"
mkdir -p "$config"
sed "s/\"9000\"/\"$login_port\"/g; s/127\.0\.0\.1:9080/127.0.0.1:$http_port/g" res/app/config/endpoints.json \
  >"$config/endpoints.json"
sed "s/127\.0\.0\.1:9080/127.0.0.1:$http_port/g" res/app/config/HttpEndpoints.json >"$config/HttpEndpoints.json"

if ! HALL_WRITABLE_DIR="$work/w/" "$build/app/hall" --headless --until-hall --frames 3000 >"$work/client.log" 2>&1; then
  echo "hall-loopback: the client did not reach the hall" >&2
  tail -40 "$work/client.log" >&2
  exit 1
fi
grep -q 'TotalScene:onEnter.*金币 123\.45' "$work/client.log" || {
  echo "hall-loopback: the hall scene does not show the player's gold" >&2
  exit 1
}
grep -q 'TotalScene: hall screen.app\.newHall\.rootLayer\.QZHallLayer' "$work/client.log" || {
  echo "hall-loopback: the headless hall scene does not show the hall screen" >&2
  grep 'no hall screen' "$work/client.log" >&2 || true
  exit 1
}
grep -q 'LoginController: send	CS_C2L_CreateVisitorAccountReq' "$work/client.log" || {
  echo "hall-loopback: the first run made no guest account" >&2
  exit 1
}

# A second start logs the stored guest in instead of making another.
if ! HALL_WRITABLE_DIR="$work/w/" "$build/app/hall" --headless --until-hall --frames 3000 >"$work/client2.log" 2>&1; then
  echo "hall-loopback: the second run did not reach the hall" >&2
  tail -40 "$work/client2.log" >&2
  exit 1
fi
if grep -q 'CS_C2L_CreateVisitorAccountReq' "$work/client2.log" ||
  ! grep -q 'LoginController: send	CS_C2L_SRP6_2_Req' "$work/client2.log"; then
  echo "hall-loopback: the second run did not log the stored guest in" >&2
  exit 1
fi
echo "hall-loopback: reached the hall twice, the second time as the stored guest"
