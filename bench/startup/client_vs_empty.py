#!/usr/bin/env python3
"""The client's start-up time and memory beside an empty engine scene.

Runs build/app/hall and build/bench/bench_empty_scene (the same libraries)
in alternating rounds against the local servers on free ports and prints
medians and their ratios:
  start-up  launch to exit after the first frame of the login scene, over
            the empty scene's launch to exit after its first frame (goal
            1.2 or less), headless and, with a display, windowed;
  memory    resident size in the hall after 60 frames of it, and the peak,
            over the empty window's after 60 frames (goal +40 MB); the
            headless client's peak and resident size in the hall (goal
            80 MB), beside the headless empty scene's.
Usage: client_vs_empty.py [build] [rounds]; windowed figures need DISPLAY
(scripts/with-display.sh gives a virtual one).
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
client = os.path.join(build, "app", "hall")
empty = os.path.join(build, "bench", "bench_empty_scene")
work = tempfile.mkdtemp(prefix="startup-bench-")


def run(argv, env, sample=False):
    """Wall seconds and resident MB of one run: the peak, or with sample the
    last size read (every 10 ms) before the process began to exit."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    last = 0.0
    while sample:
        try:
            status_text = open(f"/proc/{proc.pid}/status").read()
        except OSError:
            break
        m = re.search(r"^VmRSS:\s+(\d+) kB", status_text, re.M)
        if not m or re.search(r"^State:\s+Z", status_text, re.M):
            break
        last = int(m.group(1)) / 1024
        time.sleep(0.01)
    _, status, usage = os.wait4(proc.pid, 0)
    took = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{' '.join(argv)} exited with {os.waitstatus_to_exitcode(status)}")
    return took, (last if sample else usage.ru_maxrss / 1024)


server_log = open(os.path.join(work, "server.log"), "w+")
server = subprocess.Popen(
    [os.path.join(build, "tools", "devserver", "hall_devserver"), "--login-port", "0", "--hall-port", "0",
     "--game-port", "0", "--http-port", "0", "--state", os.path.join(work, "state.json")],
    stdout=server_log, stderr=subprocess.STDOUT)
try:
    for _ in range(100):
        server_log.seek(0)
        text = server_log.read()
        if re.search(r"^ready", text, re.M):
            break
        time.sleep(0.1)
    login_port = re.search(r"^login 127\.0\.0\.1:(\d+)$", text, re.M).group(1)
    http_port = re.search(r"^http http://127\.0\.0\.1:(\d+)$", text, re.M).group(1)

    def writable(name):
        """A player's folder whose settings point at the servers, as hall-loopback makes it."""
        w = os.path.join(work, name) + "/"
        config = os.path.join(w, "upd", "res", "app", "config")
        os.makedirs(config)
        # The update description's address too, so a start checks the
        # installed packages against the server's as a player's does.
        for f in ("config/endpoints.json", "config/HttpEndpoints.json", "MyAppConfig.json"):
            text = open(os.path.join(root, "res", "app", f)).read()
            text = text.replace('"9000"', f'"{login_port}"').replace("127.0.0.1:9080", f"127.0.0.1:{http_port}")
            open(os.path.join(w, "upd", "res", "app", f), "w").write(text)
        return dict(os.environ, HALL_WRITABLE_DIR=w)

    env_client, env_empty = writable("client"), writable("empty")
    windowed = bool(os.environ.get("DISPLAY"))
    cases = [("start-up headless", [client, "--headless"], [empty, "--headless"])]
    if windowed:
        cases.append(("start-up windowed", [client, "--until-login"], [empty]))
    # A returning player's start: the first run made the folders and the guest.
    run([client, "--headless", "--until-hall", "--frames", "3000"], env_client)
    for title, ours, theirs in cases:
        times = ([], [])
        for _ in range(rounds):
            times[0].append(run(ours, env_client)[0])
            times[1].append(run(theirs, env_empty)[0])
        a, b = statistics.median(times[0]), statistics.median(times[1])
        print(f"{title}: client {a * 1000:.0f} ms, empty scene {b * 1000:.0f} ms: {a / b:.2f}x (goal 1.2x or less)")

    peak = [run([client, "--headless", "--until-hall", "--frames", "3000"], env_client)[1] for _ in range(3)]
    print(f"memory headless in the hall: {statistics.median(peak):.0f} MB (goal 80 MB or less)")
    ours = [run([client, "--headless", "--until-hall", "--frames", "3000"], env_client, True)[1] for _ in range(3)]
    theirs = [run([empty, "--headless", "--frames", "60"], env_empty, True)[1] for _ in range(3)]
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"memory headless in the hall, resident as it reaches it: {a:.0f} MB, empty scene {b:.0f} MB: "
          f"+{a - b:.0f} MB (goal 80 MB or less)")
    if windowed:
        for how, sample in (("resident after 60 frames", True), ("peak", False)):
            ours = [run([client, "--until-hall", "--frames", "60"], env_client, sample)[1] for _ in range(3)]
            theirs = [run([empty, "--frames", "60"], env_empty, sample)[1] for _ in range(3)]
            a, b = statistics.median(ours), statistics.median(theirs)
            print(f"memory windowed in the hall, {how}: {a:.0f} MB, empty window {b:.0f} MB: +{a - b:.0f} MB"
                  " (goal +40 MB or less)")
finally:
    server.kill()
    server.wait()
    subprocess.run(["rm", "-rf", work])
