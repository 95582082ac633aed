"""Headless Chromium for the corpus checks: a quiet HTTP server on
127.0.0.1 (a free port) over a folder, and `--dump-dom` of a page it
serves. Page files read in frames must come from http://: from file://
Chromium treats every file as an origin of its own and the harness cannot
read its frames' documents."""
import functools
import html
import http.server
import os
import re
import shutil
import subprocess
import tempfile
import threading

CHROMIUM = "chromium"
# How every headless Chromium of the checks starts, before the arguments
# of its use.
HEADLESS_ARGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
                 "--disable-background-networking", "--mute-audio"]


class _Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class Server:
    """Serves folder on 127.0.0.1 at a port the system chooses, in a thread
    of its own, until closed (a context manager)."""

    def __init__(self, folder):
        handler = functools.partial(_Quiet, directory=folder)
        self._httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._httpd.daemon_threads = True
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}/{path}"

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def available():
    return shutil.which(CHROMIUM) is not None


def dump_dom(url, timeout=300):
    """The DOM Chromium holds once url has loaded (its load handlers run),
    as text; raises RuntimeError when Chromium fails or takes too long. Each
    call has a profile of its own, so calls may run at once."""
    profile = tempfile.mkdtemp(prefix="chromium-")
    cmd = [CHROMIUM] + HEADLESS_ARGS + ["--user-data-dir=" + profile, "--dump-dom", url]
    try:
        r = subprocess.run(cmd, capture_output=True, timeout=timeout,
                           env=dict(os.environ, HOME=profile))
    except subprocess.TimeoutExpired:
        raise RuntimeError(f"Chromium took more than {timeout} s over {url}")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if r.returncode != 0:
        raise RuntimeError(f"Chromium status {r.returncode}: {r.stderr.decode(errors='replace')[-500:]}")
    return r.stdout.decode("utf-8", errors="replace")


def pre_text(dom, element_id):
    """The text of <pre id="element_id"> in a dumped DOM, or None."""
    m = re.search(r'<pre id="' + re.escape(element_id) + r'">(.*?)</pre>', dom, re.S)
    return html.unescape(m.group(1)) if m else None
