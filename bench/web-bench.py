#!/usr/bin/python3
"""The web control page's figures, against lcdwall-gateway and the emulator on loopback.

    web-bench.py GATEWAY SIM [--rounds N] [--loads N] [--out FILE]

In a temporary folder (removed at the end) it starts lcdwall-sim linked as COM9,
lcdwall-gateway with [Control] and [Web] on free loopback ports, a plain client of the
events socket, and headless chromium: A at 360 x 640 as a phone (touch), B at 1280 x 800
as a desk (the lists and the crosspoint grid), C at 1280 x 800 for the loads. Then:
  1. a tap in A (an output, then an input) to the route's first byte at the emulator, and
     a control client's "ROUTE i o" to the same, taken in turns, N rounds of each (20
     more of each before them, not counted), every round changing a route. The tap is
     timed from its click reaching the page: performance.now() in the first listener of
     the click, mapped to this machine's clock. The browser's own time before that (the
     finger's lift to the click) and Selenium's are shown apart;
  2. from each of those routes sent to B's row of the output showing it (a
     MutationObserver's time), with the gateway's share (the plain events client) and
     B's (the message reaching the page, then its drawing) shown apart;
  3. the bytes of a first load of the page in C as received: the page, its files, the
     texts, the state and the events socket's handshake and first message, headers
     included (chromium's network events; the bodies fetched here beside them);
  4. the page's first contentful paint in C, median of the loads (the cache off), and
     when the lists are on the screen and the events socket is open.
Prints each figure beside its goal and writes the same lines to FILE (by default
web-bench.txt beside GATEWAY). A benchmark, not a test: a goal not met is printed, not
failed. Everything it started is ended at the end, and the whole run is bounded.

Exits 0 when it measured, 1 when something did not work (with the gateway's and the
emulator's output), 77 when chromium, chromedriver or python3-selenium are missing.
"""
import argparse
import base64
import http.client
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.actions import interaction
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.pointer_input import PointerInput
    from selenium.webdriver.common.by import By
except ImportError:
    print('SKIPPED: python3-selenium is not installed')
    sys.exit(77)

CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
CHROMEDRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'
WAIT_S = 10          # the longest any one wait may take
WHOLE_S = 270        # the whole measurement; the cleanup after it is bounded too (under 5 min in all)
WARM_UP = 20         # rounds of each path before the counted ones

GOAL_TAP_MS = 2.0        # a tap's first byte within this of the control client's (medians)
GOAL_SYNC_P99_MS = 50.0  # a route shown in the other browser, 99th percentile
GOAL_LOAD_KB = 150.0     # a first load's bytes
GOAL_FCP_MS = 150.0      # the first contentful paint, median

# Names as a site would have some: Chinese and English, some channels without.
OUTPUT_NAMES = {1: '主屏幕', 4: '左侧拼接', 6: 'Projector 6', 12: '大屏'}
INPUT_NAMES = {3: '摄像机 3', 7: 'Camera 7', 9: '会议电脑', 10: '笔记本'}


class Failure(Exception):
    pass


class Timeout(BaseException):
    # Not an Exception: no wait that passes over a page's script errors swallows it.
    pass


def on_alarm(signum, frame):
    raise Timeout(f'the measurement took more than {WHOLE_S} s')


def on_term(signum, frame):
    raise Timeout('ended by SIGTERM')


def wall_ms():
    """This machine's clock (CLOCK_REALTIME) in ms since the epoch: the clock the browsers'
    Date.now() reads, so that the page's times and ours can be set against each other."""
    return time.time_ns() / 1e6


def ascii_hex(text):
    """The emulator's spelling of the bytes it got: "3V12." is "33 56 31 32 2E"."""
    return ' '.join(f'{b:02X}' for b in text.encode('ascii'))


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def until(cond, what, timeout=WAIT_S, step=0.02):
    """cond() until it gives something true; a Failure naming `what` after `timeout` seconds."""
    end = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f'timed out after {timeout:g} s: {what() if callable(what) else what}')
        time.sleep(step)


def percentile99(values):
    """As the C++ benchmarks take it: the value at 99 % of the sorted rounds."""
    ordered = sorted(values)
    return ordered[int(0.99 * (len(ordered) - 1))]


def stop_process(process, grace=3):
    """A process started here in a session of its own, with whatever it started in turn."""
    if process is None:
        return
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(grace)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass
    try:
        os.killpg(process.pid, signal.SIGKILL)  # a child left behind (chromium after its driver)
    except ProcessLookupError:
        pass
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        pass


# ---- The emulator: its output read from a pipe as it comes, each line stamped on arrival ----

