#!/usr/bin/env python3
"""What hostile clients cost "vorpel panel": its memory and another client's wait.

Each attack runs against a fresh panel on the simulated card, on loopback:

  headers   one request with 100,000 header lines, no token
  chunked   a 400 MiB chunked body to /api/channel/0/configure, with the token
  trickle   8 and 64 connections that send a byte of their head every 4 s
  clients   200 clients at once, each keeping its connection open
  sigterm   SIGTERM while 8 connections trickle: time until the panel has exited

During each, a client with the token asks for /api/state every 0.2 s on a new
connection; its waits are reported (a wait of "none" is a request unanswered
within 10 s). The panel's resident memory is read from /proc: its peak over
the attack (VmHWM) and what it keeps afterwards (VmRSS).

Usage: bench/panel_attack.py [--tool build/default/vorpel] [--visa build/default/libvorpel-simcard.so]
                             [--seconds 20] [attack ...]
Targets: peak memory under 64 MB, and every probe answered within 1 s.
"""
import argparse
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import threading
import time

PROBE_EVERY = 0.2
PROBE_TIMEOUT = 10.0


class Panel:
    def __init__(self, tool, visa):
        env = dict(os.environ, VORPEL_SIM_STATE="")
        self.process = subprocess.Popen([tool, "--visa", visa, "panel"], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=env, text=True)
        line = self.process.stdout.readline()
        match = re.match(r"Panel at http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", line)
        if not match:
            self.process.kill()
            raise RuntimeError("the panel did not start: " + line)
        self.port = int(match.group(1))
        self.token = match.group(2)

    def memory_kib(self, field):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def head(self, method="GET", path="/api/state", token=True):
        text = "%s %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n" % (method, path, self.port)
        if token:
            text += "X-Panel-Token: %s\r\n" % self.token
        return text.encode()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def read_answer(sock, deadline):
    data = b""
    while b"\r\n\r\n" not in data:
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            return None
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    status = int(head.split()[1])
    length = re.search(rb"(?i)content-length:\s*(\d+)", head)
    while length and len(body) < int(length.group(1)):
        sock.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    return status


def probe_once(panel):
    start = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", panel.port), timeout=PROBE_TIMEOUT) as sock:
            sock.sendall(panel.head() + b"\r\n")
            status = read_answer(sock, start + PROBE_TIMEOUT)
    except OSError:
        status = None
    return time.monotonic() - start if status == 200 else None


class Prober(threading.Thread):
    def __init__(self, panel):
        super().__init__(daemon=True)
        self.panel = panel
        self.waits = []
        self.done = threading.Event()

    def run(self):
        while not self.done.is_set():
            self.waits.append(probe_once(self.panel))
            self.done.wait(PROBE_EVERY)

    def finish(self):
        self.done.set()
        self.join()
        answered = [w for w in self.waits if w is not None]
        return {
            "probes": len(self.waits),
            "unanswered": len(self.waits) - len(answered),
            "median": statistics.median(answered) if answered else None,
            "max": max(answered) if answered else None,
        }


def answer_after(sock, deadline):
    """The status the panel answered, read even when it stopped taking the request."""
    try:
        return read_answer(sock, deadline)
    except OSError:
        return None


def repeat(seconds, attempt):
    """Runs `attempt` again and again for `seconds`; what each got back, counted."""
    outcomes = {}
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        outcome = attempt(deadline)
        outcomes[outcome] = outcomes.get(outcome, 0) + 1
    return {"answers": ", ".join("%s x%d" % (k, v) for k, v in sorted(outcomes.items(), key=str))}


def attack_headers(panel, seconds):
    lines = b"".join(b"X-Filler-%d: 1\r\n" % i for i in range(100000))

    def attempt(deadline):
        try:
            with socket.create_connection(("127.0.0.1", panel.port), timeout=seconds) as sock:
                try:
                    sock.sendall(panel.head(token=False) + lines + b"\r\n")
                except OSError:
                    pass
                return answer_after(sock, deadline + 5)
        except OSError:
            return None
    return repeat(seconds, attempt)


