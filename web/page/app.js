// The control page: the panel's outputs and inputs, the crosspoint grid on a
// wide screen, Take mode, scenes, salvos and the schedule, names, locks and
// the log, all kept in step with the panel over the events socket. Every text comes from
// /api/v1/texts; the one below is only for when those cannot be loaded.
'use strict';
(() => {
  const N = 32;
  const FALLBACK = {zh: '无法连接到控制软件，正在重试…', en: 'Cannot reach the panel; trying again…'};
  const ERROR_KEYS = {
    10: 'errorBadRequest', 13: 'errorOutOfRange', 20: 'errorNotConnected', 21: 'errorNotSent',
    22: 'errorBusy', 23: 'errorLocked', 40: 'errorSignIn', 41: 'errorNotAllowed',
    42: 'errorWrongPassword', 43: 'errorTooMany', 44: 'errorNotFound', 15: 'errorUnknownSalvo',
    50: 'errorEntryRefused', 51: 'errorNotWritten', 52: 'errorFileChanged', 53: 'errorLeftOut',
  };
  // A refused schedule entry's problem, as the server words it, and the page's text for it.
  const PROBLEM_KEYS = {
    'bad-name': 'problemBadName', 'same-name': 'problemSameName', 'too-many': 'problemTooMany',
    'unknown-day': 'problemUnknownDay', 'bad-time': 'problemBadTime', 'unknown-action': 'problemUnknownAction',
    'unknown-salvo': 'problemUnknownSalvo', 'bad-catch-up': 'problemBadCatchUp', 'bad-paused': 'problemBadPaused',
    'bad-comment': 'problemBadComment',
  };
  // The form's field for each problem, where the focus goes when the panel refuses an entry.
  const PROBLEM_FIELDS = {
    'bad-name': 'entryName', 'same-name': 'entryName', 'bad-time': 'entryTime', 'unknown-action': 'entryPick',
    'unknown-salvo': 'entryPick', 'bad-catch-up': 'entryCatchUp', 'bad-comment': 'entryComment',
  };
  const OUTCOME_KEYS = {
    sent: 'outcomeSent', 'not-connected': 'outcomeNotConnected', 'not-sent': 'outcomeNotSent',
    locked: 'outcomeLocked', missed: 'outcomeMissed',
  };
  // The days as schedule.ini writes them, Monday first, and the page's keys for them.
  const DAYS = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];
  const CATCH_UP_MOST = 7 * 24 * 60;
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
  // The schedule: the entry the form is open for (null: closed; name '' for a new one), the
  // server's reason for the entry it refused last, the entry whose Remove was tapped once.
  let editing = null;
  let refusal = null;
  let removing = null;
  let removeTimer = 0;
  let scheduleDrawn = '';
  const dayBoxes = [];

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
    drawSchedule();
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

  // ---- Salvos and the schedule ----

  // Names compared as the panel does: ASCII letters in any case.
  const asciiLower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
  const sameName = (a, b) => asciiLower(a || '') === asciiLower(b || '');
  const dayName = (d) => t(`day${DAYS[d]}`);

  // "Mon-Fri", "Sat,Sun", "Fri-Mon", "daily" (as the panel writes them): the days, Monday 0.
  const dayIndex = (word) => DAYS.findIndex((d) => sameName(d, word.trim().slice(0, 3)));
  function daySet(text) {
    if (asciiLower(text.trim()) === 'daily') return new Set([0, 1, 2, 3, 4, 5, 6]);
    const days = new Set();
    for (const item of text.split(',')) {
      const [from, to] = item.split('-').map(dayIndex);
      if (from < 0 || to < 0) continue;
      // A run across the week's end (Fri-Mon) goes on from Sunday to Monday.
      for (let d = from; ; d = (d + 1) % 7) {
        days.add(d);
        if (to === undefined || d === to) break;
      }
    }
    return days;
  }
  // The same in the page's words: "周一至周五", "Sat, Sun", "every day".
  function dayWords(text) {
    if (asciiLower(text.trim()) === 'daily') return t('everyDay');
    return text.split(',').map((item) => {
      const [from, to] = item.split('-').map(dayIndex);
      if (from < 0 || to < 0) return item;
      return to === undefined ? dayName(from) : fmt('dayRange', dayName(from), dayName(to));
    }).join(t('listSeparator'));
  }
  // An action in the page's words; one it does not know as it is.
  function actionWords(action) {
    let m = /^SALVO\s+(.+)$/i.exec(action);
    if (m) return fmt('actionSalvo', m[1]);
    if ((m = /^RECALL\s+(\d+)$/i.exec(action))) return fmt('actionRecall', m[1]);
    if ((m = /^SAVE\s+(\d+)$/i.exec(action))) return fmt('actionSave', m[1]);
    if ((m = /^ROUTE\s+(\d+)\s+ALL$/i.exec(action))) return fmt('actionRouteAll', inLabel(+m[1]));
    if ((m = /^ROUTE\s+(\d+)\s+(\d+)$/i.exec(action))) return fmt('crosspoint', inLabel(+m[1]), outLabel(+m[2]));
    return action;
  }

  const schedule = () => (state && state.schedule) || {editable: false, entries: []};
  const editable = () => isAdmin() && schedule().editable;

  function drawSalvos() {
    const list = $('salvoList');
    list.textContent = '';
    const salvos = (state && state.salvos) || [];
    for (const salvo of salvos) {
      const b = button('salvo');
      const routes = salvo.routes.map(([i, o]) => fmt('salvoRoute', i, o)).join(t('listSeparator'));
      b.append(vh(`${t('takeSalvo')} `), el('span', 'sname', salvo.name), el('span', 'sroutes', routes));
      b.title = salvo.routes.map(([i, o]) => fmt('crosspoint', inLabel(i), outLabel(o))).join('\n');
      b.addEventListener('click', () => takeSalvo(salvo.name));
      const li = el('li');
      li.append(b);
      list.append(li);
    }
    $('salvoNone').hidden = salvos.length > 0;
  }

  function entryItem(entry) {
    const li = el('li', 'entry');
    li.dataset.name = entry.name;
    li.classList.toggle('paused', !!entry.paused);
    const top = el('p', 'etop');
    top.append(el('span', 'ename', entry.name));
    if (entry.paused) top.append(el('span', 'badge', t('paused')));
    const when = el('p', 'when', `${dayWords(entry.days)} ${entry.time}`);
    when.append(hidden(' · '), vh(t('listSeparator')), actionWords(entry.action));
    when.title = `${entry.days} ${entry.time} ${entry.action}`;
    const next = el('p', 'next', entry.paused ? t('pausedNote') : fmt('nextRun', entry.next || '—'));
    const last = el('p', 'last');
    if (!entry.last || entry.lastOutcome === 'none') {
      last.textContent = t('neverRun');
    } else {
      const key = OUTCOME_KEYS[entry.lastOutcome];
      const words = key ? t(key) : entry.lastOutcome;
      // Anything but sent is a warning, in words and not by colour alone.
      if (entry.lastOutcome !== 'sent') {
        last.classList.add('warn');
        last.append(hidden('⚠ '), vh(`${t('warning')} `));
      }
      last.append(fmt('lastRun', entry.last, words));
    }
    li.append(top, when, next, last);
    if (entry.comment) li.append(el('p', 'comment', entry.comment));
    if (refusal && !refusal.inForm && sameName(refusal.name, entry.name)) li.append(el('p', 'reason', refusal.text));
    const buttons = el('div', 'ebuttons admin edits');
    buttons.hidden = !editable() || (editing !== null && sameName(editing.name, entry.name));
    const edit = button('btn small', t('change'));
    edit.setAttribute('aria-label', `${t('change')} ${entry.name}`);
    edit.addEventListener('click', () => openEntry(entry.name));
    const pause = button('btn small', t(entry.paused ? 'resume' : 'pause'));
    pause.setAttribute('aria-label', `${t(entry.paused ? 'resume' : 'pause')} ${entry.name}`);
    pause.addEventListener('click', () => pauseEntry(entry.name));
    const again = removing !== null && sameName(removing, entry.name);
    const remove = button(`btn small${again ? ' danger' : ''}`, t(again ? 'removeAgain' : 'remove'));
    remove.setAttribute('aria-label', `${t(again ? 'removeAgain' : 'remove')} ${entry.name}`);
    remove.addEventListener('click', () => removeEntry(entry.name));
    buttons.append(edit, pause, remove);
    li.append(buttons);
    return li;
  }

  // The form's texts and its action picker, kept as the user set them.
  function drawEntryForm() {
    const form = $('entryForm');
    $('entryFormHead').textContent = editing && editing.name ? fmt('entryChange', editing.name) : t('entryNew');
    for (let d = 0; d < 7; ++d) dayBoxes[d].text.textContent = dayName(d);
    const pick = $('entryPick');
    const was = pick.value;
    pick.textContent = '';
    const salvos = (state && state.salvos) || [];
    if (salvos.length) {
      const group = el('optgroup');
      group.label = t('salvos');
      for (const salvo of salvos) group.append(new Option(salvo.name, `SALVO ${salvo.name}`));
      pick.append(group);
    }
    const scenesGroup = el('optgroup');
    scenesGroup.label = t('scenes');
    for (let k = 1; k <= 9; ++k) scenesGroup.append(new Option(fmt('actionRecall', k), `RECALL ${k}`));
    pick.append(scenesGroup, new Option(t('entryActionOther'), ''));
    pick.value = [...pick.options].some((o) => o.value === was) ? was : '';
    drawCommand();
    form.hidden = editing === null || !editable();
    $('entryReason').hidden = !(refusal && refusal.inForm);
    $('entryReason').textContent = refusal && refusal.inForm ? refusal.text : '';
  }

  // The free command field, only for "another command".
  function drawCommand() {
    const other = $('entryPick').value === '';
    for (const id of ['entryCommand', 'entryCommandLabel', 'entryCommandHint']) $(id).hidden = !other;
  }

  function drawSchedule() {
    const sched = schedule();
    // Drawn again only when something it shows changed: the form in it is moved as little as can be.
    const names = (list) => (list || []).map((c) => c.name);
    const drawn = JSON.stringify([sched, state.salvos, names(state.inputs), names(state.outputs), lang, isAdmin(),
      editing, refusal, removing]);
    if (drawn === scheduleDrawn) return;
    scheduleDrawn = drawn;
    drawSalvos();
    $('scheduleLocked').hidden = sched.editable;
    $('entryAdd').hidden = !editable() || (editing !== null && !editing.name);
    // The form stays what it is while the list around it is drawn again, the focus in it too.
    const form = $('entryForm');
    const focused = form.contains(document.activeElement) ? document.activeElement : null;
    const caret = focused && typeof focused.selectionStart === 'number'
      ? [focused.selectionStart, focused.selectionEnd] : null;
    $('schedule').append(form);
    const list = $('entryList');
    list.textContent = '';
    let home = null;
    for (const entry of sched.entries || []) {
      const li = entryItem(entry);
      if (editing && editing.name && sameName(editing.name, entry.name)) home = li;
      list.append(li);
    }
    $('entryNone').hidden = (sched.entries || []).length > 0;
    // In place of the entry it changes, or under the list for a new one.
    if (home) home.append(form); else list.after(form);
    drawEntryForm();
    if (focused && document.activeElement !== focused) {
      focused.focus();
      if (caret) focused.setSelectionRange(caret[0], caret[1]);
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

  function takeSalvo(name) { return change('POST', '/api/v1/salvo', {name}, fmt('salvoTaken', name)); }

  function reloadSchedule() {
    refusal = null;
    return change('POST', '/api/v1/schedule/reload', {}, t('scheduleReloaded'));
  }

  // The entries as the panel has them, in the words a change sends them back with.
  function scheduleEntries() {
    return (schedule().entries || []).map((e) => {
      const entry = {name: e.name, days: e.days, time: e.time, action: e.action, comment: e.comment || '',
        paused: !!e.paused};
      if (e.catchUp) entry.catchUp = e.catchUp;
      return entry;
    });
  }

  // The whole list sent in place of the panel's; a refused entry's reason kept to show beside it.
  async function putSchedule(entries, success, formName) {
    let answer;
    try {
      // The revision it edits: a schedule someone changed since is refused (52), not undone.
      answer = await request('PUT', '/api/v1/schedule', {entries, revision: schedule().revision || ''});
    } catch (e) {
      showError(t('errorNetwork'));
      return false;
    }
    if (answer.ok) {
      refusal = null;
      if (answer.body && answer.body.schedule && state) state.schedule = answer.body.schedule;
      announce(success);
      draw();
      return true;
    }
    const error = (answer.body && answer.body.error) || {};
    if (error.code === 50) {
      const key = PROBLEM_KEYS[error.problem];
      let why = key ? t(key) : error.problem || error.text;
      if (error.detail) why = fmt('errorWithServer', why, error.detail);
      const name = error.entry || '';
      refusal = {name, text: fmt('entryRefused', name, why),
        inForm: formName !== undefined && editing !== null && sameName(name, formName)};
      showError(refusal.text);
      draw();
      let id = PROBLEM_FIELDS[error.problem] || 'entryName';
      if (id === 'entryPick' && $('entryPick').value === '') id = 'entryCommand';
      const field = refusal.inForm && $(id);
      if (field) field.focus();
      return false;
    }
    showError(fmt('refused', errorText(answer)));
    if (answer.status === 401) showSignIn();
    return false;
  }

  function openEntry(name) {
    const entry = name ? (schedule().entries || []).find((e) => sameName(e.name, name)) : null;
    editing = {name: entry ? entry.name : ''};
    if (refusal && refusal.inForm) refusal = null;
    draw();
    $('entryName').value = entry ? entry.name : '';
    const days = entry ? daySet(entry.days) : new Set([0, 1, 2, 3, 4, 5, 6]);
    for (let d = 0; d < 7; ++d) dayBoxes[d].box.checked = days.has(d);
    $('entryTime').value = entry ? entry.time : '';
    $('entryTime').placeholder = '08:00';
    const pick = $('entryPick');
    const action = entry ? entry.action : '';
    const option = [...pick.options].find((o) => o.value && sameName(o.value, action));
    pick.value = option ? option.value : entry ? '' : pick.options[0].value;
    $('entryCommand').value = option ? '' : action;
    drawCommand();
    $('entryCatchUp').value = entry && entry.catchUp ? String(entry.catchUp) : '';
    $('entryComment').value = entry ? entry.comment || '' : '';
    $('entryName').focus();
  }

  function closeEntry() {
    const name = editing && editing.name;
    editing = null;
    if (refusal && refusal.inForm) refusal = null;
    draw();
    const li = name && [...$('entryList').children].find((e) => sameName(e.dataset.name, name));
    const back = li ? li.querySelector('.ebuttons button') : $('entryAdd');
    if (back && !back.hidden) back.focus();
  }

  async function saveEntry(e) {
    e.preventDefault();
    const days = [];
    for (let d = 0; d < 7; ++d) if (dayBoxes[d].box.checked) days.push(DAYS[d]);
    const entry = {
      name: $('entryName').value.trim(), days: days.join(','), time: $('entryTime').value.trim(),
      action: $('entryPick').value || $('entryCommand').value.trim(), comment: $('entryComment').value.trim(),
      paused: false,
    };
    const catchUp = $('entryCatchUp').value.trim();
    if (catchUp !== '') {
      // Checked here: the server takes only a whole number of minutes up to a week.
      const minutes = Number(catchUp);
      if (!Number.isInteger(minutes) || minutes < 0 || minutes > CATCH_UP_MOST) {
        refusal = {name: entry.name, text: fmt('entryRefused', entry.name, t('problemBadCatchUp')), inForm: true};
        showError(refusal.text);
        draw();
        $('entryCatchUp').focus();
        return;
      }
      entry.catchUp = minutes;
    }
    const entries = scheduleEntries();
    const at = editing && editing.name ? entries.findIndex((x) => sameName(x.name, editing.name)) : -1;
    if (at >= 0) {
      entry.paused = entries[at].paused;
      entries[at] = entry;
    } else {
      entries.push(entry);
    }
    $('entrySave').disabled = true;
    const done = await putSchedule(entries, fmt(at >= 0 ? 'entryChanged' : 'entryAdded', entry.name), entry.name);
    $('entrySave').disabled = false;
    if (!done) return;
    editing = {name: entry.name};
    closeEntry();
  }

  function pauseEntry(name) {
    const entries = scheduleEntries();
    const entry = entries.find((x) => sameName(x.name, name));
    if (!entry) return null;
    entry.paused = !entry.paused;
    return putSchedule(entries, fmt(entry.paused ? 'entryPaused' : 'entryResumed', entry.name));
  }

  // Remove takes two taps: the first asks, the second (within five seconds) removes.
  async function removeEntry(name) {
    clearTimeout(removeTimer);
    if (removing === null || !sameName(removing, name)) {
      removing = name;
      removeTimer = setTimeout(() => { removing = null; draw(); }, 5000);
      draw();
      const li = [...$('entryList').children].find((e) => sameName(e.dataset.name, name));
      const again = li && li.querySelector('.ebuttons .danger');
      if (again) again.focus();
      speak('polite', t('removeAgain'));
      return;
    }
    removing = null;
    const entries = scheduleEntries().filter((x) => !sameName(x.name, name));
    if (editing && sameName(editing.name, name)) editing = null;
    if (!(await putSchedule(entries, fmt('entryRemoved', name)))) draw();
    const first = $('entryList').querySelector('.ebuttons button');
    (first && !first.hidden ? first : $('scheduleHead')).focus();
  }

  function buildEntryForm() {
    for (let d = 0; d < 7; ++d) {
      const label = el('label', 'day');
      const box = el('input');
      box.type = 'checkbox';
      const text = el('span');
      label.append(box, text);
      $('entryDays').append(label);
      dayBoxes[d] = {box, text};
    }
    $('entryForm').addEventListener('submit', saveEntry);
    $('entryForm').addEventListener('keydown', (e) => {
      if (e.key === 'Escape' && !e.isComposing) { e.preventDefault(); closeEntry(); }
    });
    $('entryCancel').addEventListener('click', closeEntry);
    $('entryPick').addEventListener('change', () => {
      drawCommand();
      if ($('entryPick').value === '') $('entryCommand').focus();
    });
    $('entryAdd').addEventListener('click', () => openEntry(null));
    $('scheduleReload').addEventListener('click', reloadSchedule);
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
    buildEntryForm();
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