class Emulator:
    """lcdwall-sim --json. Its own log lines carry only the second, so a command's time is when
    its line reached this process: the emulator's decoding and its write to the pipe are in
    every figure taken against it, the same for every path."""

    def __init__(self, program, folder):
        self.commands = []  # (ms since the epoch, "33 56 31 32 2E")
        self.output = []    # every line, for a failure's report
        self.arrived = threading.Condition()
        ports = os.path.join(folder, 'config', 'ports')
        self.process = subprocess.Popen([program, '--json', '--link', '9', '--ports', ports],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL, start_new_session=True, bufsize=0)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        until(lambda: os.path.lexists(os.path.join(ports, 'com9')), 'the emulator linked as COM9')

    def _read(self):
        # Blocking reads in a thread of their own: the stamp is taken the moment a read returns.
        fd = self.process.stdout.fileno()
        rest = b''
        while True:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                return
            now = wall_ms()
            if not chunk:
                return
            lines = (rest + chunk).split(b'\n')
            rest = lines.pop()
            with self.arrived:
                for line in lines:
                    self.output.append(line.decode('utf-8', 'replace'))
                    try:
                        entry = json.loads(line)
                    except ValueError:
                        continue
                    if isinstance(entry, dict) and 'bytes' in entry:
                        self.commands.append((now, entry['bytes']))
                self.arrived.notify_all()

    def mark(self):
        with self.arrived:
            return len(self.commands)

    def expect(self, mark, text, what):
        """The one command after `mark`, which must be `text`; the time its line came."""
        want = ascii_hex(text)
        with self.arrived:
            if not self.arrived.wait_for(lambda: len(self.commands) > mark, WAIT_S):
                raise Failure(f'{what}: the emulator got nothing within {WAIT_S} s (wanted {want})')
            at, got = self.commands[mark]
        if got != want:
            raise Failure(f'{what}: the emulator got {got}, not {want}')
        return at

    def stop(self):
        stop_process(self.process)
        self._reader.join(3)


# ---- The gateway ----

class Gateway:
    def __init__(self, program, folder):
        self.program, self.folder = program, folder
        self.config = os.path.join(folder, 'config')
        self.log = os.path.join(folder, 'gateway.log')
        self.control, self.web = free_port(), free_port()
        self.host = f'127.0.0.1:{self.web}'
        self.base = f'http://{self.host}'
        self.process = None
        with open(os.path.join(self.config, 'lcdwall.ini'), 'w', newline='') as f:
            f.write('[Port]\r\nPort=COM9\r\n'
                    f'[Control]\r\nListen={self.control}\r\n'
                    f'[Web]\r\nListen=127.0.0.1:{self.web}\r\n')

    def start(self):
        with open(self.log, 'wb') as out:
            self.process = subprocess.Popen(
                [self.program, '--config', self.config, '--state', os.path.join(self.folder, 'state')],
                stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)

        # Up means the page's API answers and the line is open.
        def up():
            if self.process.poll() is not None:
                raise Failure(f'lcdwall-gateway ended with {self.process.returncode}')
            try:
                status, _, body = api(self.base, 'GET', '/api/v1/state')
            except OSError:
                return False
            return status == 200 and body['line']['open']
        until(up, 'lcdwall-gateway to serve the page with COM9 open')

    def log_text(self):
        with open(self.log, encoding='utf-8', errors='replace') as f:
            return f.read()


def api(base, method, path, body=None, token=''):
    """One request: (status, headers, JSON body or None)."""
    headers = {}
    data = None
    if body is not None:
        data = json.dumps(body).encode()
        headers['Content-Type'] = 'application/json'
    if method != 'GET':
        headers['X-LcdWall-Token'] = token
    request = urllib.request.Request(base + path, data=data, method=method, headers=headers)
    try:
        with urllib.request.urlopen(request, timeout=5) as r:
            status, answer_headers, text = r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        status, answer_headers, text = e.code, e.headers, e.read()
    try:
        value = json.loads(text) if text else None
    except ValueError:
        value = None
    return status, answer_headers, value


def api_change(base, method, path, body):
    """A change as the page makes it: a stale token is answered 409 with the current one, then sent again."""
    status, headers, value = api(base, method, path, body)
    token = headers.get('X-LcdWall-Token')
    if status == 409 and token:
        status, headers, value = api(base, method, path, body, token=token)
    return status, value


