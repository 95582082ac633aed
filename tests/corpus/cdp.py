"""A small driver of headless Chromium over the DevTools protocol on a
pipe (--remote-debugging-pipe), standard library only.

Chromium reads commands on its file descriptor 3 and writes answers and
events on 4, each message a JSON object ended by a NUL byte. The driver
starts Chromium with two pipes in those places, opens tabs as targets of
their own (one session each, "flatten" mode: every message names its
session), and keeps for each tab the main-world execution context of each
of its frames, so that an expression runs in a frame the way a click there
runs it (with that frame's globals).

    with cdp.Chromium() as browser:
        tab = browser.new_tab()
        tab.navigate("file:///tmp/out/index.html")
        tab.evaluate("gnp()", frame="nav")
        tab.wait_for(lambda: tab.evaluate("document.title").endswith("2 of 3"))
        tab.call("Emulation.setDeviceMetricsOverride",
                 {"width": 612, "height": 792, "deviceScaleFactor": 1, "mobile": False})
        png = tab.screenshot()

A tab's viewport is not the --window-size of the browser (headless
Chromium 156 keeps 87 pixels of the height for itself): a screenshot of a
given size sets the viewport, as `--screenshot` does (the same pixels).
"""
import base64
import fcntl
import json
import os
import select
import shutil
import signal
import tempfile
import time

from browser import CHROMIUM, HEADLESS_ARGS

# The lowest descriptor our pipe ends are moved to before the start, so
# that placing them at 3 and 4 in the child never overwrites one another.
FIRST_FREE_FD = 10
COMMAND_FD = 3   # Chromium reads commands here
ANSWER_FD = 4    # and writes answers and events here
DEFAULT_TIMEOUT = 30.0   # seconds for one command or one wait
CLOSE_WAIT = 5.0         # seconds Chromium gets to end after Browser.close
POLL_STEP = 0.05         # seconds between two looks of wait_for

BASE_ARGS = HEADLESS_ARGS + ["--hide-scrollbars", "--remote-debugging-pipe"]


class CdpError(RuntimeError):
    pass


class CdpTimeout(CdpError):
    pass


def _moved_up(fd):
    high = fcntl.fcntl(fd, fcntl.F_DUPFD_CLOEXEC, FIRST_FREE_FD)
    os.close(fd)
    return high


