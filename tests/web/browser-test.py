#!/usr/bin/python3
"""The control page in two headless chromium sessions against lcdwall-gateway and the emulator.

    browser-test.py GATEWAY SIM [--shots DIR]

In a temporary folder (removed at the end) it starts lcdwall-sim linked as COM9,
lcdwall-gateway with [Control], [Videohub] and [Web] on free loopback ports, and two
browsers: A at 360 x 640 as a phone, B at 1280 x 800 as a desk. Then, as users would:
names shown, routes by taps and from the other listeners, Take mode, another client's
lock, a salvo taken and the schedule edited (schedule.ini written before the start and
read back after the page's changes), the phone's width and the keyboard, the gateway
stopped and started again,
sign-in with the operator's and the admin's roles, and a page of another origin that tries to
route through the operator's browser. With --shots it saves the page at
three sizes in both languages into DIR.

Exits 0 when all hold, 1 on the first that does not (with the gateway's and the
emulator's logs), 77 when chromium, chromedriver or python3-selenium are missing.
"""
import argparse
import datetime
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.parse
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions import interaction
    from selenium.webdriver.common.actions.action_builder import ActionBuilder
    from selenium.webdriver.common.actions.pointer_input import PointerInput
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError:
    print('SKIPPED: python3-selenium is not installed')
    sys.exit(77)

CHROMIUM = shutil.which('chromium') or '/usr/bin/chromium'
CHROMEDRIVER = shutil.which('chromedriver') or '/usr/bin/chromedriver'
WAIT_S = 10          # the longest any one wait may take
WHOLE_S = 90         # the whole run; the cleanup after it is bounded too (120 s in all)
SYNC_MS = 500        # one browser's route shown in the other within this

# Names set through the API before the pages open: Chinese and English, some channels without.
OUTPUT_NAMES = {1: '主屏幕', 4: '左侧拼接', 6: 'Projector 6', 12: '大屏'}
INPUT_NAMES = {3: '摄像机 3', 7: 'Camera 7', 9: '会议电脑', 10: '笔记本'}
LOCK_HOLDER = '127.0.0.2'  # the Videohub client's own loopback address: the page's is 127.0.0.1
# schedule.ini before the first start: a salvo to outputs no other check looks at, and an entry
# that takes it each day half a day from now (nothing comes due while the test runs).
SALVO_ROUTES = [(15, 20), (16, 21)]


class Failure(Exception):
    pass


class Timeout(BaseException):
    # Not an Exception: no wait that passes over a page's script errors swallows it.
    pass


def on_alarm(signum, frame):
    raise Timeout(f'the whole test took more than {WHOLE_S} s')


def on_term(signum, frame):
    raise Timeout('ended by SIGTERM')


def ascii_hex(text):
    """The emulator's spelling of the bytes it got: "3V12." is "33 56 31 32 2E"."""
    return ' '.join(f'{b:02X}' for b in text.encode('ascii'))


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def until(cond, what, timeout=WAIT_S, step=0.02):
    """cond() until it gives something true; a Failure naming `what` (or what `what()` then says)
    after `timeout` seconds."""
    assert timeout <= WAIT_S
    end = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure(f'timed out after {timeout:g} s: {what() if callable(what) else what}')
        time.sleep(step)


# ---- The emulator: its JSON lines read as they come, each with the time it was seen ----