class ControlClient:
    """One connection for all its rounds, as a room controller keeps one."""

    def __init__(self, port):
        self.sock = socket.create_connection(('127.0.0.1', port), timeout=5)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = b''

    def send(self, line):
        self.sock.sendall(line.encode() + b'\n')

    def reply(self):
        while b'\n' not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure('the control server closed the connection')
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b'\n', 1)
        return reply.decode().strip()

    def close(self):
        self.sock.close()


class EventsClient:
    """A plain client of the events socket, as the page opens it: when each state message's first
    byte came, on this machine's clock. The gateway's share of a route shown in a browser."""

    def __init__(self, host, port):
        self.sock = socket.create_connection(('127.0.0.1', port), timeout=5)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f'GET /api/v1/events HTTP/1.1\r\nHost: {host}\r\nOrigin: http://{host}\r\n'
                           'Upgrade: websocket\r\nConnection: Upgrade\r\n'
                           f'Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n').encode())
        answer = b''
        while b'\r\n\r\n' not in answer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure('the events socket closed in its handshake')
            answer += chunk
        head, self._rest = answer.split(b'\r\n\r\n', 1)
        if not head.startswith(b'HTTP/1.1 101'):
            raise Failure(f'the events socket answered {head.splitlines()[0]!r}')
        self.sock.settimeout(None)
        self.states = []  # (ms since the epoch, the state)
        self.arrived = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _frame(self, data):
        """The first whole frame in `data`: (fin, opcode, payload, its length in data), or None."""
        if len(data) < 2:
            return None
        size, at = data[1] & 0x7F, 2
        if size == 126:
            size, at = int.from_bytes(data[2:4], 'big'), 4
        elif size == 127:
            size, at = int.from_bytes(data[2:10], 'big'), 10
        if len(data) < at + size:
            return None
        return data[0] & 0x80, data[0] & 0x0F, data[at:at + size], at + size

    def _read(self):
        data, since = self._rest, wall_ms()  # since: when the first byte of `data` came
        message, started = b'', None
        while True:
            done_one = False
            while True:
                frame = self._frame(data)
                if not frame:
                    break
                fin, opcode, payload, used = frame
                data = data[used:]
                done_one = True
                if opcode == 0x9:  # a ping: its pong, masked as a client's frames are
                    mask = os.urandom(4)
                    self.sock.sendall(bytes([0x8A, 0x80 | len(payload)]) + mask +
                                      bytes(b ^ mask[k % 4] for k, b in enumerate(payload)))
                elif opcode == 0x8:
                    return
                elif opcode in (0x0, 0x1):
                    if started is None:
                        started = since
                    message += payload
                    if fin:
                        self._message(message, started)
                        message, started = b'', None
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                return
            now = wall_ms()
            if not chunk:
                return
            # What is left of `data` began in the chunk that ended the last whole frame, or earlier
            # when none ended since.
            if not data or done_one:
                since = now
            data += chunk

    def _message(self, text, at):
        try:
            value = json.loads(text)
        except ValueError:
            return
        if value.get('type') == 'state':
            with self.arrived:
                self.states.append((at, value['state']))
                self.arrived.notify_all()

    def mark(self):
        with self.arrived:
            return len(self.states)

    def expect(self, mark, inp, out, what):
        """The first state after `mark` with output `out` from input `inp`: when it came."""
        def shown():
            return next((at for at, state in self.states[mark:] if state['outputs'][out - 1]['input'] == inp), None)
        with self.arrived:
            if not self.arrived.wait_for(lambda: shown() is not None, WAIT_S):
                raise Failure(f'{what}: the events client got no state with input {inp} on output {out}')
            return shown()

    def close(self):
        self.sock.close()


# ---- The browsers ----

# Before every document of every browser: when each message of the events socket reached the
# page (a listener of the socket's own, ahead of the page's), when the socket opened, and when
# the lists were first on the screen: the observer's callback runs right after the task that
# drew the first state; a frame's animation callbacks run before its style, layout and paint,
# and a task queued from one runs once that frame is done. Times on the page's clock, as
# performance.now() reads it.
PAGE_HOOKS = """
window.__messages = [];
window.__marks = {};
(() => {
  const Native = window.WebSocket;
  window.WebSocket = class extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener('open', () => { if (!window.__marks.open) window.__marks.open = performance.now(); });
      this.addEventListener('message', (e) => window.__messages.push([performance.timeOrigin + performance.now(),
        typeof e.data === 'string' && e.data.includes('"type":"state"')]));
    }
  };
  new MutationObserver((records, observer) => {
    const app = document.getElementById('app');
    if (!app || app.hidden) return;
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => { window.__marks.painted = performance.now(); }, 0));
  }).observe(document, {subtree: true, childList: true, attributes: true, attributeFilter: ['hidden']});
})();
"""