class Chromium:
    """One headless Chromium with a profile of its own (so several may run
    at once), ended by close() or at the end of a with block."""

    def __init__(self, args=(), timeout=DEFAULT_TIMEOUT):
        path = shutil.which(CHROMIUM)
        if path is None:
            raise CdpError(f"{CHROMIUM} is not installed")
        self.timeout = timeout
        self._profile = tempfile.mkdtemp(prefix="chromium-cdp-")
        self._log_path = os.path.join(self._profile, "stderr.log")
        # Every descriptor the child's are made from lies above them all.
        log = _moved_up(os.open(self._log_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC | os.O_CLOEXEC, 0o600))
        their_in, self._to = map(_moved_up, os.pipe())
        self._from, their_out = map(_moved_up, os.pipe())
        actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
                   (os.POSIX_SPAWN_DUP2, log, 1), (os.POSIX_SPAWN_DUP2, log, 2),
                   (os.POSIX_SPAWN_DUP2, their_in, COMMAND_FD), (os.POSIX_SPAWN_DUP2, their_out, ANSWER_FD)]
        argv = [CHROMIUM] + BASE_ARGS + ["--user-data-dir=" + self._profile] + list(args) + ["about:blank"]
        env = dict(os.environ, HOME=self._profile)
        try:
            # A process group of its own: its helpers end with it.
            self.pid = os.posix_spawn(path, argv, env, file_actions=actions, setpgroup=0)
        except OSError as e:
            for fd in (self._to, self._from):
                os.close(fd)
            shutil.rmtree(self._profile, ignore_errors=True)
            raise CdpError(f"cannot start {CHROMIUM}: {e}")
        finally:
            for fd in (log, their_in, their_out):
                os.close(fd)
        self._buffer = b""
        self._next_id = 0
        self._tabs = {}         # session id -> Tab
        self._closed = False

    # ---- messages ----------------------------------------------------------------

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        try:
            while data:
                data = data[os.write(self._to, data):]
        except OSError as e:
            raise CdpError(f"cannot write to Chromium: {e}: {self.log_tail()}")

    def _read_message(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CdpTimeout("Chromium did not answer in time")
            ready, _, _ = select.select([self._from], [], [], left)
            if ready:
                chunk = os.read(self._from, 1 << 20)
                if not chunk:
                    raise CdpError("Chromium ended: " + self.log_tail())
                self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        try:
            return json.loads(message)
        except ValueError:
            raise CdpError(f"not a message from Chromium: {message[:200]!r}")

    def _dispatch(self, message):
        tab = self._tabs.get(message.get("sessionId"))
        if tab is not None and "method" in message:
            tab._event(message["method"], message.get("params", {}))

    def call(self, method, params=None, session=None, timeout=None):
        """Sends one command and returns its result; events read meanwhile
        are dispatched to their tabs."""
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._send(message)
        deadline = time.monotonic() + (timeout or self.timeout)
        while True:
            try:
                answer = self._read_message(deadline)
            except CdpTimeout:
                raise CdpTimeout(f"{method}: Chromium did not answer in time")
            if answer.get("id") == self._next_id:
                if "error" in answer:
                    raise CdpError(f"{method}: {answer['error'].get('message')}")
                return answer.get("result", {})
            self._dispatch(answer)

    def pump(self, seconds):
        """Reads and dispatches the events that arrive within seconds."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                self._dispatch(self._read_message(deadline))
            except CdpTimeout:
                return

    # ---- tabs --------------------------------------------------------------------

    def new_tab(self, url="about:blank"):
        target = self.call("Target.createTarget", {"url": url})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        tab = Tab(self, target, session)
        self._tabs[session] = tab
        tab.call("Page.enable")
        tab.call("Runtime.enable")
        return tab

    # ---- end -----------------------------------------------------------------------

    def log_tail(self, length=600):
        try:
            with open(self._log_path, "rb") as f:
                return f.read().decode(errors="replace")[-length:]
        except OSError:
            return ""

    def close(self):
        if self._closed:
            return
        self._closed = True
        try:
            self._send({"id": self._next_id + 1, "method": "Browser.close", "params": {}})
        except CdpError:
            pass
        deadline = time.monotonic() + CLOSE_WAIT
        ended = False
        while time.monotonic() < deadline:
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                ended = True
                break
            time.sleep(POLL_STEP)
        try:
            os.killpg(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        if not ended:
            os.waitpid(self.pid, 0)
        os.close(self._to)
        os.close(self._from)
        shutil.rmtree(self._profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Tab:
    """One page target: navigation, frames by name, evaluation in a frame's
    main world, screenshots."""

    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self._contexts = {}     # frame id -> id of its main world's context
        self._loads = 0         # Page.loadEventFired seen
        self.exceptions = []    # what scripts of its frames threw and nobody caught

    def _event(self, method, params):
        if method == "Runtime.executionContextCreated":
            context = params["context"]
            aux = context.get("auxData", {})
            if aux.get("isDefault") and aux.get("frameId"):
                self._contexts[aux["frameId"]] = context["id"]
        elif method == "Runtime.executionContextDestroyed":
            gone = params.get("executionContextId")
            for frame, context in list(self._contexts.items()):
                if context == gone:
                    del self._contexts[frame]
        elif method == "Runtime.executionContextsCleared":
            self._contexts.clear()
        elif method == "Page.loadEventFired":
            self._loads += 1
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            text = details.get("exception", {}).get("description") or details.get("text", "")
            self.exceptions.append(f"{text.splitlines()[0] if text else '?'} ({details.get('url', '')})")

    def call(self, method, params=None, timeout=None):
        return self.browser.call(method, params, self.session, timeout)

    def navigate(self, url, timeout=None):
        """Opens url and waits for its load event (a frameset's fires when
        its frames have loaded)."""
        loads = self._loads
        result = self.call("Page.navigate", {"url": url}, timeout)
        if result.get("errorText"):
            raise CdpError(f"cannot open {url}: {result['errorText']}")
        self.wait_for(lambda: self._loads > loads, timeout, f"no load event for {url}")

    def frames(self):
        """Frame name (the top frame is "") to (frame id, URL)."""
        found = {}

        def walk(node):
            frame = node["frame"]
            found.setdefault(frame.get("name", ""), (frame["id"], frame.get("url", "")))
            for child in node.get("childFrames", ()):
                walk(child)

        walk(self.call("Page.getFrameTree")["frameTree"])
        return found

    def frame_url(self, name):
        frame = self.frames().get(name)
        return frame[1] if frame else None

    def evaluate(self, expression, frame=""):
        """The value of expression in the main world of the frame named
        frame (the top document by default); a thrown exception raises
        CdpError."""
        params = {"expression": expression, "returnByValue": True, "awaitPromise": True}
        if frame:
            found = self.frames().get(frame)
            if found is None:
                raise CdpError(f"no frame named {frame!r}")
            frame_id = found[0]
            if frame_id not in self._contexts:
                self.wait_for(lambda: frame_id in self._contexts, None, f"no script context in frame {frame!r}")
            params["contextId"] = self._contexts[frame_id]
        result = self.call("Runtime.evaluate", params)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CdpError(f"{expression!r} in frame {frame!r}: {text}")
        return result["result"].get("value")

    def wait_for(self, condition, timeout=None, what="condition"):
        """Waits (reading events) until condition() is true. A CdpError of
        condition counts as false (a frame between two documents has no
        context, or one whose scripts have not run yet); when the time is up
        the error of the last look, if it raised one, is told."""
        deadline = time.monotonic() + (timeout or self.browser.timeout)
        last = None
        while True:
            try:
                if condition():
                    return
                last = None
            except CdpError as e:
                last = e
            if time.monotonic() >= deadline:
                raise CdpError(f"timed out waiting for {what}" + (f" ({last})" if last else ""))
            self.browser.pump(POLL_STEP)

    def screenshot(self):
        """The tab's viewport as PNG bytes."""
        return base64.b64decode(self.call("Page.captureScreenshot", {"format": "png"})["data"])