def attack_chunked(panel, seconds):
    total = 400 * 1024 * 1024
    chunk = b"%x\r\n" % (1024 * 1024) + b" " * (1024 * 1024) + b"\r\n"
    sent_most = [0]

    def attempt(deadline):
        sent = 0
        try:
            with socket.create_connection(("127.0.0.1", panel.port), timeout=seconds * 3) as sock:
                try:
                    sock.sendall(panel.head("POST", "/api/channel/0/configure") +
                                 b"Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n{\r\n")
                    while sent < total:
                        sock.sendall(chunk)
                        sent += 1024 * 1024
                    sock.sendall(b"1\r\n}\r\n0\r\n\r\n")
                except OSError:
                    pass
                sent_most[0] = max(sent_most[0], sent // (1024 * 1024))
                return answer_after(sock, time.monotonic() + seconds * 3)
        except OSError:
            return None
    outcome = repeat(seconds, attempt)
    outcome["most MiB taken"] = sent_most[0]
    return outcome


def trickle(panel, count, stop):
    socks = []
    for _ in range(count):
        try:
            sock = socket.create_connection(("127.0.0.1", panel.port), timeout=5)
            sock.sendall(panel.head(token=False) + b"X-Slow: ")
            socks.append(sock)
        except OSError:
            pass
    dropped = [0]

    def run():
        alive = list(socks)
        while alive and not stop.wait(4.0):
            for sock in list(alive):
                try:
                    sock.sendall(b"a")
                except OSError:
                    alive.remove(sock)
                    dropped[0] += 1
        for sock in socks:
            sock.close()
    worker = threading.Thread(target=run, daemon=True)
    worker.start()
    return worker, dropped


def attack_trickle(count):
    def attack(panel, seconds):
        stop = threading.Event()
        worker, dropped = trickle(panel, count, stop)
        time.sleep(seconds)
        stop.set()
        worker.join()
        return {"connections dropped by the panel": dropped[0]}
    return attack


def attack_clients(panel, seconds):
    socks = []
    for _ in range(200):
        socks.append(socket.create_connection(("127.0.0.1", panel.port), timeout=60))
    start = time.monotonic()
    for sock in socks:
        sock.sendall(panel.head() + b"\r\n")
    waits = []
    for sock in socks:
        try:
            status = read_answer(sock, start + 60)
        except OSError:
            status = None
        waits.append(time.monotonic() - start if status == 200 else None)
    for sock in socks:
        sock.close()
    answered = sorted(w for w in waits if w is not None)
    time.sleep(max(0.0, seconds - (time.monotonic() - start)))
    return {
        "answered": "%d of 200" % len(answered),
        "median wait": round(statistics.median(answered), 3) if answered else None,
        "slowest": round(answered[-1], 3) if answered else None,
    }


def attack_sigterm(panel, seconds):
    stop = threading.Event()
    worker, _ = trickle(panel, 8, stop)
    time.sleep(1.0)
    start = time.monotonic()
    panel.process.send_signal(signal.SIGTERM)
    try:
        panel.process.wait(60)
        exited = round(time.monotonic() - start, 2)
    except subprocess.TimeoutExpired:
        exited = "still running after 60 s"
    stop.set()
    worker.join()
    return {"seconds to exit": exited}


ATTACKS = {
    "headers": attack_headers,
    "chunked": attack_chunked,
    "trickle8": attack_trickle(8),
    "trickle64": attack_trickle(64),
    "clients": attack_clients,
    "sigterm": attack_sigterm,
}


def fmt(value):
    return "none" if value is None else ("%.3f s" % value if isinstance(value, float) else str(value))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default="build/default/vorpel")
    parser.add_argument("--visa", default="build/default/libvorpel-simcard.so")
    parser.add_argument("--seconds", type=float, default=20.0, help="how long each attack lasts")
    parser.add_argument("attacks", nargs="*", default=list(ATTACKS))
    args = parser.parse_args()
    for name in args.attacks:
        panel = Panel(args.tool, args.visa)
        try:
            time.sleep(1.0)
            before = panel.memory_kib("VmRSS")
            prober = Prober(panel)
            prober.start()
            outcome = ATTACKS[name](panel, args.seconds) or {}
            waits = prober.finish()
            # An ended panel (sigterm) has nothing more to say of its memory.
            peak = panel.memory_kib("VmHWM") if panel.process.poll() is None else 0
            after = panel.memory_kib("VmRSS") if peak else 0
            memory = ("memory %.1f MB before, %.1f MB peak, %.1f MB after" %
                      (before / 1024, peak / 1024, after / 1024)) if peak else "memory %.1f MB before" % (before / 1024)
            print("%-9s %s; probes %d, unanswered %d, median wait %s, longest %s; %s" %
                  (name, memory, waits["probes"], waits["unanswered"], fmt(waits["median"]), fmt(waits["max"]),
                   ", ".join("%s %s" % (k, fmt(v)) for k, v in outcome.items())))
            sys.stdout.flush()
        finally:
            panel.stop()


if __name__ == "__main__":
    main()