class Emulator:
    def __init__(self, program, folder):
        self.log = os.path.join(folder, 'sim.log')
        self.commands = []  # (ms since the epoch, "33 56 31 32 2E")
        self._stop = threading.Event()
        self._out = open(self.log, 'wb')
        self.process = subprocess.Popen(
            [program, '--json', '--link', '9', '--ports', os.path.join(folder, 'config', 'ports')],
            stdout=self._out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
        until(lambda: os.path.lexists(os.path.join(folder, 'config', 'ports', 'com9')), 'the emulator linked as COM9')
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        # Polled often so that a command's time is that of its arrival, give or take 2 ms.
        with open(self.log, 'rb') as f:
            rest = b''
            while not self._stop.is_set():
                chunk = f.read()
                if not chunk:
                    time.sleep(0.002)
                    continue
                now = time.time() * 1000
                lines = (rest + chunk).split(b'\n')
                rest = lines.pop()
                for line in lines:
                    try:
                        entry = json.loads(line)
                    except ValueError:
                        continue
                    if 'bytes' in entry:
                        self.commands.append((now, entry['bytes']))

    def mark(self):
        return len(self.commands)

    def since(self, mark):
        return [b for _, b in self.commands[mark:]]

    def expect(self, mark, texts, what):
        """Exactly these commands after `mark`, in order; the time the last one came."""
        want = [ascii_hex(t) for t in texts]
        until(lambda: len(self.commands) - mark >= len(want),
              lambda: f'{what}: the emulator to get {want}, got {self.since(mark)}')
        got = self.since(mark)
        if got != want:
            raise Failure(f'{what}: the emulator got {got}, not {want}')
        return self.commands[mark + len(want) - 1][0]

    def expect_nothing(self, mark, what, settle=0.3):
        time.sleep(settle)  # nothing can be waited for: give a wrong command the time to come
        if self.since(mark):
            raise Failure(f'{what}: the emulator got {self.since(mark)}, should have got nothing')

    def stop(self):
        self._stop.set()
        stop_process(self.process)
        self._out.close()


def stop_process(process, grace=3):
    """A process this test started in a session of its own, with whatever it started in turn."""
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


# ---- The gateway: started and stopped with the same files, its log kept across runs ----

class Gateway:
    def __init__(self, program, folder):
        self.program, self.folder = program, folder
        self.config = os.path.join(folder, 'config')
        self.log = os.path.join(folder, 'gateway.log')
        self.control, self.videohub, self.web = free_port(), free_port(), free_port()
        self.base = f'http://127.0.0.1:{self.web}'
        self.process = None
        self.runs = 0

    def write_ini(self, web_extra=''):
        with open(os.path.join(self.config, 'lcdwall.ini'), 'w', newline='') as f:
            f.write('[Port]\r\nPort=COM9\r\n'
                    f'[Control]\r\nListen={self.control}\r\n'
                    f'[Videohub]\r\nListen=127.0.0.1:{self.videohub}\r\n'
                    f'[Web]\r\nListen=127.0.0.1:{self.web}\r\n{web_extra}')

    def hash_password(self, password):
        done = subprocess.run([self.program, '--hash-password'], input=password.encode(), capture_output=True,
                              timeout=WAIT_S)
        text = done.stdout.decode().strip()
        if done.returncode != 0 or not text.startswith('$argon2id$'):
            raise Failure(f'--hash-password gave {done.returncode}: {text!r} {done.stderr.decode()!r}')
        return text

    def start(self, signed_in=False):
        self.runs += 1
        with open(self.log, 'ab') as out:
            out.write(f'---- run {self.runs} ----\n'.encode())
            out.flush()
            self.process = subprocess.Popen(
                [self.program, '--config', self.config, '--state', os.path.join(self.folder, 'state')],
                stdout=out, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)

        # Up means the page's API answers (401 while sign-in is on) and the line is open.
        def up():
            if self.process.poll() is not None:
                raise Failure(f'lcdwall-gateway ended with {self.process.returncode}')
            try:
                status, _, body = api(self.base, 'GET', '/api/v1/state')
            except OSError:
                return False
            return status == 401 if signed_in else status == 200 and body['line']['open']
        until(up, 'lcdwall-gateway to serve the page with COM9 open')
        if signed_in:
            until(lambda: 'is open' in self.log_text().rsplit('---- run', 1)[-1], 'COM9 open after the restart')

    def stop(self):
        """SIGTERM, as a service manager stops it."""
        self.process.send_signal(signal.SIGTERM)
        try:
            code = self.process.wait(5)
        except subprocess.TimeoutExpired:
            raise Failure('lcdwall-gateway did not end within 5 s of SIGTERM')
        if code != 0:
            raise Failure(f'lcdwall-gateway ended with {code} on SIGTERM')

    def log_text(self):
        with open(self.log, encoding='utf-8', errors='replace') as f:
            return f.read()


# ---- Clients of the gateway: HTTP (urllib), the control protocol, Videohub ----

def api(base, method, path, body=None, token='', cookie=None, origin=None):
    """One request: (status, headers, JSON body or None)."""
    headers = {'Origin': origin} if origin else {}
    data = None
    if body is not None:
        data = json.dumps(body).encode()
        headers['Content-Type'] = 'application/json'
    if method != 'GET':
        headers['X-LcdWall-Token'] = token
    if cookie:
        headers['Cookie'] = cookie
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


def api_change(base, method, path, body, cookie=None):
    """A change as the page makes it: a stale token is answered 409 with the current one, then sent again."""
    status, headers, value = api(base, method, path, body, token='', cookie=cookie)
    token = headers.get('X-LcdWall-Token')
    if status == 409 and (value or {}).get('error', {}).get('code') == 11 and token:
        status, headers, value = api(base, method, path, body, token=token, cookie=cookie)
    return status, value


class ControlClient:
    def __init__(self, port):
        self.sock = socket.create_connection(('127.0.0.1', port), timeout=5)
        self.buffer = b''

    def say(self, line):
        self.sock.sendall(line.encode() + b'\n')
        while b'\n' not in self.buffer:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise Failure(f'the control server closed on {line!r}')
            self.buffer += chunk
        reply, self.buffer = self.buffer.split(b'\n', 1)
        return reply.decode().strip()

    def close(self):
        self.sock.close()


class VideohubClient:
    """From its own loopback address, so that its locks are another address's to the page."""

    def __init__(self, port, source):
        self.sock = socket.socket()
        self.sock.settimeout(5)
        self.sock.bind((source, 0))
        self.sock.connect(('127.0.0.1', port))
        self.buffer = b''
        while True:
            if self.block()[0] == 'END PRELUDE:':
                break

    def block(self):
        while b'\n\n' not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Failure('the Videohub server closed the connection')
            self.buffer += chunk
        text, self.buffer = self.buffer.split(b'\n\n', 1)
        return text.decode().split('\n')

    def request(self, *lines):
        """A block sent; ACK or NAK (the blocks that other changes bring meanwhile are passed over)."""
        self.sock.sendall(('\n'.join(lines) + '\n\n').encode())
        while True:
            block = self.block()
            if block in (['ACK'], ['NAK']):
                return block[0]

    def close(self):
        self.sock.close()


# ---- Another site: a page of another origin, as a site the operator visits could serve ----

OTHER_SITE_PAGE = """<!doctype html><meta charset="utf-8"><title>another site</title><link rel="icon" href="data:,">
<form id="form" method="POST" action="GATEWAY/api/v1/route" enctype="text/plain" hidden>
<input type="hidden" name='{"input":3,"output":12,"x":"' value='"}'></form>
<script>
// A socket to the live events and a blind POST, what each came to told to this site's /seen,
// then the form: a JSON-shaped text/plain body, sent without a preflight and without the token.
const socket = new Promise(done => {
  const ws = new WebSocket('GATEWAY/api/v1/events'.replace('http:', 'ws:'));
  ws.onopen = () => { done('open'); ws.close(); };
  ws.onerror = ws.onclose = () => done('refused');
});
const post = fetch('GATEWAY/api/v1/route', {method: 'POST', mode: 'no-cors', body: '{"input":3,"output":12}'})
  .then(r => r.type, () => 'failed');
Promise.all([socket, post])
  .then(([ws, fetched]) => fetch('/seen?' + new URLSearchParams({ws, fetched})))
  .then(() => document.getElementById('form').submit());
</script>
"""


class OtherSite:
    """Served by this test from a port of its own on 127.0.0.1: another origin than the gateway's page."""

    def __init__(self, gateway_base):
        page = OTHER_SITE_PAGE.replace('GATEWAY', gateway_base).encode()
        seen = self.seen = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path, _, query = self.path.partition('?')
                if path == '/seen':
                    seen.append(dict(urllib.parse.parse_qsl(query)))
                elif path != '/':
                    self.send_error(404)
                    return
                body = page if path == '/' else b''
                self.send_response(200)
                self.send_header('Content-Type', 'text/html; charset=utf-8')
                self.send_header('Content-Length', str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.port = self.server.server_address[1]
        self.base = f'http://127.0.0.1:{self.port}'
        self.thread = threading.Thread(target=self.server.serve_forever, kwargs={'poll_interval': 0.1},
                                       daemon=True)
        self.thread.start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(3)


# ---- The browsers ----

class Browser:
    @staticmethod
    def start(name, folder, width, height):
        b = Browser()
        try:
            b.begin(name, folder, width, height)
        except BaseException:
            b.quit()
            raise
        return b

    def begin(self, name, folder, width, height):
        self.name = name
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                  f'--window-size={width},{height}', '--hide-scrollbars', '--no-first-run',
                  '--disable-background-networking', '--disable-component-update', '--disable-sync',
                  '--disable-default-apps', '--disable-extensions', '--password-store=basic',
                  # Its own profile: a session apart from the other browser's (cookies, storage).
                  f'--user-data-dir={os.path.join(folder, "browser-" + name)}',
                  # No name is looked up anywhere: the page is on 127.0.0.1.
                  '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'):
            options.add_argument(a)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        # In a session of its own: chromedriver and its chromium are ended together at the end.
        # Its crash reports and caches in the test's folder too, not in the user's home.
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, 'xdg-' + name),
                   XDG_CACHE_HOME=os.path.join(folder, 'xdg-' + name))
        self.service = Service(CHROMEDRIVER, log_path=os.path.join(folder, f'chromedriver-{name}.log'), env=env,
                               popen_kw={'start_new_session': True})
        self.d = webdriver.Chrome(service=self.service, options=options)
        self.d.set_page_load_timeout(WAIT_S)
        self.d.set_script_timeout(WAIT_S)
        self.size(width, height, settle=False)

    def size(self, width, height, settle=True):
        # The viewport exactly, a phone's with touch below 800 px.
        self.width, self.height = width, height
        mobile = width < 800
        self.d.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                               {'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': mobile})
        self.d.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': mobile, 'maxTouchPoints': 5})
        if settle:  # on the page, whose viewport tag makes a phone's layout as wide as the screen
            self.until(f'return innerWidth === {width} && innerHeight === {height}', f'the viewport at {width} x {height}')

    def js(self, code, *args):
        return self.d.execute_script(code, *args)

    def until(self, code, what, *args, timeout=WAIT_S):
        def look():
            try:
                return self.js(code, *args)
            except Exception:  # the page between two loads
                return None
        return until(look, f'browser {self.name}: {what}', timeout)

    def open(self, base):
        self.d.get(base + '/')

    def ready(self, texts):
        """The page up and live: 32 rows a list, the connection said to be live."""
        self.until("return !document.getElementById('app').hidden && "
                   "document.querySelectorAll('#outList li').length === 32 && "
                   "document.querySelectorAll('#inList li').length === 32 && "
                   "document.getElementById('connText').textContent === arguments[0][document.documentElement.lang "
                   "=== 'en' ? 'en' : 'zh'].connLive", 'the page up and live', texts)

    def switch_language(self, texts):
        other = 'zh' if self.lang() == 'en' else 'en'
        self.tap('#lang')
        self.until("return document.documentElement.lang.startsWith(arguments[0]) && "
                   "document.getElementById('outputsHead').textContent === arguments[1]",
                   f'the page in {other}', other, texts[other]['outputs'])

    def lang(self):
        return 'en' if self.js('return document.documentElement.lang') == 'en' else 'zh'

    def text(self, css):
        return self.js('const e = document.querySelector(arguments[0]); return e ? e.textContent : null', css)

    def tap(self, css):
        """A finger's tap on a phone (touch events, then the click they make), a mouse click on a desk;
        on the element scrolled to the middle of the screen, clear of the sticky header."""
        e = self.d.find_element(By.CSS_SELECTOR, css)
        self.js("arguments[0].scrollIntoView({block: 'center'})", e)
        if self.width < 800:
            actions = ActionBuilder(self.d, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'), duration=0)
            actions.pointer_action.move_to(e).pointer_down().pointer_up()
            actions.perform()
        else:
            e.click()

    def keys(self, *keys):
        ActionChains(self.d).send_keys(*keys).perform()

    def focus_to(self, css, what, back=False, limit=150):
        """Tab (or Shift+Tab) until the focus is on `css`, as a keyboard user gets there."""
        for _ in range(limit):
            if self.js('return document.activeElement === document.querySelector(arguments[0])', css):
                return
            if back:
                ActionChains(self.d).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
            else:
                self.keys(Keys.TAB)
        raise Failure(f'browser {self.name}: {limit} presses of Tab did not reach {what}')

    def console(self):
        try:
            return [f"{e['level']} {e['message']}" for e in self.d.get_log('browser') if e['level'] in ('SEVERE', 'WARNING')]
        except Exception:
            return []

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


def out_row(n):
    return f'#outList li:nth-child({n})'


def in_row(n):
    return f'#inList li:nth-child({n})'


def fmt(texts, lang, key, *args):
    text = texts[lang][key]
    for k, a in enumerate(args, 1):
        text = text.replace(f'%{k}', str(a))
    return text


def source_text(texts, lang, n):
    """An output's source as its row shows it: "← 3 摄像机 3", or "← 输入 5" for an input without a name."""
    return '← ' + (f'{n} {INPUT_NAMES[n]}' if n in INPUT_NAMES else fmt(texts, lang, 'inputN', n))


def shows_route(b, texts, out, inp):
    return b.js('const e = document.querySelector(arguments[0]); return !!e && e.textContent.endsWith(arguments[1])',
                out_row(out) + ' .src', source_text(texts, b.lang(), inp))


def web_routes(log):
    """The gateway's lines for routes of web clients: "Client web operator 127.0.0.1:43610: ROUTE 3 12"."""
    return [line for line in log.splitlines() if 'web ' in line and ': ROUTE ' in line.replace('：', ': ')]


def both_show(browsers, texts, routes, what):
    for b in browsers:
        for out, inp in routes:
            until(lambda: shows_route(b, texts, out, inp),
                  lambda: f'browser {b.name}: {what}: output {out} shown from input {inp} '
                          f'(its row says {b.text(out_row(out) + " .src")!r})')


# ---- The checks, in the order a session would go ----

class Run:
    def __init__(self, args, folder):
        self.args, self.folder = args, folder
        self.figures = []
        self.shots = []
        self.sim = self.gw = self.a = self.b = self.hub = self.other = None

    def start(self):
        folder = self.folder
        os.makedirs(os.path.join(folder, 'config', 'ports'))
        os.makedirs(os.path.join(folder, 'state'))
        self.sim = Emulator(self.args.sim, folder)
        self.gw = Gateway(self.args.gateway, folder)
        self.gw.write_ini()
        self.write_schedule()
        self.gw.start()
        self.texts = api(self.gw.base, 'GET', '/api/v1/texts')[2]
        self.a = Browser.start('A', folder, 360, 640)
        self.b = Browser.start('B', folder, 1280, 800)
        self.both = (self.a, self.b)

    def write_schedule(self):
        at = datetime.datetime.now().replace(second=0, microsecond=0) + datetime.timedelta(hours=12)
        self.doors_next = at.strftime('%Y-%m-%d %H:%M:%S')
        routes = ' '.join(f'{i}>{o}' for i, o in SALVO_ROUTES)
        with open(self.schedule_path(), 'w', newline='') as f:
            f.write(f'[Salvo Morning]\r\nRoutes={routes}\r\n\r\n'
                    f'[Doors open]\r\nDays=daily\r\nTime={at:%H:%M}\r\nAction=SALVO Morning\r\n'
                    'Comment=Vor dem Einlass 开门前\r\n')

    def schedule_path(self):
        return os.path.join(self.folder, 'config', 'schedule.ini')

    def schedule_text(self):
        with open(self.schedule_path(), encoding='utf-8') as f:
            return f.read()

    def names_shown(self):
        status, value = api_change(self.gw.base, 'PUT', '/api/v1/names',
                                   {'outputs': {str(k): v for k, v in OUTPUT_NAMES.items()},
                                    'inputs': {str(k): v for k, v in INPUT_NAMES.items()}})
        if status != 200:
            raise Failure(f'PUT /api/v1/names answered {status} {value}')
        for b in self.both:
            b.open(self.gw.base)
        for b in self.both:
            b.ready(self.texts)
        # A in the other language than the panel's, by its button: both languages on from here on.
        self.a.switch_language(self.texts)
        for b in self.both:
            lang = b.lang()
            want = [OUTPUT_NAMES.get(n, fmt(self.texts, lang, 'outputN', n)) for n in range(1, 33)]
            got = b.js("return [...document.querySelectorAll('#outList li .name')].map(e => e.textContent)")
            if got != want:
                raise Failure(f'browser {b.name}: the outputs are named {got}, not {want}')
            # The Chinese names drawn, not only in the DOM.
            for css, name in ((out_row(12) + ' .name', '大屏'), (in_row(3) + ' .name', '摄像机 3')):
                if not b.js("const e = document.querySelector(arguments[0]); return e.textContent === arguments[1] "
                            "&& e.getClientRects().length > 0", css, name):
                    raise Failure(f'browser {b.name}: {name} not shown in {css}')

    def route_by_taps(self):
        a, b = self.a, self.b
        # The click's time in A and the time B's row shows the route, both on this machine's clock.
        a.js("window.__clickAt = 0; document.addEventListener('click', (e) => {"
             " if (e.target.closest('#inList .pick')) window.__clickAt = Date.now(); }, true);")
        b.js("const [css, want] = arguments; window.__seenAt = 0;"
             "const look = () => { const e = document.querySelector(css);"
             " if (!window.__seenAt && e && e.textContent.endsWith(want)) window.__seenAt = Date.now(); };"
             "new MutationObserver(look).observe(document.getElementById('outList'),"
             " {subtree: true, childList: true, characterData: true});",
             out_row(12) + ' .src', source_text(self.texts, b.lang(), 3))
        mark = self.sim.mark()
        a.tap(out_row(12) + ' .pick')
        if a.js(f"return document.querySelector('{out_row(12)} .pick').getAttribute('aria-pressed')") != 'true':
            raise Failure('browser A: output 12 not marked picked after its tap')
        a.tap(in_row(3) + ' .pick')
        at_emulator = self.sim.expect(mark, ['3V12.'], 'input 3 to output 12 by taps')
        seen = b.until('return window.__seenAt', 'the tapped route shown')
        clicked = a.js('return window.__clickAt')
        to_emulator, to_other = at_emulator - clicked, seen - clicked
        self.figures.append(f'click -> emulator byte: {to_emulator:.0f} ms')
        self.figures.append(f'click -> other browser shows it: {to_other:.0f} ms')
        if to_other > SYNC_MS:
            raise Failure(f'browser B showed browser A\'s route {to_other:.0f} ms after the click (at most {SYNC_MS})')
        both_show(self.both, self.texts, [(12, 3)], 'the tapped route')

    def routes_from_other_clients(self):
        mark = self.sim.mark()
        control = ControlClient(self.gw.control)
        try:
            reply = control.say('ROUTE 7 5')
        finally:
            control.close()
        if reply != 'OK ROUTE 7 5':
            raise Failure(f'the control client got {reply!r} for ROUTE 7 5')
        self.sim.expect(mark, ['7V5.'], 'the control client\'s route')
        both_show(self.both, self.texts, [(5, 7)], 'the control client\'s route')
        mark = self.sim.mark()
        self.hub = VideohubClient(self.gw.videohub, LOCK_HOLDER)
        reply = self.hub.request('VIDEO OUTPUT ROUTING:', '5 8')  # counted from 0: input 9 to output 6
        if reply != 'ACK':
            raise Failure(f'the Videohub client got {reply} for its route')
        self.sim.expect(mark, ['9V6.'], 'the Videohub client\'s route')
        both_show(self.both, self.texts, [(6, 9)], 'the Videohub client\'s route')

    def take_mode(self):
        a = self.a
        a.tap('#takeMode')
        if a.js("return document.getElementById('takeMode').getAttribute('aria-checked')") != 'true':
            raise Failure('browser A: Take mode not on after its switch')
        mark = self.sim.mark()
        a.tap(out_row(1) + ' .pick')
        a.tap(in_row(9) + ' .pick')
        a.tap(out_row(2) + ' .pick')
        a.tap(in_row(10) + ' .pick')
        pending = a.js("return [...document.querySelectorAll('#outList li.pending')]"
                       ".map(li => li.querySelector('.num').textContent)")
        if pending != ['1', '2']:
            raise Failure(f'browser A: outputs {pending} marked pending, not 1 and 2')
        self.sim.expect_nothing(mark, 'two picks in Take mode')
        a.tap('#take')
        self.sim.expect(mark, ['9V1.', '10V2.'], 'Take')
        both_show(self.both, self.texts, [(1, 9), (2, 10)], 'the taken routes')
        a.until("return document.querySelectorAll('#outList li.pending').length === 0", 'no pending after Take')
        a.tap('#takeMode')

    def lock_of_another(self):
        a = self.a
        if self.hub.request('VIDEO OUTPUT LOCKS:', '3 O') != 'ACK':  # output 4, counted from 0
            raise Failure('the Videohub client\'s lock was refused')
        for b in self.both:
            want = fmt(self.texts, b.lang(), 'lockedBy', LOCK_HOLDER)
            b.until("const li = document.querySelector(arguments[0]); return li.classList.contains('locked') && "
                    "!li.querySelector('.lock').hidden && li.querySelector('.lock').textContent === arguments[1]",
                    f'output 4 shown locked by {LOCK_HOLDER}', out_row(4), want)
        mark = self.sim.mark()
        a.tap(out_row(4) + ' .pick')
        a.tap(in_row(2) + ' .pick')
        message = a.until("const m = document.getElementById('message'); return !m.hidden && "
                          "m.classList.contains('error') && document.getElementById('messageText').textContent",
                          'the refusal shown')
        if 'output locked' not in message and self.texts['zh']['errorLocked'] not in message:
            raise Failure(f'browser A: the refusal says {message!r}, without the server\'s "output locked"')
        self.figures.append(f'refusal shown: {message}')
        self.sim.expect_nothing(mark, 'a route to a locked output')
        if shows_route(a, self.texts, 4, 2):
            raise Failure('browser A shows the refused route')

    def salvo_and_schedule(self):
        a, b = self.a, self.b
        # The entry with its next run in both, in both languages; the salvo's button with its routes.
        for x in self.both:
            want = fmt(self.texts, x.lang(), 'nextRun', self.doors_next)
            x.until("const li = document.querySelector('#entryList li[data-name=\"Doors open\"]'); "
                    "return !!li && li.querySelector('.next').textContent === arguments[0] && "
                    "li.getClientRects().length > 0", f'the entry "Doors open" shown with {want!r}', want)
        routes = a.until("const b = document.querySelector('#salvoList .salvo'); "
                         "return b && b.querySelector('.sname').textContent === 'Morning' && "
                         "b.querySelector('.sroutes').textContent", 'the salvo Morning\'s button with its routes')
        if not all(f'{i} → {o}' in routes for i, o in SALVO_ROUTES):
            raise Failure(f'browser A: the salvo\'s button says its routes are {routes!r}')
        mark = self.sim.mark()
        a.tap('#salvoList .salvo')
        self.sim.expect(mark, [f'{i}V{o}.' for i, o in SALVO_ROUTES], 'the salvo Morning taken in browser A')
        both_show(self.both, self.texts, [(o, i) for i, o in SALVO_ROUTES], 'the salvo\'s routes')

        # An entry added through the form (no sign-in: an admin's page), then on disk.
        at = (datetime.datetime.now() + datetime.timedelta(hours=12, minutes=30)).strftime('%H:%M')
        b.tap('#entryAdd')
        b.until("return !document.getElementById('entryForm').hidden", 'the entry form open')
        b.d.find_element(By.ID, 'entryName').send_keys('Lights off 关灯')
        b.d.find_element(By.ID, 'entryTime').send_keys(at)
        Select(b.d.find_element(By.ID, 'entryPick')).select_by_value('RECALL 3')
        b.d.find_element(By.ID, 'entryCatchUp').send_keys('15')
        b.tap('#entrySave')
        until(lambda: '[Lights off 关灯]' in self.schedule_text(), 'schedule.ini to hold the added entry')
        text = self.schedule_text()
        for line in (f'Time={at}', 'Action=RECALL 3', 'CatchUp=15', '[Doors open]', '[Salvo Morning]'):
            if line not in text:
                raise Failure(f'schedule.ini after the form\'s entry lacks {line!r}:\n{text}')
        for x in self.both:
            x.until("return !!document.querySelector('#entryList li[data-name=\"Lights off 关灯\"]')",
                    'the added entry listed')
        b.until("return document.getElementById('entryForm').hidden", 'the form closed after its entry was kept')

        # A time of no day: the panel's reason beside the entry, the form as it was typed.
        b.tap('#entryAdd')
        b.d.find_element(By.ID, 'entryName').send_keys('Late show')
        b.d.find_element(By.ID, 'entryTime').send_keys('25:00')
        b.tap('#entrySave')
        reason = b.until("const r = document.getElementById('entryReason'); return !r.hidden && "
                         "r.getClientRects().length > 0 && r.textContent", 'the refusal\'s reason in the form')
        if self.texts[b.lang()]['problemBadTime'] not in reason or '25:00' not in reason:
            raise Failure(f'browser B: the refused entry\'s reason says {reason!r}')
        kept = b.js("return ['entryName', 'entryTime'].map(id => document.getElementById(id).value)")
        if kept != ['Late show', '25:00']:
            raise Failure(f'browser B: after the refusal the form holds {kept}')
        self.figures.append(f'refused entry: {reason}')
        b.tap('#entryCancel')
        if 'Late show' in self.schedule_text():
            raise Failure('schedule.ini holds the refused entry')

    def screenshots(self):
        """Browser B at three sizes in both languages, the language switched by its button."""
        b = self.b
        first = b.lang()
        for lang in (first, 'en' if first == 'zh' else 'zh'):
            if b.lang() != lang:
                b.switch_language(self.texts)
            for width, height in ((360, 640), (768, 1024), (1280, 800)):
                b.size(width, height)
                wide = b.js('return [document.documentElement.scrollWidth, innerWidth]')
                if wide[0] > wide[1]:
                    raise Failure(f'browser B at {width} x {height} ({lang}) scrolls sideways: {wide}')
                if self.args.shots:
                    b.js('window.scrollTo(0, 0)')
                    path = os.path.join(self.args.shots, f'web-{width}x{height}-{lang}.png')
                    b.d.save_screenshot(path)
                    self.shots.append(path)
        b.size(1280, 800)
        b.switch_language(self.texts)

    def phone_and_keyboard(self):
        a = self.a
        wide = a.js('return [document.documentElement.scrollWidth, innerWidth]')
        if wide[0] > wide[1]:
            raise Failure(f'browser A at 360 x 640 scrolls sideways: scrollWidth {wide[0]} > innerWidth {wide[1]}')
        # Freshly opened, then keys only: Tab to output 2, Enter, Tab to input 14, Space.
        a.open(self.gw.base)
        a.ready(self.texts)
        mark = self.sim.mark()
        a.focus_to(out_row(2) + ' .pick', 'output 2')
        a.keys(Keys.ENTER)
        if a.js(f"return document.querySelector('{out_row(2)} .pick').getAttribute('aria-pressed')") != 'true':
            raise Failure('browser A: Enter on output 2 did not pick it')
        at = a.js("const li = document.activeElement.closest('#inList li'); "
                  "return li ? [...li.parentNode.children].indexOf(li) + 1 : 0")
        if not at:
            raise Failure('browser A: after Enter on an output the focus is not in the inputs')
        a.focus_to(in_row(14) + ' .pick', 'input 14', back=at > 14)
        a.keys(Keys.SPACE)
        self.sim.expect(mark, ['14V2.'], 'keyboard routing')
        both_show(self.both, self.texts, [(2, 14)], 'the keyboard route')

    def connection_lost_and_back(self):
        for b in self.both:
            b.js('window.__samePage = true')
        self.hub.close()
        self.gw.stop()
        for b in self.both:
            b.until("return document.getElementById('connText').textContent === arguments[0] && "
                    "document.getElementById('conn').classList.contains('bad')",
                    'the connection said to be lost', self.texts[b.lang()]['connLost'])
        self.gw.start()
        mark = self.sim.mark()
        control = ControlClient(self.gw.control)
        try:
            reply = control.say('ROUTE 11 13')
        finally:
            control.close()
        if reply != 'OK ROUTE 11 13':
            raise Failure(f'the control client got {reply!r} after the restart')
        still_lost = [b.name for b in self.both
                      if b.text('#connText') == self.texts[b.lang()]['connLost']]
        self.figures.append(f'route made after the restart while browsers {still_lost or "none"} still showed it lost')
        self.sim.expect(mark, ['11V13.'], 'the route after the restart')
        for b in self.both:
            b.until("return document.getElementById('connText').textContent === arguments[0]",
                    'the connection live again', self.texts[b.lang()]['connLive'])
        both_show(self.both, self.texts, [(13, 11), (12, 3), (2, 14)], 'in step after the restart')
        for b in self.both:
            if not b.js('return window.__samePage === true'):
                raise Failure(f'browser {b.name} reloaded the page to get back in step')

    def sign_in(self):
        a, b = self.a, self.b
        operator, admin = 'Bediener-7 操作', 'Verwalter-9 管理'
        self.gw.stop()
        self.gw.write_ini(f'OperatorPassword={self.gw.hash_password(operator)}\r\n'
                          f'AdminPassword={self.gw.hash_password(admin)}\r\n')
        self.gw.start(signed_in=True)
        # The open pages find sign-in on by themselves when they reconnect.
        for x in self.both:
            x.until("return !document.getElementById('signIn').hidden && document.getElementById('app').hidden",
                    'the sign-in form')
        if self.args.shots:
            a.js('window.scrollTo(0, 0)')
            path = os.path.join(self.args.shots, f'web-360x640-{a.lang()}-signin.png')
            a.d.save_screenshot(path)
            self.shots.append(path)
        a.d.find_element(By.ID, 'password').send_keys(operator, Keys.ENTER)
        a.ready(self.texts)
        if a.text('#role') != self.texts[a.lang()]['roleOperator']:
            raise Failure(f'browser A: signed in as operator, the role says {a.text("#role")!r}')
        if a.js("return document.getElementById('modeSave').getClientRects().length") != 0:
            raise Failure('browser A: the operator is offered saving a scene')
        # Salvos to take, the schedule to read, nothing of it to edit.
        a.until("return document.querySelectorAll('#salvoList .salvo').length === 1 && "
                "document.querySelectorAll('#entryList li').length === 2", 'the operator shown salvos and entries')
        offered = a.js("return [...document.querySelectorAll('#entryAdd, #scheduleReload, #entryList .ebuttons')]"
                       ".filter(e => e.getClientRects().length > 0).length")
        if offered:
            raise Failure(f'browser A: the operator is offered {offered} ways to edit the schedule')
        cookie = a.d.get_cookie('lcdwall_session')
        if not cookie:
            raise Failure('browser A: no lcdwall_session cookie after signing in')
        mark = self.sim.mark()
        status, value = api_change(self.gw.base, 'POST', '/api/v1/save', {'scene': 6},
                                   cookie=f"lcdwall_session={cookie['value']}")
        if status != 403 or (value or {}).get('error', {}).get('code') != 41:
            raise Failure(f'POST /api/v1/save with the operator\'s session answered {status} {value}, not 403 (41)')
        self.sim.expect_nothing(mark, 'the operator\'s save')
        b.d.find_element(By.ID, 'password').send_keys(admin, Keys.ENTER)
        b.ready(self.texts)
        if b.text('#role') != self.texts[b.lang()]['roleAdmin']:
            raise Failure(f'browser B: signed in as admin, the role says {b.text("#role")!r}')
        b.tap('#modeSave')
        b.tap('#sceneList li:nth-child(6) button')
        self.sim.expect(mark, ['SAVE6'], 'the admin\'s save of scene 6')
        b.until("return document.querySelector('#sceneList li:nth-child(6) button').classList.contains('saved')",
                'scene 6 marked saved')

    def other_origin(self):
        """Another site opened in a second tab of browser A, signed in as the operator with the page
        open. Its form, its blind POST and its socket all reach the gateway, the form and the socket
        with the session cookie (another port of 127.0.0.1 is the same site), and the gateway does
        nothing for any of them."""
        a, gw = self.a, self.gw
        self.other = OtherSite(gw.base)
        cookie = f"lcdwall_session={a.d.get_cookie('lcdwall_session')['value']}"
        mark, log_mark = self.sim.mark(), len(gw.log_text())
        home = a.d.current_window_handle
        a.d.switch_to.new_window('tab')
        a.d.get(self.other.base + '/')
        seen = until(lambda: self.other.seen, 'the other site\'s socket and POST to come to an end')[0]
        # The form's answer shown in the tab: a refusal, not {"ok": true}.
        answer = a.until("return location.href === arguments[0] && document.readyState === 'complete' && "
                         "document.body.innerText", 'the answer to the other site\'s form', gw.base + '/api/v1/route')
        a.d.close()
        a.d.switch_to.window(home)
        if seen['ws'] != 'refused':
            raise Failure(f'the other site\'s WebSocket to /api/v1/events: {seen["ws"]}, not refused')
        code = (json.loads(answer) if answer.startswith('{') else {}).get('error', {}).get('code')
        if code not in (11, 41):
            raise Failure(f'the other site\'s form was answered {answer!r}, not refused (11 or 41)')
        self.sim.expect_nothing(mark, 'the other site\'s form and POST')
        routed = web_routes(gw.log_text()[log_mark:])
        if routed:
            raise Failure(f'the gateway logged for the other site: {routed}')
        self.figures.append(f'another site: form answered {code}, blind POST {seen["fetched"]}, socket {seen["ws"]}')
        # The same request from here with the current token and the session: refused for its origin
        # alone, since with the page's own origin it is carried out (and logged).
        token = api(gw.base, 'GET', '/api/v1/state', cookie=cookie)[1].get('X-LcdWall-Token')
        for origin, want in ((self.other.base, 403), (gw.base, 200)):
            status, _, value = api(gw.base, 'POST', '/api/v1/route', {'input': 3, 'output': 12}, token=token,
                                   cookie=cookie, origin=origin)
            if status != want:
                raise Failure(f'POST /api/v1/route from Origin {origin} with the token answered {status} {value}, '
                              f'not {want}')
            if want == 403:
                self.sim.expect_nothing(mark, f'a POST from Origin {origin}')
        self.sim.expect(mark, ['3V12.'], 'the POST from the page\'s own origin')
        until(lambda: any('ROUTE 3 12' in line for line in web_routes(gw.log_text()[log_mark:])),
              'the gateway\'s log line for the POST from the page\'s own origin')

    def console_clean(self):
        # What the browsers said all along: a script error or a blocked script, style or socket
        # (the server's Content-Security-Policy against the page's own files) is a fault.
        for b in self.both:
            bad = [e['message'] for e in b.d.get_log('browser')
                   if any(w in e['message'] for w in ('Uncaught', 'Content Security Policy', 'Refused to'))]
            if bad:
                raise Failure(f'browser {b.name} console: {bad}')

    def stop(self):
        """Whatever was started, even by a start that failed halfway; each part bounded in time."""
        if self.hub:
            self.hub.close()
        if self.other:
            self.other.stop()
        if self.gw:
            stop_process(self.gw.process)
        if self.sim:
            self.sim.stop()
        for b in (self.a, self.b):
            if b:
                b.quit()


CHECKS = [
    ('1 names shown', 'names_shown'),
    ('2 a route by taps, shown in the other browser', 'route_by_taps'),
    ('3 routes from a control and a Videohub client', 'routes_from_other_clients'),
    ('4 Take mode', 'take_mode'),
    ('5 another client\'s lock', 'lock_of_another'),
    ('6 a salvo taken and the schedule edited', 'salvo_and_schedule'),
    ('screenshots and the language switch', 'screenshots'),
    ('7 a phone\'s width and the keyboard', 'phone_and_keyboard'),
    ('8 the connection lost and back', 'connection_lost_and_back'),
    ('9 sign-in and roles', 'sign_in'),
    ('10 a page of another origin cannot route', 'other_origin'),
    ('no script error, no content rule broken', 'console_clean'),
]


def main():
    parser = argparse.ArgumentParser(description='The control page in two headless browsers.')
    parser.add_argument('gateway')
    parser.add_argument('sim')
    parser.add_argument('--shots', help='the folder to save the screenshots in')
    args = parser.parse_args()
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            print(f'SKIPPED: {program} is not installed')
            return 77
    for program in (args.gateway, args.sim):
        if not os.access(program, os.X_OK):
            print(f'FAIL: {program} is not a program')
            return 1
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    begin = time.monotonic()
    folder = tempfile.mkdtemp(prefix='lcdwall-web-')
    run = Run(args, folder)
    failed = None
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_term)  # ended from outside: still clean up
    signal.alarm(WHOLE_S)
    step = 'starting the emulator, the gateway and the browsers'
    try:
        run.start()
        for step, method in CHECKS:
            getattr(run, method)()
            print(f'ok   {step} (at {time.monotonic() - begin:.1f} s)', flush=True)
    except (Failure, Timeout) as e:
        failed = f'{step}: {e}'
    except Exception:
        failed = f'{step}: {traceback.format_exc()}'
    finally:
        signal.alarm(0)
        said = []
        if failed:
            said.append(f'FAIL {failed}')
            for b in (run.a, run.b):
                said += [f'  browser {b.name} console: {line[:300]}' for line in (b.console() if b else [])]
        try:
            run.stop()
        finally:
            if failed:
                for name in ('gateway.log', 'sim.log'):
                    path = os.path.join(folder, name)
                    if os.path.exists(path):
                        with open(path, encoding='utf-8', errors='replace') as f:
                            said += [f'---- {name} ----', f.read().rstrip()]
            shutil.rmtree(folder, ignore_errors=True)
    if failed:
        print('\n'.join(said))
        return 1
    for line in run.figures:
        print(f'     {line}')
    for path in run.shots:
        print(f'     screenshot: {path}')
    print(f'PASS in {time.monotonic() - begin:.1f} s')
    return 0


if __name__ == '__main__':
    sys.exit(main())
