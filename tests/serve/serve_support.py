"""Starting and stopping tarvin-serve for the tests: on a free port of
127.0.0.1 chosen here, with the environment given, waiting a bounded time for
it to say it listens; and plain HTTP on a socket of our own where the
standard client would not send what a test needs."""

import http.client
import os
import socket
import subprocess
import threading
import time
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import event_sleep  # noqa: E402,F401  time.sleep that libfaketime's clock lets sleep

PRINTABLE = "".join(chr(c) for c in range(33, 127))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """A tarvin-serve run; stopped (SIGTERM, then SIGKILL) by stop()."""

    def __init__(self, exe, env=None, args=(), start_seconds=20):
        self.port = None
        for _ in range(3):  # a port taken between the choice and the bind
            port = free_port()
            full = dict(os.environ)
            full.update(env or {})
            self.proc = subprocess.Popen([exe, "--listen", f"127.0.0.1:{port}", *args], env=full,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            line = self._wait_line(start_seconds)
            if line and "open http://" in line:
                self.port = port
                break
            self.proc.kill()
            self.proc.wait(10)
        if self.port is None:
            raise RuntimeError(f"tarvin-serve did not start: {line!r}")

    def _wait_line(self, seconds):
        # stderr is read in a thread so that a silent server cannot hang us.
        got = []
        t = threading.Thread(target=lambda: got.append(self.proc.stderr.readline()), daemon=True)
        t.start()
        t.join(seconds)
        return got[0] if got else None

    @property
    def base(self):
        return f"http://127.0.0.1:{self.port}"

    def get(self, path, headers=None, method="GET", timeout=30, body=None):
        """(status, headers as a dict of lower-case names, body bytes)."""
        path = urllib.parse.quote(path, safe=PRINTABLE)  # the letters beyond ASCII as %XX
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            c.request(method, path, body=body, headers=headers or {})
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
        finally:
            c.close()

    def raw(self, data, timeout=10):
        """Sends bytes as they are; the first bytes of the answer (b'' when
        the server closed without one)."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            try:
                s.sendall(data)
            except (BrokenPipeError, ConnectionResetError):
                pass
            try:
                return s.recv(4096)
            except (ConnectionResetError, socket.timeout):
                return b""

    def rss_kb(self, field="VmRSS"):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return None

    def children(self):
        """The ids of the server's child processes."""
        found = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open(f"/proc/{entry}/stat") as st:
                        if int(st.read().rsplit(")", 1)[1].split()[1]) == self.proc.pid:
                            found.append(int(entry))
                except (OSError, ValueError, IndexError):
                    pass
        return found

    def stop(self, seconds=15):
        """SIGTERM; the exit status (None when it had to be killed, with
        the runs it had started)."""
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(seconds)
            except subprocess.TimeoutExpired:
                left = self.children()
                self.proc.kill()
                self.proc.wait(10)
                for pid in left:
                    try:
                        os.kill(pid, 9)
                    except OSError:
                        pass
                return None
        return self.proc.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, what):
        if not ok:
            self.items.append(what)
        return ok

    def finish(self, name):
        for f in self.items:
            print("FAIL:", f)
        print(f"{name}: {len(self.items)} failures")
        return 1 if self.items else 0


def wait_until(predicate, seconds, step=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(step)
    return predicate()