# Every change of an output row's source as it happens: [output, its text, ms since the epoch].
# The observer's callback runs once the page's drawing of a state is done, so its time is that
# of the DOM showing it. Times are performance.timeOrigin + performance.now(), the page's
# monotonic clock mapped to the wall clock, less `window.__clockOffset` (measured below), so
# that they are on this machine's clock as Python reads it. A waiter (below) is woken.
WATCH_ROWS = """
window.__changes = [];
const rows = () => [...document.querySelectorAll('#outList li .src')].map(e => e.textContent);
let before = rows();
new MutationObserver(() => {
  const at = performance.timeOrigin + performance.now() - window.__clockOffset;
  const now = rows();
  now.forEach((text, k) => { if (text !== before[k]) window.__changes.push([k + 1, text, at]); });
  before = now;
  if (window.__wake) window.__wake();
}).observe(document.getElementById('outList'), {subtree: true, childList: true, characterData: true});
"""

# Resolves with the first change of output `o` to a text ending in `want` at or after `since`
# (the round's start), at once if it came already, else when the observer sees it: [its time,
# when the state message drawn then reached the page, when the round's first message did].
AWAIT_ROW = """
const [o, want, since, done] = arguments;
const look = () => {
  const hit = window.__changes.find(c => c[0] === o && c[1].endsWith(want) && c[2] >= since - 1);
  if (!hit) return;
  window.__wake = null;
  const all = window.__messages.map(m => [m[0] - window.__clockOffset, m[1]]);
  const states = all.filter(m => m[1] && m[0] <= hit[2]);
  const first = all.find(m => m[0] >= since - 1);
  done([hit[2], states.length ? states[states.length - 1][0] : null, first ? first[0] : null]);
};
window.__wake = look;
look();
"""

# The offset of the page's high-resolution wall clock (timeOrigin + now) from Date.now(), which
# reads the machine's clock as Python does: Date.now() is awaited to tick to a new millisecond,
# the moment at which it is exact, and the high-resolution time read at once. The median of 25.
CLOCK_OFFSET = """
const offsets = [];
for (let k = 0; k < 25; ++k) {
  const d0 = Date.now();
  let d = d0;
  while (d === d0) d = Date.now();
  offsets.push(performance.timeOrigin + performance.now() - d);
}
offsets.sort((a, b) => a - b);
return offsets[12];
"""

# A's taps: the finger's lift on an input (pointerup's timeStamp, the time the browser got it)
# and the click reaching the page (performance.now() first thing in the first listener of the
# click, on the document ahead of the page's own), on this machine's clock. Every request's
# timing is kept (the buffer's default is 250).
WATCH_TAPS = """
window.__taps = [];
let lifted = 0;
const wall = (t) => performance.timeOrigin + t - window.__clockOffset;
document.addEventListener('pointerup', (e) => { if (e.target.closest('#inList .pick')) lifted = wall(e.timeStamp); },
  true);
document.addEventListener('click', (e) => {
  const at = wall(performance.now());
  if (e.target.closest('#inList .pick')) window.__taps.push([lifted, at]);
}, true);
performance.setResourceTimingBufferSize(10000);
"""

# The last tap, and the start of the last route request (fetch() called), once there are `count`.
LAST_TAP = """
const [count, path] = arguments;
const routes = performance.getEntriesByName(location.origin + path);
if (window.__taps.length < count || routes.length < count) return null;
const r = routes[routes.length - 1];
return [window.__taps.length, routes.length, window.__taps[window.__taps.length - 1],
        performance.timeOrigin + r.startTime - window.__clockOffset];
"""


