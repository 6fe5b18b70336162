// The control page: the panel's outputs and inputs, the crosspoint grid on a
// wide screen, Take mode, scenes, names, locks and the log, all kept in step
// with the panel over the events socket. Every text comes from
// /api/v1/texts; the one below is only for when those cannot be loaded.
'use strict';
(() => {
  const N = 32;
  const FALLBACK = {zh: '无法连接到控制软件，正在重试…', en: 'Cannot reach the panel; trying again…'};
  const ERROR_KEYS = {
    10: 'errorBadRequest', 13: 'errorOutOfRange', 20: 'errorNotConnected', 21: 'errorNotSent',
    22: 'errorBusy', 23: 'errorLocked', 40: 'errorSignIn', 41: 'errorNotAllowed',
    42: 'errorWrongPassword', 43: 'errorTooMany', 44: 'errorNotFound',
  };
  const $ = (id) => document.getElementById(id);
  const store = {
    get(key) { try { return localStorage.getItem(key); } catch (e) { return null; } },
    set(key, value) { try { localStorage.setItem(key, value); } catch (e) { /* private mode */ } },
  };

  let texts = null;
  let lang = store.get('lcdwall.language');
  let state = null;
  let token = '';
  let selected = null;          // an output's number, 'all', or null
  const pending = new Map();    // Take mode: output → input
  let takeMode = store.get('lcdwall.takeMode') === '1';
  let sceneMode = 'recall';
  let query = '';
  let socket = null;
  let backoff = 1000;
  let retryTimer = 0;
  let conn = 'connecting';
  let wasLive = false;
  let connecting = false;       // a connect() under way: never two at once
  let signedOut = false;
  let lineBefore = '';
  let messageTimer = 0;
  const rows = {out: [], in: []};
  const scenes = [];
  let grid = null;
  const wide = window.matchMedia('(min-width: 1024px)');

  // Texts: "%1" and "%2" filled in one pass, so a name holding "%2" stays as it is.
  function t(key) {
    const table = texts && (texts[lang] || texts.en);
    return table && typeof table[key] === 'string' ? table[key] : key;
  }
  function fmt(key, ...args) {
    return t(key).replace(/%(\d)/g, (m, d) => (args[d - 1] === undefined ? m : String(args[d - 1])));
  }
  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function button(cls, text) {
    const b = el('button', cls, text);
    b.type = 'button';
    return b;
  }
  const vh = (text) => el('span', 'vh', text);
  // A pencil, drawn here so that the page needs no file or font for it.
  function pencil() {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', 'M4 20l1.2-4.8L15.6 4.8l3.6 3.6L8.8 18.8zM13.8 6.6l3.6 3.6M4 20h16');
    svg.append(path);
    return svg;
  }
  function editButton() {
    const b = button('btn icon admin');
    b.append(pencil());
    return b;
  }
  const hidden = (text) => {
    const e = el('span', '', text);
    e.setAttribute('aria-hidden', 'true');
    return e;
  };
  const isAdmin = () => !state || state.role === 'admin' || (!state.signIn && state.role !== 'operator');

  // An icon button's name, for a screen reader and as the pointer's tooltip.
  function setLabel(b, label) {
    b.setAttribute('aria-label', label);
    b.title = label;
  }

  const outOf = (n) => (state && state.outputs[n - 1]) || {};
  const inName = (n) => ((state && state.inputs[n - 1]) || {}).name || '';
  const outLabel = (n) => (outOf(n).name ? `${fmt('outputN', n)} ${outOf(n).name}` : fmt('outputN', n));
  const inLabel = (n) => (inName(n) ? `${fmt('inputN', n)} ${inName(n)}` : fmt('inputN', n));
  // An input as an output's source: "3 Camera 3", or "Input 3" when it has no name.
  const inShort = (n) => (inName(n) ? `${n} ${inName(n)}` : fmt('inputN', n));

  // ---- Requests: one wrapper for all, carrying the token ----

  async function request(method, path, body) {
    const send = async () => {
      const sent = token;
      const headers = {};
      if (body !== undefined) headers['Content-Type'] = 'application/json';
      if (method !== 'GET') headers['X-LcdWall-Token'] = sent;
      const res = await fetch(path, {
        method, headers, cache: 'no-store', credentials: 'same-origin',
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const fresh = res.headers.get('X-LcdWall-Token');
      if (fresh) token = fresh;
      return {res, sent, fresh};
    };
    let {res, sent, fresh} = await send();
    // A stale token: the answer names the current one, and nothing was done.
    // A 409 that names the token just sent is a real refusal (a lock).
    if (res.status === 409 && method !== 'GET' && fresh && fresh !== sent) ({res} = await send());
    let data = null;
    try { data = await res.json(); } catch (e) { data = null; }
    return {status: res.status, ok: res.ok, body: data};
  }

  function errorText(answer) {
    const error = (answer.body && answer.body.error) || {};
    const server = error.text || `HTTP ${answer.status}`;
    const key = ERROR_KEYS[error.code];
    const local = key ? t(key) : '';
    return local && local !== key && local !== server ? fmt('errorWithServer', local, server) : server;
  }

  // A change: its success announced, its refusal shown with the server's words.
  async function change(method, path, body, success) {
    let answer;
    try {
      answer = await request(method, path, body);
    } catch (e) {
      showError(t('errorNetwork'));
      return null;
    }
    if (answer.ok) {
      if (success) announce(success);
      return answer.body || {};
    }
    showError(fmt('refused', errorText(answer)));
    if (answer.status === 401 && path !== '/api/v1/login') showSignIn();
    return null;
  }

  // ---- Messages and announcements ----

  function speak(region, text) {
    const node = $(region);
    node.textContent = '';
    // A new node each time, so that the same words are read again.
    setTimeout(() => { node.textContent = text; }, 60);
  }
  function showMessage(text, isError) {
    clearTimeout(messageTimer);
    $('messageText').textContent = text;
    $('message').classList.toggle('error', isError);
    $('message').hidden = false;
    if (!isError) messageTimer = setTimeout(() => { $('message').hidden = true; }, 4000);
  }
  function announce(text) { speak('polite', text); showMessage(text, false); }
  function showError(text) { speak('assertive', text); showMessage(text, true); }

  // ---- Building the lists, the grid and the scenes (once) ----

  function buildRename(kind, n, row) {
    const form = el('form', 'rename');
    form.hidden = true;
    const input = el('input');
    input.type = 'text';
    input.autocomplete = 'off';
    input.spellcheck = false;
    const ok = el('button', 'btn small primary');
    ok.type = 'submit';
    const cancel = button('btn small');
    form.append(input, ok, cancel);
    form.addEventListener('submit', (e) => { e.preventDefault(); saveName(kind, n); });
    cancel.addEventListener('click', () => endEdit(kind, n, true));
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !e.isComposing) { e.preventDefault(); endEdit(kind, n, true); }
    });
    Object.assign(row, {form, input, ok, cancel});
    return form;
  }

  function buildLists() {
    for (let n = 1; n <= N; ++n) {
      const o = {li: el('li', 'row'), pick: button('pick'), name: el('span', 'name'), src: el('span', 'src'),
        pend: el('span', 'pend'), lock: el('span', 'lock'), lockBtn: button('btn small'), edit: editButton()};
      o.pick.setAttribute('aria-pressed', 'false');
      const body = el('span', 'body');
      body.append(o.name, o.src, o.pend, o.lock);
      o.pick.append(el('span', 'num', String(n)), body);
      o.li.append(o.pick, o.lockBtn, o.edit, buildRename('outputs', n, o));
      o.pick.addEventListener('click', () => pickOutput(n));
      o.lockBtn.addEventListener('click', () => toggleLock(n));
      o.edit.addEventListener('click', () => startEdit('outputs', n));
      rows.out[n] = o;
      $('outList').append(o.li);

      const i = {li: el('li', 'row'), pick: button('pick'), name: el('span', 'name'), cur: el('span', 'cur'),
        edit: editButton()};
      const ibody = el('span', 'body');
      ibody.append(i.name, i.cur);
      i.pick.append(el('span', 'num', String(n)), ibody);
      i.li.append(i.pick, i.edit, buildRename('inputs', n, i));
      i.pick.addEventListener('click', () => pickInput(n));
      i.edit.addEventListener('click', () => startEdit('inputs', n));
      rows.in[n] = i;
      $('inList').append(i.li);
    }
    for (let s = 1; s <= 9; ++s) {
      const b = button('scene');
      const mark = el('span', 'mark');
      const label = vh('');
      b.append(label, el('span', 'sn', String(s)), mark);
      b.addEventListener('click', () => (sceneMode === 'save' ? saveScene(s) : recallScene(s)));
      const li = el('li');
      li.append(b);
      $('sceneList').append(li);
      scenes[s] = {b, mark, label};
    }
  }

  function buildGrid() {
    const table = $('xp');
    // Two header rows: the inputs' names (upright), then their numbers in one line.
    const names = el('tr');
    const numbers = el('tr', 'nums');
    const corner = el('th', 'corner');
    corner.rowSpan = 2;
    names.append(corner);
    const cols = [];
    for (let i = 1; i <= N; ++i) {
      const th = el('th', 'ch');
      th.scope = 'col';
      const name = el('span', 'nm');
      th.append(name);
      names.append(th);
      const num = el('th', 'cn', String(i));
      num.scope = 'col';
      numbers.append(num);
      cols[i] = {th, num, name};
    }
    const thead = el('thead');
    thead.append(names, numbers);
    const tbody = el('tbody');
    const lines = [];
    const cells = [];
    for (let o = 1; o <= N; ++o) {
      const tr = el('tr');
      const th = el('th', 'rh');
      th.scope = 'row';
      const name = el('span', 'nm');
      th.append(el('span', 'cn', String(o)), name);
      tr.append(th);
      cells[o] = [];
      for (let i = 1; i <= N; ++i) {
        const td = el('td');
        const b = button('x');
        b.tabIndex = o === 1 && i === 1 ? 0 : -1;
        b.dataset.o = o;
        b.dataset.i = i;
        td.append(b);
        tr.append(td);
        cells[o][i] = b;
      }
      tbody.append(tr);
      lines[o] = {th, name};
    }
    table.append(thead, tbody);
    grid = {corner, cols, lines, cells, focus: cells[1][1], lit: []};
    table.addEventListener('click', (e) => {
      const b = e.target.closest('button.x');
      if (b) crosspoint(+b.dataset.o, +b.dataset.i);
    });
    table.addEventListener('keydown', gridKey);
    table.addEventListener('focusin', (e) => light(e.target));
    table.addEventListener('mouseover', (e) => light(e.target));
    table.addEventListener('mouseleave', () => light(document.activeElement));
  }

  // The row's and the column's names lit for the crosspoint under the pointer or the focus.
  function light(target) {
    const b = target && target.closest && target.closest('button.x');
    grid.lit.forEach((th) => th.classList.remove('lit'));
    grid.lit = [];
    if (!b) return;
    const col = grid.cols[b.dataset.i];
    grid.lit = [grid.lines[b.dataset.o].th, col.th, col.num];
    grid.lit.forEach((th) => th.classList.add('lit'));
  }

  // The grid is one stop in the tab order; the arrows, Home, End and the page keys move in it.
  function gridKey(e) {
    const b = e.target.closest('button.x');
    if (!b) return;
    let o = +b.dataset.o;
    let i = +b.dataset.i;
    switch (e.key) {
      case 'ArrowRight': i = Math.min(N, i + 1); break;
      case 'ArrowLeft': i = Math.max(1, i - 1); break;
      case 'ArrowDown': o = Math.min(N, o + 1); break;
      case 'ArrowUp': o = Math.max(1, o - 1); break;
      case 'Home': i = 1; if (e.ctrlKey) o = 1; break;
      case 'End': i = N; if (e.ctrlKey) o = N; break;
      case 'PageDown': o = Math.min(N, o + 8); break;
      case 'PageUp': o = Math.max(1, o - 8); break;
      default: return;
    }
    e.preventDefault();
    grid.focus.tabIndex = -1;
    grid.focus = grid.cells[o][i];
    grid.focus.tabIndex = 0;
    grid.focus.focus();
  }

  // ---- Drawing ----

  function drawTexts() {
    document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
    document.querySelectorAll('[data-t]').forEach((e) => { e.textContent = t(e.dataset.t); });
    document.querySelectorAll('[data-t-label]').forEach((e) => e.setAttribute('aria-label', t(e.dataset.tLabel)));
    document.querySelectorAll('[data-t-ph]').forEach((e) => { e.placeholder = t(e.dataset.tPh); });
    const other = lang === 'zh' ? 'en' : 'zh';
    $('lang').textContent = (texts && texts[other] && texts[other].languageName) || other;
    $('lang').lang = other === 'zh' ? 'zh-CN' : 'en';
    draw();
  }

  function draw() {
    const title = (state && state.deviceName) || t('pageTitle');
    $('device').textContent = title;
    document.title = title;
    document.body.classList.toggle('operator', !isAdmin());
    document.body.classList.toggle('taking', takeMode);
    $('takeMode').setAttribute('aria-checked', String(takeMode));
    drawHeader();
    if (!state) return;
    drawOutputs();
    drawInputs();
    drawScenes();
    drawGrid();
  }

  function drawHeader() {
    const role = state && state.signIn && state.role;
    $('role').hidden = !role;
    $('role').textContent = role === 'admin' ? t('roleAdmin') : role === 'operator' ? t('roleOperator') : '';
    $('signOut').hidden = !role;
    $('states').hidden = !state;
    if (state) {
      const line = state.line || {};
      let text = t('lineNone');
      if (line.port) {
        text = line.open ? fmt('lineOpen', line.port)
          : line.reason ? fmt('lineClosedWhy', line.port, line.reason) : fmt('lineClosed', line.port);
      }
      $('lineText').textContent = text;
      $('line').className = `chip ${line.open ? 'good' : 'bad'}`;
    }
    $('connText').textContent = t(conn === 'live' ? 'connLive' : conn === 'lost' ? 'connLost' : 'connConnecting');
    $('conn').className = `chip ${conn === 'live' ? 'good' : conn === 'lost' ? 'bad' : ''}`;
    $('hint').hidden = !state || $('app').hidden;
    $('hint').textContent = selected === 'all' ? t('pickInputForAll')
      : selected ? fmt('pickInputFor', outLabel(selected)) : t('pickOutput');
    $('takeBar').hidden = !takeMode || !state || $('app').hidden;
    $('pendingCount').textContent = fmt('pendingCount', pending.size);
    $('take').disabled = pending.size === 0;
    $('cancel').disabled = pending.size === 0;
    $('all').setAttribute('aria-pressed', String(selected === 'all'));
  }

  // A number finds the channels whose numbers start with it ("3": 3, 30–32) and the
  // names holding it; words find the names, or "Output 12" for one without a name.
  function matches(n, name, fallback) {
    if (!query) return true;
    const q = query.toLowerCase();
    if (/^\d+$/.test(q)) return String(n).startsWith(q) || name.includes(q);
    return (name || fallback).toLowerCase().includes(q);
  }

  function drawOutputs() {
    const admin = isAdmin();
    let shown = 0;
    for (let n = 1; n <= N; ++n) {
      const r = rows.out[n];
      const o = outOf(n);
      const visible = matches(n, o.name || '', fmt('outputN', n));
      r.li.hidden = !visible;
      shown += visible;
      if (r.form.hidden) {
        r.name.textContent = o.name || fmt('outputN', n);
        r.name.classList.toggle('default', !o.name);
      }
      // "← 3 Camera 3" on the screen, "source 3 Camera 3" to a screen reader.
      r.src.textContent = '';
      r.src.append(vh(`${t('source')} `), hidden('← '));
      if (o.input) r.src.append(inShort(o.input));
      else r.src.append(hidden('—'), vh(t('noSource')));
      const p = pending.get(n);
      r.pend.hidden = p === undefined;
      r.pend.textContent = p === undefined ? '' : fmt('pending', inShort(p));
      r.lock.hidden = o.lock !== 'own' && o.lock !== 'other';
      r.lock.textContent = o.lock === 'own' ? t('lockedByYou') : o.lock === 'other' ? fmt('lockedBy', o.holder) : '';
      r.lock.className = `lock ${o.lock === 'own' ? 'own' : 'other'}`;
      const lockText = o.lock === 'own' ? t('unlock') : o.lock === 'other' ? t('breakLock') : t('lock');
      r.lockBtn.textContent = lockText;
      r.lockBtn.setAttribute('aria-label', `${lockText} ${outLabel(n)}`);  // names the output too
      r.lockBtn.hidden = !r.form.hidden || (o.lock === 'other' && !admin);
      setLabel(r.edit, `${t('rename')} ${outLabel(n)}`);
      r.li.classList.toggle('sel', selected === n || selected === 'all');
      r.li.classList.toggle('pending', p !== undefined);
      r.li.classList.toggle('locked', o.lock === 'other');
      r.pick.setAttribute('aria-pressed', String(selected === n));
    }
    $('outNone').hidden = shown > 0;
  }

  function drawInputs() {
    const current = typeof selected === 'number' ? outOf(selected).input : null;
    let shown = 0;
    for (let n = 1; n <= N; ++n) {
      const r = rows.in[n];
      const name = inName(n);
      const visible = matches(n, name, fmt('inputN', n));
      r.li.hidden = !visible;
      shown += visible;
      if (r.form.hidden) {
        r.name.textContent = name || fmt('inputN', n);
        r.name.classList.toggle('default', !name);
      }
      r.cur.hidden = current !== n;
      r.cur.textContent = current === n ? t('current') : '';
      r.li.classList.toggle('sel', current === n);
      setLabel(r.edit, `${t('rename')} ${inLabel(n)}`);
    }
    $('inNone').hidden = shown > 0;
  }

  function drawScenes() {
    const saved = new Set(state.scenes || []);
    if (!isAdmin()) sceneMode = 'recall';
    $('modeRecall').setAttribute('aria-pressed', String(sceneMode === 'recall'));
    $('modeSave').setAttribute('aria-pressed', String(sceneMode === 'save'));
    $('sceneHint').textContent = sceneMode === 'save' ? t('saveHint') : t('recallHint');
    $('scenes').classList.toggle('saving', sceneMode === 'save');
    for (let s = 1; s <= 9; ++s) {
      const c = scenes[s];
      c.label.textContent = `${t(sceneMode === 'save' ? 'save' : 'recall')} ${fmt('sceneN', s)}`;
      c.mark.textContent = saved.has(s) ? t('saved') : '';
      c.b.classList.toggle('saved', saved.has(s));
    }
  }

  function drawGrid() {
    if (!grid) return;
    grid.corner.textContent = '';
    grid.corner.append(vh(t('gridCorner')));
    for (let i = 1; i <= N; ++i) {
      const c = grid.cols[i];
      c.name.textContent = inName(i);
      c.th.title = c.num.title = inLabel(i);
    }
    for (let o = 1; o <= N; ++o) {
      const out = outOf(o);
      grid.lines[o].name.textContent = out.name || '';
      grid.lines[o].th.title = outLabel(o);
      grid.lines[o].th.classList.toggle('locked', out.lock === 'other');
      const p = pending.get(o);
      for (let i = 1; i <= N; ++i) {
        const b = grid.cells[o][i];
        const on = out.input === i;
        let label = fmt('crosspoint', inLabel(i), outLabel(o));
        if (p === i) label += ` ${t('pendingMark')}`;
        b.setAttribute('aria-label', label);
        b.title = label;
        b.setAttribute('aria-pressed', String(on));
        b.classList.toggle('on', on);
        b.classList.toggle('pend', p === i);
      }
    }
  }

  function drawLog(lines, replace) {
    const list = $('logList');
    const atEnd = list.scrollTop + list.clientHeight >= list.scrollHeight - 8;
    if (replace) list.textContent = '';
    for (const line of lines || []) list.append(el('li', '', line));
    while (list.children.length > 100) list.firstChild.remove();
    if (atEnd || replace) list.scrollTop = list.scrollHeight;
  }

  // ---- Acting ----

  function pickOutput(n) {
    selected = selected === n ? null : n;
    draw();
    if (selected === null) return;
    speak('polite', $('hint').textContent);
    // The next pick is an input: the focus goes there, to the output's source.
    const current = outOf(n).input;
    const target = [current, ...Array.from({length: N}, (_, k) => k + 1)]
      .find((i) => i && !rows.in[i].li.hidden);
    if (target) rows.in[target].pick.focus();
  }

  function pickAll() {
    selected = selected === 'all' ? null : 'all';
    draw();
    if (selected) speak('polite', t('pickInputForAll'));
  }

  async function pickInput(i) {
    if (selected === null) {
      showError(t('pickOutput'));
      return;
    }
    const out = selected;
    if (out === 'all') selected = null;
    if (takeMode) {
      for (let o = 1; o <= N; ++o) if (out === 'all' || out === o) pending.set(o, i);
      draw();
      speak('polite', fmt('pendingCount', pending.size));
      return;
    }
    // The request goes before the page is drawn again: the route is on its
    // way while the lists redraw.
    const sent = route(i, out);
    draw();
    await sent;
  }

  function route(i, out) {
    const what = out === 'all' ? fmt('routedAll', inLabel(i)) : fmt('routed', inLabel(i), outLabel(out));
    return change('POST', '/api/v1/route', {input: i, output: out}, what);
  }

  function crosspoint(o, i) {
    if (!takeMode) return route(i, o);
    if (pending.get(o) === i) pending.delete(o); else pending.set(o, i);
    draw();
    return null;
  }

  async function take() {
    if (pending.size === 0) return;
    const routes = [...pending].sort((a, b) => a[0] - b[0]).map(([o, i]) => [i, o]);
    $('take').disabled = true;
    const done = await change('POST', '/api/v1/salvo', {routes}, fmt('taken', routes.length));
    if (done) pending.clear();
    draw();
  }

  function setTakeMode(on) {
    takeMode = on;
    store.set('lcdwall.takeMode', on ? '1' : '0');
    if (!on) pending.clear();
    draw();
  }

  // Lock a free output, unlock one's own, break another's (an admin: the button shows only then).
  function toggleLock(n) {
    const lock = outOf(n).lock;
    const body = {output: n, lock: lock !== 'own' && lock !== 'other'};
    if (lock === 'other') body.force = true;
    return change('POST', '/api/v1/lock', body, fmt(body.lock ? 'locked' : 'unlocked', outLabel(n)));
  }

  function recallScene(s) { return change('POST', '/api/v1/recall', {scene: s}, fmt('recalled', s)); }

  async function saveScene(s) {
    const done = await change('POST', '/api/v1/save', {scene: s}, fmt('savedScene', s));
    if (done) { sceneMode = 'recall'; draw(); }
  }

  function rowOf(kind, n) { return kind === 'outputs' ? rows.out[n] : rows.in[n]; }
  function nameOf(kind, n) { return kind === 'outputs' ? outOf(n).name || '' : inName(n); }
  function defaultName(kind, n) { return fmt(kind === 'outputs' ? 'outputN' : 'inputN', n); }

  function startEdit(kind, n) {
    const r = rowOf(kind, n);
    r.input.value = nameOf(kind, n);
    r.input.placeholder = defaultName(kind, n);
    r.input.setAttribute('aria-label', fmt('nameOf', defaultName(kind, n)));
    r.ok.textContent = t('ok');
    r.cancel.textContent = t('cancel');
    r.form.hidden = false;
    r.li.classList.add('editing');
    r.pick.hidden = true;
    r.edit.hidden = true;
    if (r.lockBtn) r.lockBtn.hidden = true;
    r.input.focus();
    r.input.select();
  }

  function endEdit(kind, n, refocus) {
    const r = rowOf(kind, n);
    r.form.hidden = true;
    r.li.classList.remove('editing');
    r.pick.hidden = false;
    r.edit.hidden = false;
    draw();
    if (refocus) r.edit.focus();
  }

  async function saveName(kind, n) {
    const r = rowOf(kind, n);
    const name = r.input.value.trim();
    if (name === nameOf(kind, n)) return endEdit(kind, n, true);
    r.ok.disabled = true;
    const done = await change('PUT', '/api/v1/names', {[kind]: {[n]: name}},
      fmt('renamed', defaultName(kind, n), name || defaultName(kind, n)));
    r.ok.disabled = false;
    if (done) endEdit(kind, n, true);
    return null;
  }

  // ---- Signing in and out ----

  function showSignIn() {
    closeSocket();
    signedOut = true;
    wasLive = false;
    $('app').hidden = true;
    $('message').hidden = true;  // the last action's result is not the sign-in's
    $('signIn').hidden = false;
    setConn('connecting');
    $('states').hidden = true;
    $('password').focus();
  }

  function showApp() {
    signedOut = false;
    $('signIn').hidden = true;
    $('app').hidden = false;
  }

  async function signIn(e) {
    e.preventDefault();
    const password = $('password').value;
    const done = await change('POST', '/api/v1/login', {password}, null);
    $('password').value = '';
    if (!done) { $('password').focus(); return; }
    $('message').hidden = true;
    signedOut = false;
    connect();
  }

  async function signOut() {
    const done = await change('POST', '/api/v1/logout', {}, t('signedOut'));
    if (done) { state = null; showSignIn(); draw(); }
  }

  // ---- Staying in step ----

  function setConn(next) {
    if (next === conn) return;
    if (next === 'lost' && wasLive) speak('assertive', t('connLost'));
    if (next === 'live' && conn === 'lost') speak('polite', t('connBack'));
    if (next === 'live') wasLive = true;
    conn = next;
    drawHeader();
  }

  function applyState(next) {
    if (next.signIn && next.role == null) { state = next; showSignIn(); draw(); return; }
    const line = next.line ? `${next.line.port}|${next.line.open}|${next.line.reason}` : '';
    const lineChanged = state && line !== lineBefore;
    lineBefore = line;
    state = next;
    if (!['zh', 'en'].includes(store.get('lcdwall.language')) && ['zh', 'en'].includes(next.language)) {
      if (lang !== next.language) { lang = next.language; drawTexts(); }
    }
    if ($('app').hidden) showApp();
    if (Array.isArray(next.log)) drawLog(next.log, true);
    draw();
    if (lineChanged) speak('polite', $('lineText').textContent);
  }

  function closeSocket() {
    if (!socket) return;
    const s = socket;
    socket = null;
    s.close();
  }

  function retry() {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(connect, backoff);
    backoff = Math.min(backoff * 2, 10000);
  }

  // The state first (it also tells whether a sign-in is needed), then the socket.
  async function connect() {
    clearTimeout(retryTimer);
    if (socket || connecting) return;
    connecting = true;
    setConn(wasLive ? 'lost' : 'connecting');
    let answer = null;
    try {
      answer = await request('GET', '/api/v1/state');
    } catch (e) {
      answer = null;
    }
    connecting = false;
    if (answer && answer.status === 401) return showSignIn();
    if (!answer || !answer.ok || !answer.body) return retry();
    applyState(answer.body);
    if (!signedOut) openSocket();
    return null;
  }

  function openSocket() {
    const ws = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/api/v1/events`);
    socket = ws;
    ws.addEventListener('message', (e) => {
      if (socket !== ws) return;
      let m;
      try { m = JSON.parse(e.data); } catch (err) { return; }
      if (m.type === 'state' && m.state) {
        applyState(m.state);
        backoff = 1000;
        if (!signedOut) setConn('live');
      } else if (m.type === 'log') {
        drawLog(m.lines, false);
      }
    });
    ws.addEventListener('close', () => {
      if (socket !== ws) return;
      socket = null;
      if (signedOut) return;
      setConn('lost');
      retry();
    });
  }

  async function loadTexts() {
    try {
      const answer = await request('GET', '/api/v1/texts');
      if (!answer.ok || !answer.body || !answer.body.zh || !answer.body.en) throw new Error('texts');
      texts = answer.body;
    } catch (e) {
      const fallback = FALLBACK[lang] || FALLBACK.zh;
      if ($('messageText').textContent !== fallback) showError(fallback);
      retryTimer = setTimeout(loadTexts, backoff);
      backoff = Math.min(backoff * 2, 10000);
      return;
    }
    backoff = 1000;
    $('message').hidden = true;
    if (!['zh', 'en'].includes(lang)) lang = 'zh';
    drawTexts();
    connect();
  }

  // ---- Wiring ----

  function start() {
    buildLists();
    if (wide.matches) buildGrid();
    wide.addEventListener('change', () => { if (wide.matches && !grid) { buildGrid(); drawGrid(); } });
    $('lang').addEventListener('click', () => {
      lang = lang === 'zh' ? 'en' : 'zh';
      store.set('lcdwall.language', lang);
      drawTexts();
    });
    $('takeMode').addEventListener('click', () => setTakeMode(!takeMode));
    $('take').addEventListener('click', take);
    $('cancel').addEventListener('click', () => { pending.clear(); draw(); });
    $('all').addEventListener('click', pickAll);
    $('modeRecall').addEventListener('click', () => { sceneMode = 'recall'; draw(); });
    $('modeSave').addEventListener('click', () => { sceneMode = 'save'; draw(); });
    $('dismiss').addEventListener('click', () => { $('message').hidden = true; });
    $('search').addEventListener('input', (e) => { query = e.target.value.trim(); draw(); });
    $('signIn').addEventListener('submit', signIn);
    $('signOut').addEventListener('click', signOut);
    document.addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && selected !== null && !e.target.closest('form')) { selected = null; draw(); }
    });
    // A phone woken up, or the network back: try at once instead of waiting out the back-off.
    const now = () => { if (texts && !socket && !signedOut) { backoff = 1000; connect(); } };
    window.addEventListener('online', now);
    document.addEventListener('visibilitychange', () => { if (!document.hidden) now(); });
    // The sticky header's height, so that a focused row is never under it.
    const top = $('top');
    new ResizeObserver(() => document.documentElement.style.setProperty('--top', `${top.offsetHeight}px`))
      .observe(top);
    draw();
    loadTexts();
  }

  start();
})();
