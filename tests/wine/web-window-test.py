#!/usr/bin/python3
"""The browser's part of web-window-test.sh: the page the window serves under Wine, in a headless chromium.

    web-window-test.py BASE-URL SIM-LOG PORT-NAME

BASE-URL is the window's [Web] listener (http://127.0.0.1:PORT), SIM-LOG the emulator's --json output
and PORT-NAME the COM port the window should have open ("COM44"). Waits for the window's line to be open
on that port, loads the page, checks that it shows 32 outputs and the line as open, taps output 12 and
then input 3, and waits for the emulator to get "3V12." and for the page to show the route.

Exits 0 when all hold, 1 on the first that does not (with the browser's console), 77 when chromium,
chromedriver or python3-selenium are missing. The browser's helpers are those of tests/web/browser-test.py.
"""
import importlib.util
import json
import os
import shutil
import signal
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ beside browser-test.py
# The browser test's helpers (its file name is no module name, so it is loaded by path).
found = importlib.util.spec_from_file_location('browser_test', os.path.join(HERE, '..', 'web', 'browser-test.py'))
bt = importlib.util.module_from_spec(found)
found.loader.exec_module(bt)  # exits 77 itself when python3-selenium is missing

WHOLE_S = 60  # the whole run, the window's start not included


def on_alarm(signum, frame):
    raise bt.Timeout(f'the browser\'s part took more than {WHOLE_S} s')


def sim_commands(path):
    """The bytes of every command the emulator got so far, in its spelling ("33 56 31 32 2E")."""
    commands = []
    with open(path, 'rb') as f:
        for line in f:
            try:
                entry = json.loads(line)
            except ValueError:
                continue
            if 'bytes' in entry:
                commands.append(entry['bytes'])
    return commands


def line_state(base):
    try:
        status, _, body = bt.api(base, 'GET', '/api/v1/state')
    except OSError:
        return None
    return body['line'] if status == 200 and body else None


def run(base, sim_log, port_name, browser_holder, folder):
    # The window's Open press comes through Wine's X11 driver: wait for the line it opened.
    bt.until(lambda: (line_state(base) or {}).get('open'),
             lambda: f'the window\'s line open (the page\'s server says {line_state(base)})')
    line = line_state(base)
    if not line['port'].startswith(port_name + ' '):
        raise bt.Failure(f'the window opened {line["port"]!r}, not {port_name}')
    texts = bt.api(base, 'GET', '/api/v1/texts')[2]

    b = browser_holder[0] = bt.Browser.start('W', folder, 1280, 800)
    b.open(base)
    b.ready(texts)
    outputs = b.js("return document.querySelectorAll('#outList li').length")
    if outputs != 32:
        raise bt.Failure(f'the page lists {outputs} outputs, not 32')
    want = bt.fmt(texts, b.lang(), 'lineOpen', line['port'])
    b.until("return document.getElementById('lineText').textContent === arguments[0] && "
            "document.getElementById('line').classList.contains('good')",
            f'the line shown as {want!r} (it says {b.text("#lineText")!r})', want)

    before = len(sim_commands(sim_log))
    b.tap(bt.out_row(12) + ' .pick')
    b.tap(bt.in_row(3) + ' .pick')
    want_bytes = [bt.ascii_hex('3V12.')]
    bt.until(lambda: len(sim_commands(sim_log)) > before,
             lambda: f'the emulator to get {want_bytes}, got {sim_commands(sim_log)[before:]}')
    got = sim_commands(sim_log)[before:]
    if got != want_bytes:
        raise bt.Failure(f'the emulator got {got}, not {want_bytes}')
    src = bt.out_row(12) + ' .src'
    b.until("const e = document.querySelector(arguments[0]); return !!e && e.textContent.endsWith(arguments[1])",
            f'output 12 shown from input 3 (its row says {b.text(src)!r})', src, bt.fmt(texts, b.lang(), 'inputN', 3))
    bad = [e['message'] for e in b.d.get_log('browser')
           if any(w in e['message'] for w in ('Uncaught', 'Content Security Policy', 'Refused to'))]
    if bad:
        raise bt.Failure(f'the browser\'s console: {bad}')


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().split('\n\n')[1].strip())
        return 2
    base, sim_log, port_name = sys.argv[1:]
    for program in (bt.CHROMIUM, bt.CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            print(f'SKIPPED: {program} is not installed')
            return 77
    folder = tempfile.mkdtemp(prefix='lcdwall-web-window-')
    browser = [None]
    failed = None
    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, bt.on_term)
    signal.alarm(WHOLE_S)
    try:
        run(base, sim_log, port_name, browser, folder)
    except (bt.Failure, bt.Timeout) as e:
        failed = str(e)
    except Exception:
        failed = traceback.format_exc()
    finally:
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # the cleanup is bounded itself: let it finish
        said = []
        if failed and browser[0]:
            said = [f'  browser console: {line[:300]}' for line in browser[0].console()]
        if browser[0]:
            browser[0].quit()
        shutil.rmtree(folder, ignore_errors=True)
    if failed:
        print('\n'.join([f'FAIL {failed}'] + said))
        return 1
    print('the page showed 32 outputs and the line open; the tapped route reached the emulator')
    return 0


if __name__ == '__main__':
    sys.exit(main())