class Browser:
    @staticmethod
    def start(name, folder, width, height, perf_log=False):
        b = Browser()
        try:
            b.begin(name, folder, width, height, perf_log)
        except BaseException:
            b.quit()
            raise
        return b

    def begin(self, name, folder, width, height, perf_log):
        self.name = name
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        arguments = ['--headless=new', '--disable-gpu', '--disable-dev-shm-usage',
                     f'--window-size={width},{height}', '--hide-scrollbars', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--disable-default-apps', '--disable-extensions', '--password-store=basic',
                     # No page is slowed as one in the background: three browsers run at once.
                     '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                     '--disable-backgrounding-occluded-windows',
                     # Its own profile: a session apart from the other browsers'.
                     f'--user-data-dir={os.path.join(folder, "browser-" + name)}',
                     # No name is looked up anywhere: the page is on 127.0.0.1.
                     '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1']
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            arguments.append('--no-sandbox')  # chromium will not start as root with its sandbox
        for a in arguments:
            options.add_argument(a)
        if perf_log:
            options.set_capability('goog:loggingPrefs', {'performance': 'ALL'})
        # In a session of its own: chromedriver and its chromium are ended together at the end.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'xdg-' + name),
                   XDG_CACHE_HOME=os.path.join(folder, 'xdg-' + name))
        self.service = Service(CHROMEDRIVER, log_path=os.path.join(folder, f'chromedriver-{name}.log'), env=env,
                               popen_kw={'start_new_session': True})
        self.d = webdriver.Chrome(service=self.service, options=options)
        self.d.set_page_load_timeout(WAIT_S)
        self.d.set_script_timeout(WAIT_S)
        mobile = width < 800
        self.d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': mobile})
        self.d.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': mobile, 'maxTouchPoints': 5})
        self.d.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': PAGE_HOOKS})

    def js(self, code, *args):
        return self.d.execute_script(code, *args)

    def until(self, code, what, *args):
        def look():
            try:
                return self.js(code, *args)
            except Exception:  # the page between two loads
                return None
        return until(look, f'browser {self.name}: {what}')

    def ready(self):
        """The page up and live: 32 rows a list, the connection said to be live."""
        self.until("return !document.getElementById('app').hidden && "
                   "document.querySelectorAll('#outList li').length === 32 && "
                   "document.querySelectorAll('#inList li').length === 32 && "
                   "document.getElementById('conn').classList.contains('good')", 'the page up and live')

    def open_watched(self, base):
        self.d.get(base + '/')
        self.ready()
        self.offset = self.js(CLOCK_OFFSET)
        self.js('window.__clockOffset = arguments[0];' + WATCH_ROWS, self.offset)

    def tap_element(self, e):
        """A finger's tap (touch events, then the click they make) on the element, scrolled to the
        middle of the screen first; the time just before the tap was asked of chromedriver."""
        self.js("arguments[0].scrollIntoView({block: 'center'})", e)
        actions = ActionBuilder(self.d, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'), duration=0)
        actions.pointer_action.move_to(e).pointer_down().pointer_up()
        asked = wall_ms()
        actions.perform()
        return asked

    def await_row(self, out, want, since):
        return self.d.execute_async_script(AWAIT_ROW, out, want, since)

    def quit(self):
        if getattr(self, 'd', None):
            signal.alarm(5)  # a chromedriver that does not answer is ended below all the same
            try:
                self.d.quit()
            except (Exception, Timeout):
                pass
            finally:
                signal.alarm(0)
        stop_process(getattr(getattr(self, 'service', None), 'process', None))


def fmt(texts, lang, key, *args):
    text = texts[lang][key]
    for k, a in enumerate(args, 1):
        text = text.replace(f'%{k}', str(a))
    return text


def source_text(texts, lang, n):
    """An output's source as its row shows it: "← 3 摄像机 3", or "← 输入 5" for an input without a name."""
    return '← ' + (f'{n} {INPUT_NAMES[n]}' if n in INPUT_NAMES else fmt(texts, lang, 'inputN', n))


# ---- The figures ----

class Report:
    def __init__(self):
        self.lines = []

    def say(self, line=''):
        print(line, flush=True)
        self.lines.append(line)

    def spread(self, name, values, goal='', counted='rounds'):
        self.say(f'  {name:<48} median {statistics.median(values):8.2f} ms   '
                 f'99th percentile {percentile99(values):8.2f} ms   ({len(values)} {counted}){goal}')


def verdict(met):
    return 'met' if met else 'NOT MET'


class Run:
    def __init__(self, args, folder):
        self.args, self.folder = args, folder
        self.report = Report()
        self.sim = self.gw = self.a = self.b = self.c = self.control = self.events = None
        self.routes = {}  # output → input, as routed here

    def start(self):
        folder = self.folder
        os.makedirs(os.path.join(folder, 'config', 'ports'))
        os.makedirs(os.path.join(folder, 'state'))
        self.sim = Emulator(self.args.sim, folder)
        self.gw = Gateway(self.args.gateway, folder)
        self.gw.start()
        status, value = api_change(self.gw.base, 'PUT', '/api/v1/names',
                                   {'outputs': {str(k): v for k, v in OUTPUT_NAMES.items()},
                                    'inputs': {str(k): v for k, v in INPUT_NAMES.items()}})
        if status != 200:
            raise Failure(f'PUT /api/v1/names answered {status} {value}')
        self.texts = api(self.gw.base, 'GET', '/api/v1/texts')[2]
        self.a = Browser.start('A', folder, 360, 640)
        self.b = Browser.start('B', folder, 1280, 800)
        self.c = Browser.start('C', folder, 1280, 800, perf_log=True)
        for x in (self.a, self.b):
            x.open_watched(self.gw.base)
        self.lang = {x.name: 'en' if x.js('return document.documentElement.lang') == 'en' else 'zh'
                     for x in (self.a, self.b)}
        self.a.js(WATCH_TAPS)
        self.control = ControlClient(self.gw.control)
        self.events = EventsClient(self.gw.host, self.gw.web)
        self.out_picks = [None] + [self.a.d.find_element(By.CSS_SELECTOR, f'#outList li:nth-child({n}) .pick')
                                   for n in range(1, 33)]
        self.in_picks = [None] + [self.a.d.find_element(By.CSS_SELECTOR, f'#inList li:nth-child({n}) .pick')
                                  for n in range(1, 33)]

    def next_route(self, k):
        """Round k's route: the outputs in turn, each to the input after its current one, so that
        every round changes something (and no tap picks the output that is picked already)."""
        out = k % 32 + 1
        inp = self.routes.get(out, 0) % 32 + 1
        self.routes[out] = inp
        return inp, out

    def await_both(self, inp, out, since, what):
        """B's and A's rows showing the route: B's times (its row, its state message's arrival and the
        round's first message's), and both pages idle before the next round."""
        seen = {}
        for x in (self.b, self.a):
            try:
                seen[x.name] = x.await_row(out, source_text(self.texts, self.lang[x.name], inp), since)
            except Exception as e:
                raise Failure(f'browser {x.name}: {what}: output {out} not shown from input {inp}: {e}')
        if None in seen['B']:
            raise Failure(f'browser B: {what}: no state message before its row showed the route')
        return seen['B']

    def latency(self):
        rounds = self.args.rounds
        f = {name: [] for name in ('tap', 'tap lift', 'tap call', 'tap to fetch', 'fetch to byte', 'lift to click',
                                   'control', 'control ok', 'sync tap', 'sync control', 'events', 'b message',
                                   'b first', 'b draw')}
        for k in range(-WARM_UP, rounds):
            counted = k >= 0
            n = k + WARM_UP + 1  # taps so far, this one included
            # A tap in A: the output, then the input.
            inp, out = self.next_route(2 * n)
            self.a.tap_element(self.out_picks[out])
            mark, events_mark = self.sim.mark(), self.events.mark()
            asked = self.a.tap_element(self.in_picks[inp])
            at_emulator = self.sim.expect(mark, f'{inp}V{out}.', f'tap round {k}')
            tapped = until(lambda: self.a.js(LAST_TAP, n, '/api/v1/route'), f'browser A: tap round {k} seen')
            if tapped[0] != n or tapped[1] != n:
                raise Failure(f'browser A: {tapped[0]} clicks and {tapped[1]} route requests after {n} taps')
            (lifted, clicked), fetched = tapped[2], tapped[3]
            shown, message, _ = self.await_both(inp, out, clicked, f'tap round {k}')
            self.events.expect(events_mark, inp, out, f'tap round {k}')
            if counted:
                f['tap'].append(at_emulator - clicked)
                f['tap lift'].append(at_emulator - lifted)
                f['tap call'].append(at_emulator - asked)
                f['tap to fetch'].append(fetched - clicked)
                f['fetch to byte'].append(at_emulator - fetched)
                f['lift to click'].append(clicked - lifted)
                f['sync tap'].append(shown - clicked)
                f['b draw'].append(shown - message)
            # A control client's ROUTE.
            inp, out = self.next_route(2 * n + 1)
            mark, events_mark = self.sim.mark(), self.events.mark()
            sent = wall_ms()
            self.control.send(f'ROUTE {inp} {out}')
            at_emulator = self.sim.expect(mark, f'{inp}V{out}.', f'control round {k}')
            reply = self.control.reply()
            answered = wall_ms()
            if reply != f'OK ROUTE {inp} {out}':
                raise Failure(f'the control client got {reply!r} for ROUTE {inp} {out}')
            shown, message, first = self.await_both(inp, out, sent, f'control round {k}')
            at_events = self.events.expect(events_mark, inp, out, f'control round {k}')
            if counted:
                f['control'].append(at_emulator - sent)
                f['control ok'].append(answered - sent)
                f['sync control'].append(shown - sent)
                f['events'].append(at_events - sent)
                f['b message'].append(message - sent)
                f['b first'].append(first - sent)
                f['b draw'].append(shown - message)

        say, spread = self.report.say, self.report.spread
        say(f'1. a route to its first byte at the emulator ({rounds} rounds of each, taken in turns, '
            f'after {WARM_UP} of each)')
        gap = statistics.median(f['tap']) - statistics.median(f['control'])
        spread('tap in A, from the click reaching the page', f['tap'],
               f'   goal: median within {GOAL_TAP_MS:g} ms of the control client\'s: '
               f'{gap:+.2f} ms, {verdict(gap <= GOAL_TAP_MS)}')
        spread('control client, from ROUTE sent', f['control'])
        spread('  tap: the click to fetch() called', f['tap to fetch'])
        spread('  tap: fetch() called to the first byte', f['fetch to byte'])
        spread('  tap: the finger\'s lift to the click', f['lift to click'])
        spread('  tap, from the finger\'s lift', f['tap lift'])
        spread('  tap, from Selenium\'s tap call', f['tap call'])
        spread('  control client, ROUTE sent to its OK', f['control ok'])
        say(f'     the pages\' clocks against this machine\'s: A {self.a.offset:+.3f} ms, '
            f'B {self.b.offset:+.3f} ms (taken off)')
        say()
        say(f'2. a route sent to browser B\'s row showing it ({rounds} rounds of each)')
        for name, values in (('after a tap in A (from the click)', f['sync tap']),
                             ('after a control client\'s ROUTE', f['sync control']),
                             ('both', f['sync tap'] + f['sync control'])):
            p99 = percentile99(values)
            spread(name, values, f'   goal: 99th percentile <= {GOAL_SYNC_P99_MS:g} ms, '
                                 f'{verdict(p99 <= GOAL_SYNC_P99_MS)}')
        # Where a control client's route spends it: the gateway's share ends when a plain client
        # of the events socket has the state; then chromium's, to B's page, then the page's own.
        spread('  control: its state at a plain events client', f['events'])
        spread('  control: its first message reaching B\'s page', f['b first'])
        spread('  control: its state message reaching B\'s page', f['b message'])
        spread('  B: a state message to its rows drawn (all)', f['b draw'])
        say('     (a route\'s first message is its log line, then comes its state: B\'s drawing of the '
            'line holds the state up)')

    def first_load(self):
        """The first load in C, with nothing cached: every response's bytes on the wire (headers
        included) from chromium's network events, and the events socket's handshake and frames."""
        c = self.c
        c.d.get_log('performance')  # what C did before (its blank page) is not counted
        c.d.get(self.gw.base + '/')
        c.ready()
        time.sleep(0.3)  # a late request (the icon) still counted
        events = [json.loads(e['message'])['message'] for e in c.d.get_log('performance')]
        urls, sizes, order = {}, {}, []
        socket_bytes = 0
        socket_frames = []
        for e in events:
            method, p = e.get('method'), e.get('params', {})
            if method == 'Network.requestWillBeSent':
                if p['requestId'] not in urls:
                    order.append(p['requestId'])
                urls[p['requestId']] = p['request']['url']
            elif method == 'Network.loadingFinished':
                sizes[p['requestId']] = p.get('encodedDataLength', 0)
            elif method == 'Network.webSocketCreated':
                urls[p['requestId']] = p['url']
                order.append(p['requestId'])
            elif method == 'Network.webSocketHandshakeResponseReceived':
                r = p['response']
                text = r.get('headersText') or ''.join(f'{k}: {v}\r\n' for k, v in r.get('headers', {}).items())
                socket_bytes += len(text.encode()) + 2
            elif method == 'Network.webSocketFrameReceived':
                payload = len(p['response']['payloadData'].encode())
                header = 2 if payload < 126 else 4 if payload < 65536 else 10
                socket_frames.append(payload + header)
        say = self.report.say
        say()
        say('3. the bytes of a first page load, as received (nothing cached; names set, the log full; '
            'headers included)')
        total = 0
        for rid in order:
            url = urls[rid].replace(self.gw.base, '')
            if url.startswith('ws://'):
                size = socket_bytes + sum(socket_frames[:1])
                what = f'{url.replace("ws://" + self.gw.host, "")} (handshake, first message)'
            elif rid in sizes:
                size = sizes[rid]
                what = url
            else:
                continue
            total += size
            say(f'  {what:<56} {size:8d} bytes')
        met = total / 1024 <= GOAL_LOAD_KB
        say(f'  {"in all":<56} {total:8d} bytes = {total / 1024:.1f} KiB   '
            f'goal: <= {GOAL_LOAD_KB:g} KB, {verdict(met)}')
        # The same files fetched here, body only, as a check of the browser's figures.
        bodies = {}
        for path in ('/', '/app.js', '/app.css', '/icon.svg', '/api/v1/texts', '/api/v1/state'):
            connection = http.client.HTTPConnection('127.0.0.1', self.gw.web, timeout=5)
            try:
                connection.request('GET', path, headers={'Host': self.gw.host})
                bodies[path] = len(connection.getresponse().read())
            finally:
                connection.close()
        say('     bodies fetched here: ' + ', '.join(f'{p} {n}' for p, n in bodies.items()))

    def first_paint(self):
        """Loads of the page in C with its cache off, each from about:blank: the first contentful
        paint, the lists on the screen and the events socket open, from the navigation's start."""
        c = self.c
        c.d.execute_cdp_cmd('Network.enable', {})
        c.d.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        fcp, shown, opened = [], [], []
        for _ in range(self.args.loads):
            c.d.get('about:blank')
            c.d.get(self.gw.base + '/')
            c.ready()
            got = c.until("const paint = performance.getEntriesByName('first-contentful-paint')[0];"
                          "const m = window.__marks;"
                          "return paint && m.painted && m.open ? [paint.startTime, m.painted, m.open] : null",
                          'a first contentful paint, the lists on the screen and the socket open')
            fcp.append(got[0])
            shown.append(got[1])
            opened.append(got[2])
        c.d.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': False})
        say = self.report.say
        say()
        say(f'4. the page\'s first render in headless chromium ({self.args.loads} loads, the cache off, '
            'from the navigation\'s start)')
        median = statistics.median(fcp)
        self.report.spread('first contentful paint', fcp,
                           f'   goal: median <= {GOAL_FCP_MS:g} ms, {verdict(median <= GOAL_FCP_MS)}', 'loads')
        self.report.spread('  the lists on the screen (the first state)', shown, counted='loads')
        self.report.spread('  the events socket open', opened, counted='loads')

    def stop(self):
        """Whatever was started, even by a start that failed halfway; each part bounded in time."""
        for client in (self.control, self.events):
            if client:
                client.close()
        for b in (self.a, self.b, self.c):
            if b:
                b.quit()
        if self.gw:
            stop_process(self.gw.process)
        if self.sim:
            self.sim.stop()


def main():
    parser = argparse.ArgumentParser(description='The web control page\'s figures.')
    parser.add_argument('gateway')
    parser.add_argument('sim')
    parser.add_argument('--rounds', type=int, default=200, help='rounds of each path (default 200)')
    parser.add_argument('--loads', type=int, default=20, help='loads for the first render (default 20)')
    parser.add_argument('--out', help='the file the figures go to (default: web-bench.txt beside GATEWAY)')
    args = parser.parse_args()
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            print(f'SKIPPED: {program} is not installed')
            return 77
    for program in (args.gateway, args.sim):
        if not os.access(program, os.X_OK):
            print(f'web-bench: {program} is not a program')
            return 1
    out = args.out or os.path.join(os.path.dirname(os.path.abspath(args.gateway)), 'web-bench.txt')
    # The emulator's reader thread gets the interpreter at once when its line comes, even if the
    # main thread is running Python code then.
    sys.setswitchinterval(0.0002)

    begin = time.monotonic()
    folder = tempfile.mkdtemp(prefix='lcdwall-web-bench-')
    run = Run(args, folder)
    failed = None
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_term)  # ended from outside: still clean up
    signal.alarm(WHOLE_S)
    step = 'starting the emulator, the gateway and the browsers'
    try:
        run.start()
        load = ' '.join(open('/proc/loadavg').read().split()[:3])
        run.report.say(f'lcdwall-gateway and lcdwall-sim on loopback, chromium headless '
                       f'({run.c.d.capabilities.get("browserVersion", "?")}), load average {load}')
        for step, method in (('the latency rounds', 'latency'), ('the first load', 'first_load'),
                             ('the first render', 'first_paint')):
            getattr(run, method)()
    except (Failure, Timeout) as e:
        failed = f'{step}: {e}'
    except Exception:
        failed = f'{step}: {traceback.format_exc()}'
    finally:
        signal.alarm(0)
        said = []
        try:
            run.stop()
        finally:
            if failed:
                said.append(f'web-bench: FAILED in {failed}')
                if run.gw and os.path.exists(run.gw.log):
                    said += ['---- gateway ----', run.gw.log_text().rstrip()]
                if run.sim:
                    said += ['---- emulator ----'] + run.sim.output[-50:]
            shutil.rmtree(folder, ignore_errors=True)
    if failed:
        print('\n'.join(said))
        return 1
    run.report.say(f'  ({time.monotonic() - begin:.0f} s in all)')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(run.report.lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
