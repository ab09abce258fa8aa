// The page as its readers use it, in headless Chromium over the DevTools
// protocol: the text layer (selecting, copying, the accessibility tree), the
// keys it leaves to the browser, touch and the phone keyboard, fitting any
// window and zoom, and the places the address names.
//
//   node reader.js TILDOC [CHROMIUM]
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {launch, evaluate, until} = require('./devtools.js');

const tildoc = path.resolve(process.argv[2]);
const chromium = process.argv[3] || 'chromium';
const root = path.join(__dirname, '../..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tildoc-reader-'));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function build(document, name, ...options) {
  const page = path.join(work, name);
  execFileSync(tildoc, ['build', document, '--html', '-q', '-o', page, ...options], {stdio: 'ignore'});
  return page;
}

// tildoc run's 25 rows, without trailing blanks.
function runRows(document, keys) {
  const out = execFileSync(tildoc, ['run', document, '--keys', keys],
                           {encoding: 'utf8', cwd: work, stdio: ['ignore', 'pipe', 'ignore']});
  return out.split('\n').slice(0, 25).map((row) => row.trimEnd());
}

const tour = path.join(root, 'samples/tour.txt');
const tourPage = build(tour, 'tour.html');
const titled = path.join(work, 'titled.txt');
fs.writeFileSync(titled, 'No title row command here\n');
const titledPage = build(titled, 'titled.html', '--title', 'Given Title');
const hidden = path.join(work, 'hidden.txt');
fs.writeFileSync(hidden, '~1E~/H{Hidden parts}First ~/Osecret~/N line\n~#5Second ~~ line\n');
const hiddenPage = build(hidden, 'hidden.html');

// Every keydown's fate, kept over reloads: listeners on the window run
// after the page's own on the document.
const keyRecorder = `
  window.addEventListener('keydown', (event) => {
    const name = (event.ctrlKey ? 'Ctrl-' : '') + (event.shiftKey ? 'Shift-' : '') + event.code;
    sessionStorage.setItem('key ' + name, event.defaultPrevented ? 'taken' : 'left');
  });
  window.copied = [];
  window.addEventListener('copy', (event) => {
    window.copied.push(event.clipboardData.getData('text/plain'));
  });`;

async function open(tools, url, metrics = {}, touch = false) {
  const {targetId} = await tools.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await tools.send('Target.attachToTarget', {targetId, flatten: true});
  await tools.send('Page.enable', {}, sessionId);
  await tools.send('Emulation.setFocusEmulationEnabled', {enabled: true}, sessionId);
  await tools.send('Emulation.setDeviceMetricsOverride',
                   {width: 640, height: 500, deviceScaleFactor: 1, mobile: false, ...metrics}, sessionId);
  if (touch) await tools.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 5}, sessionId);
  await tools.send('Page.addScriptToEvaluateOnNewDocument', {source: keyRecorder}, sessionId);
  await tools.send('Page.navigate', {url}, sessionId);
  return {targetId, sessionId};
}

async function ready(tools, sessionId) {
  await until(tools, sessionId, 'Boolean(window.tildoc && window.tildoc.waiting())', 'a complete screen');
}

const keys = {
  F: {key: 'f', code: 'KeyF', windowsVirtualKeyCode: 70, text: 'f'},
  D: {key: 'd', code: 'KeyD', windowsVirtualKeyCode: 68, text: 'd'},
  PgDn: {key: 'PageDown', code: 'PageDown', windowsVirtualKeyCode: 34},
  Enter: {key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r'},
  Esc: {key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27},
  Tab: {key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9},
  'Ctrl-C': {key: 'c', code: 'KeyC', windowsVirtualKeyCode: 67, modifiers: 2, commands: ['copy']},
  'Ctrl-A': {key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65, modifiers: 2, commands: ['selectAll']},
  'Ctrl-V': {key: 'v', code: 'KeyV', windowsVirtualKeyCode: 86, modifiers: 2, commands: ['paste']},
  'Ctrl-R': {key: 'r', code: 'KeyR', windowsVirtualKeyCode: 82, modifiers: 2},
  'Ctrl-P': {key: 'p', code: 'KeyP', windowsVirtualKeyCode: 80, modifiers: 2},
  'Ctrl-L': {key: 'l', code: 'KeyL', windowsVirtualKeyCode: 76, modifiers: 2},
  'Ctrl-Equal': {key: '=', code: 'Equal', windowsVirtualKeyCode: 187, modifiers: 2},
  'Ctrl-Minus': {key: '-', code: 'Minus', windowsVirtualKeyCode: 189, modifiers: 2},
  'Ctrl-Digit0': {key: '0', code: 'Digit0', windowsVirtualKeyCode: 48, modifiers: 2},
  F5: {key: 'F5', code: 'F5', windowsVirtualKeyCode: 116},
  F11: {key: 'F11', code: 'F11', windowsVirtualKeyCode: 122},
  F12: {key: 'F12', code: 'F12', windowsVirtualKeyCode: 123},
};

async function key(tools, sessionId, name) {
  const {text, ...common} = keys[name];
  await tools.send('Input.dispatchKeyEvent',
                   {type: text ? 'keyDown' : 'rawKeyDown', ...common, ...(text ? {text} : {})}, sessionId);
  await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common, commands: undefined}, sessionId);
}

async function typeText(tools, sessionId, text) {
  for (const character of text) {
    const code = `Key${character.toUpperCase()}`;
    const common = {key: character, code, windowsVirtualKeyCode: character.toUpperCase().charCodeAt(0)};
    await tools.send('Input.dispatchKeyEvent', {type: 'keyDown', ...common, text: character}, sessionId);
    await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common}, sessionId);
  }
}

const rowsOfPage = `(() => {
  const cells = window.tildoc.screen();
  const rows = [];
  for (let row = 0; row < 25; row++) {
    let text = '';
    for (let i = row * 80; i < row * 80 + 80; i++) text += cells[2 * i] === 0 ? ' ' : tildocData.cp437[cells[2 * i]];
    rows.push(text.trimEnd());
  }
  return rows;
})()`;

const box = (selector) => `(() => {
  const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height};
})()`;

async function mouse(tools, sessionId, type, x, y, buttons = 0) {
  await tools.send('Input.dispatchMouseEvent',
                   {type, x, y, button: type === 'mouseMoved' && !buttons ? 'none' : 'left', buttons,
                    clickCount: 1}, sessionId);
}

async function click(tools, sessionId, selector) {
  const r = await evaluate(tools, sessionId, box(selector));
  const x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  await mouse(tools, sessionId, 'mousePressed', x, y, 1);
  await mouse(tools, sessionId, 'mouseReleased', x, y);
}

const rowOf = (screen) => Number((/Row=(\d+)/.exec(screen[24]) || [0, -1])[1]);

const cases = [
  ['the text layer holds the screen in register with the canvas', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`);
    await ready(tools, sessionId);
    const want = runRows(tour, '');
    const layer = await evaluate(tools, sessionId, `(() => {
      const frame = document.getElementById('frame').getBoundingClientRect();
      return [...document.querySelectorAll('#text > div')].map((row, i) => {
        const range = document.createRange();
        range.selectNodeContents(row);
        const r = range.getBoundingClientRect();
        return {text: row.textContent, top: r.top - frame.top, left: r.left - frame.left,
                width: r.width, frameWidth: frame.width, frameHeight: frame.height};
      });
    })()`);
    if (layer.length !== 25) problems.push(`${layer.length} rows in the text layer`);
    layer.forEach((row, i) => {
      if (row.text.trimEnd() !== want[i]) problems.push(`text row ${i}: "${row.text.trimEnd()}", tildoc run "${want[i]}"`);
      if (Math.abs(row.top - i * row.frameHeight / 25) > 1) problems.push(`text row ${i} at ${row.top} px`);
      if (row.text.length === 80 && (Math.abs(row.left) > 1 || Math.abs(row.width - row.frameWidth) > 0.02 * row.frameWidth)) {
        problems.push(`text row ${i} spans ${row.left} to ${row.left + row.width} of ${row.frameWidth} px`);
      }
    });
    const body = await evaluate(tools, sessionId, 'document.body.innerText');
    if (!body.includes('Welcome to tildoc')) problems.push('the page\'s text lacks the first page');
  }],

  ['a drag over a row and Ctrl-C copy that row; Ctrl-C without one is the viewer\'s', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`);
    await ready(tools, sessionId);
    const want = runRows(tour, '');
    const r = await evaluate(tools, sessionId, box('#text'));
    const y = r.top + (4 + 0.5) * r.height / 25;
    await mouse(tools, sessionId, 'mousePressed', r.left + 2, y, 1);
    for (let x = 100; x <= 600; x += 100) await mouse(tools, sessionId, 'mouseMoved', r.left + x, y, 1);
    await mouse(tools, sessionId, 'mouseMoved', r.right - 2, y, 1);
    await mouse(tools, sessionId, 'mouseReleased', r.right - 2, y);
    const selected = await evaluate(tools, sessionId, 'window.getSelection().toString()');
    if (selected.trimEnd() !== want[4]) problems.push(`the selection is "${selected}"`);
    await key(tools, sessionId, 'Ctrl-C');
    await sleep(50);
    const copied = await evaluate(tools, sessionId, 'window.copied');
    if (copied.length !== 1 || copied[0] !== want[4]) problems.push(`copied ${JSON.stringify(copied)}, want "${want[4]}"`);
    if (await evaluate(tools, sessionId, "sessionStorage.getItem('key Ctrl-KeyC')") !== 'left') {
      problems.push('Ctrl-C over a selection was taken');
    }
    // A double click selects a word.
    const wordAt = {x: r.left + (want[2].indexOf('Welcome') + 2.5) * r.width / 80, y: r.top + 2.5 * r.height / 25};
    await tools.send('Input.dispatchMouseEvent', {type: 'mousePressed', ...wordAt, button: 'left', buttons: 1, clickCount: 1}, sessionId);
    await tools.send('Input.dispatchMouseEvent', {type: 'mouseReleased', ...wordAt, button: 'left', clickCount: 1}, sessionId);
    await tools.send('Input.dispatchMouseEvent', {type: 'mousePressed', ...wordAt, button: 'left', buttons: 1, clickCount: 2}, sessionId);
    await tools.send('Input.dispatchMouseEvent', {type: 'mouseReleased', ...wordAt, button: 'left', clickCount: 2}, sessionId);
    await key(tools, sessionId, 'Ctrl-C');
    await sleep(50);
    const word = await evaluate(tools, sessionId, 'window.copied');
    if (word.length !== 2 || word[1] !== 'Welcome') problems.push(`a double click copied ${JSON.stringify(word.slice(1))}`);
    // A click drops the selection; Ctrl-C is then the viewer's key.
    await mouse(tools, sessionId, 'mousePressed', r.left + 10, y, 1);
    await mouse(tools, sessionId, 'mouseReleased', r.left + 10, y);
    await key(tools, sessionId, 'Ctrl-C');
    await sleep(50);
    if (await evaluate(tools, sessionId, "sessionStorage.getItem('key Ctrl-KeyC')") !== 'taken') {
      problems.push('Ctrl-C without a selection was not the viewer\'s');
    }
    if ((await evaluate(tools, sessionId, 'window.copied')).length !== 2) problems.push('Ctrl-C without a selection copied');
    // Ctrl-A selects the page's text; Ctrl-C copies it without the rows' trailing blanks.
    await key(tools, sessionId, 'Esc');
    await ready(tools, sessionId).catch(() => {});
    const {sessionId: again} = await open(tools, `file://${tourPage}`);
    await ready(tools, again);
    await key(tools, again, 'Ctrl-A');
    await key(tools, again, 'Ctrl-C');
    await sleep(50);
    const all = await evaluate(tools, again, 'window.copied');
    const rows = runRows(tour, '');
    if (all.length !== 1 || !all[0].includes(`${rows[2]}\n`) || !all[0].includes(rows[24]) || / \n/.test(all[0]) ||
        all[0].includes('Copy the document')) {
      problems.push(`Ctrl-A and Ctrl-C copied ${JSON.stringify(all)}`);
    }
  }],

  ['"copy the document" copies the text a reader sees, by the button and by D', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${hiddenPage}`);
    await ready(tools, sessionId);
    await click(tools, sessionId, '#copy');
    await sleep(50);
    await key(tools, sessionId, 'D');
    await sleep(50);
    const copied = await evaluate(tools, sessionId, 'window.copied');
    const want = 'First  line\nSecond ~ line\n';
    if (copied.length !== 2 || copied.some((text) => text !== want)) {
      problems.push(`copied ${JSON.stringify(copied)}, want ${JSON.stringify(want)}`);
    }
    const screen = await evaluate(tools, sessionId, rowsOfPage);
    if (screen.join('\n') !== runRows(hidden, '').join('\n')) problems.push('D did something to the viewer');
  }],

  ['the accessibility tree holds the title and the first text row, and the screen is announced', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`);
    await ready(tools, sessionId);
    await tools.send('Accessibility.enable', {}, sessionId);
    const {nodes} = await tools.send('Accessibility.getFullAXTree', {}, sessionId);
    const named = nodes.filter((n) => !n.ignored).map((n) => ({role: n.role && n.role.value,
                                                               name: ((n.name && n.name.value) || '').trim()}));
    const title = named.find((n) => n.name === 'A tour of tildoc' && n.role === 'document');
    if (!title) problems.push('no document named after the title row');
    if (!named.some((n) => n.role === 'StaticText' && n.name === 'Welcome to tildoc')) {
      problems.push('the first text row is not in the tree');
    }
    if (named.some((n) => n.role === 'Canvas')) problems.push('the canvas is in the tree');
    const title2 = await evaluate(tools, sessionId, 'document.title');
    if (title2 !== 'A tour of tildoc') problems.push(`the page's title is "${title2}"`);
    await key(tools, sessionId, 'PgDn');
    await ready(tools, sessionId);
    await sleep(500);
    const said = await evaluate(tools, sessionId, "document.getElementById('say').textContent");
    if (!said.startsWith('Line 24, column 1')) problems.push(`after PgDn the page says "${said}"`);
    if (await evaluate(tools, sessionId, "document.getElementById('say').getAttribute('aria-live')") !== 'polite') {
      problems.push('the announcements are not polite');
    }
    await key(tools, sessionId, 'F');
    await ready(tools, sessionId);
    await sleep(500);
    const prompt = await evaluate(tools, sessionId, "document.getElementById('say').textContent");
    if (!prompt.startsWith('Enter string:')) problems.push(`an open prompt is announced as "${prompt}"`);
  }],

  ['the title follows the title row, else --title', async (tools, problems) => {
    for (const [page, want] of [[hiddenPage, 'Hidden parts'], [titledPage, 'Given Title']]) {
      const {targetId, sessionId} = await open(tools, `file://${page}`);
      await ready(tools, sessionId);
      const title = await evaluate(tools, sessionId, 'document.title');
      if (title !== want) problems.push(`the title is "${title}", want "${want}"`);
      await tools.send('Target.closeTarget', {targetId});
    }
  }],

  ['Tab leaves a page in a frame, but not an open prompt', async (tools, problems) => {
    const outer = path.join(work, 'outer.html');
    fs.writeFileSync(outer, `<!DOCTYPE html><button id="before">before</button>
      <iframe id="inner" src="tour.html" width="600" height="460"></iframe><button id="after">after</button>`);
    const {sessionId} = await open(tools, `file://${outer}`, {width: 800, height: 600});
    await until(tools, sessionId, `(() => { const frame = document.getElementById('inner');
      const w = frame && frame.contentWindow;
      return Boolean(w && w.tildoc && w.tildoc.waiting()); })()`, 'the page in the frame');
    // The whole screen is seen in a frame narrower than 640 pixels.
    const seen = await evaluate(tools, sessionId, `(() => {
      const inner = document.getElementById('inner').contentWindow;
      const r = inner.document.getElementById('frame').getBoundingClientRect();
      return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: inner.innerWidth,
              height: inner.innerHeight, scrollX: inner.scrollX};
    })()`);
    if (seen.left < 0 || seen.right > seen.width || seen.top < 0 || seen.bottom > seen.height || seen.scrollX !== 0) {
      problems.push(`in a 600 px frame the screen is at ${JSON.stringify(seen)}`);
    }
    const frame = await evaluate(tools, sessionId, box('#inner'));
    await mouse(tools, sessionId, 'mousePressed', frame.left + 100, frame.top + 100, 1);
    await mouse(tools, sessionId, 'mouseReleased', frame.left + 100, frame.top + 100);
    let left = false;
    for (let i = 0; i < 5 && !left; i++) {
      await key(tools, sessionId, 'Tab');
      left = await evaluate(tools, sessionId, "document.activeElement.id === 'after'");
    }
    if (!left) problems.push('Tab did not leave the page');
    const {targetId, sessionId: page} = await open(tools, `file://${tourPage}`);
    await ready(tools, page);
    await key(tools, page, 'F');
    await ready(tools, page);
    await key(tools, page, 'Tab');
    const active = await evaluate(tools, page, 'document.activeElement.id');
    if (active !== 'text' && active !== 'typing') problems.push(`Tab in a prompt went to "${active}"`);
    await tools.send('Target.closeTarget', {targetId});
  }],

  ['Ctrl-V pastes the clipboard\'s first line into an open prompt', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`);
    await ready(tools, sessionId);
    await tools.send('Browser.grantPermissions', {permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite']});
    await evaluate(tools, sessionId, "navigator.clipboard.writeText('walls\\nsecond line')");
    await key(tools, sessionId, 'F');
    await ready(tools, sessionId);
    await key(tools, sessionId, 'Ctrl-V');
    if (await evaluate(tools, sessionId, "sessionStorage.getItem('key Ctrl-KeyV')") !== 'left') problems.push('Ctrl-V in a prompt was taken');
    await ready(tools, sessionId);
    let screen = await evaluate(tools, sessionId, rowsOfPage);
    const typed = runRows(tour, 'F "walls"')[24];
    if (screen[24] !== typed) problems.push(`after the paste the prompt shows "${screen[24]}", want "${typed}"`);
    // A letter beyond ASCII types its code page 437 byte.
    await tools.send('Input.dispatchKeyEvent', {type: 'keyDown', key: '\u00e9', code: 'Digit2', text: '\u00e9'}, sessionId);
    await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', key: '\u00e9', code: 'Digit2'}, sessionId);
    await ready(tools, sessionId);
    screen = await evaluate(tools, sessionId, rowsOfPage);
    if (screen[24] !== `${typed}\u00e9`) problems.push(`after an \u00e9 the prompt shows "${screen[24]}"`);
    await tools.send('Input.dispatchKeyEvent', {type: 'rawKeyDown', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8}, sessionId);
    await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8}, sessionId);
    await ready(tools, sessionId);
    await key(tools, sessionId, 'Enter');
    await ready(tools, sessionId);
    screen = await evaluate(tools, sessionId, rowsOfPage);
    if (screen.join('\n') !== runRows(tour, 'F "walls" Enter').join('\n')) problems.push(`after Enter: "${screen[24]}"`);
  }],

  ['each prompt is seen open, and closed again', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`);
    await ready(tools, sessionId);
    if (await evaluate(tools, sessionId, 'window.tildoc.promptOpen()')) problems.push('a prompt is open at the start');
    for (const [letter, code] of [['f', 'KeyF'], ['n', 'KeyN'], ['t', 'KeyT']]) {
      const common = {key: letter, code, windowsVirtualKeyCode: letter.toUpperCase().charCodeAt(0)};
      await tools.send('Input.dispatchKeyEvent', {type: 'keyDown', ...common, text: letter}, sessionId);
      await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common}, sessionId);
      await ready(tools, sessionId);
      if (!await evaluate(tools, sessionId, 'window.tildoc.promptOpen()')) problems.push(`${letter.toUpperCase()} opened no prompt`);
      await key(tools, sessionId, 'Esc');
      await ready(tools, sessionId);
      if (await evaluate(tools, sessionId, 'window.tildoc.promptOpen()')) problems.push(`Esc left the ${letter.toUpperCase()} prompt open`);
    }
  }],

  ['the browser keeps its keys', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`);
    await ready(tools, sessionId);
    await key(tools, sessionId, 'PgDn');
    await ready(tools, sessionId);
    if (await evaluate(tools, sessionId, "sessionStorage.getItem('key PageDown')") !== 'taken') problems.push('PgDn was left');
    // The tour has no mark 5: F5 reloads.
    for (const name of ['Ctrl-P', 'Ctrl-L', 'F11', 'F12', 'Ctrl-Equal', 'Ctrl-Minus', 'Ctrl-Digit0', 'Tab', 'Ctrl-V',
                        'Ctrl-R', 'F5']) {
      await key(tools, sessionId, name);
      await sleep(200);
      await ready(tools, sessionId);
      const recorded = `${keys[name].modifiers & 2 ? 'Ctrl-' : ''}${keys[name].code}`;
      const fate = await evaluate(tools, sessionId, `sessionStorage.getItem('key ${recorded}')`);
      if (fate !== 'left') problems.push(`${name}: ${fate}`);
    }
    const {targetId, sessionId: marked} = await open(tools, `file://${hiddenPage}`);
    await ready(tools, marked);
    await key(tools, marked, 'F5');
    await ready(tools, marked);
    if (await evaluate(tools, marked, "sessionStorage.getItem('key F5')") !== 'taken') {
      problems.push('F5 was left in a document with a mark 5');
    }
    await tools.send('Target.closeTarget', {targetId});
  }],

  ['a touch swipe up moves the view down, a fling a page, a tap on the footer presses its key', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`, {width: 390, height: 844, deviceScaleFactor: 3, mobile: true}, true);
    await ready(tools, sessionId);
    const r = await evaluate(tools, sessionId, box('#text'));
    const x = r.left + r.width / 2;
    const row = r.height / 25;
    const touchAt = (type, y) => tools.send('Input.dispatchTouchEvent',
                                           {type, touchPoints: type === 'touchEnd' ? [] : [{x, y}]}, sessionId);
    await touchAt('touchStart', r.top + 20 * row);
    for (let i = 1; i <= 10; i++) {
      await touchAt('touchMove', r.top + (20 - i * 0.5) * row);
      await sleep(40);
    }
    await touchAt('touchEnd');
    await sleep(100);
    await ready(tools, sessionId);
    let screen = await evaluate(tools, sessionId, rowsOfPage);
    if (rowOf(screen) !== 6) problems.push(`a slow swipe of five rows up: the footer says "${screen[24]}"`);
    await touchAt('touchStart', r.top + 20 * row);
    await touchAt('touchMove', r.top + 14 * row);
    await touchAt('touchMove', r.top + 6 * row);
    await touchAt('touchEnd');
    await sleep(100);
    await ready(tools, sessionId);
    screen = await evaluate(tools, sessionId, rowsOfPage);
    if (rowOf(screen) <= 6 + 14) problems.push(`a fling up: the footer says "${screen[24]}"`);
    // Sideways: a swipe to the left shows 20 columns further right.
    const across = (type, dx) => tools.send('Input.dispatchTouchEvent',
                                            {type, touchPoints: type === 'touchEnd' ? [] : [{x: x + dx, y: r.top + 12 * row}]}, sessionId);
    await across('touchStart', 60);
    for (let dx = 40; dx >= -60; dx -= 20) await across('touchMove', dx);
    await across('touchEnd');
    await sleep(100);
    await ready(tools, sessionId);
    screen = await evaluate(tools, sessionId, rowsOfPage);
    if (!/Col=021/.test(screen[24])) problems.push(`a swipe to the left: the footer says "${screen[24]}"`);
    // The footer's "Home" and the viewer goes home.
    const column = screen[24].indexOf('Home');
    await tools.send('Input.synthesizeTapGesture', {x: r.left + (column + 1.5) * r.width / 80,
                                                    y: r.top + 24.5 * row, gestureSourceType: 'touch'}, sessionId);
    await sleep(100);
    await ready(tools, sessionId);
    screen = await evaluate(tools, sessionId, rowsOfPage);
    if (rowOf(screen) !== 1) problems.push(`a tap on Home in the footer: the footer says "${screen[24]}"`);
  }],

  ['the key bar\'s F opens the phone keyboard, whose text goes into the find prompt', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`, {width: 390, height: 844, deviceScaleFactor: 3, mobile: true}, true);
    await ready(tools, sessionId);
    const bar = await evaluate(tools, sessionId, "[...document.querySelectorAll('#bar button')].map((b) => b.getAttribute('aria-label'))");
    const wantBar = ['Esc', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F', 'C', 'N', 'T',
                     'Up', 'Down', 'Left', 'Right', 'PgUp', 'PgDn', 'Home', 'End'];
    if (bar.join() !== wantBar.join()) problems.push(`the key bar holds ${bar.join(' ')}`);
    const f = await evaluate(tools, sessionId, `(() => {
      const r = [...document.querySelectorAll('#bar button')].find((b) => b.textContent === 'F').getBoundingClientRect();
      return {x: r.left + r.width / 2, y: r.top + r.height / 2, bottom: r.bottom};
    })()`);
    if (f.bottom > 844) problems.push('the key bar is below the window');
    await tools.send('Input.synthesizeTapGesture', {x: f.x, y: f.y, gestureSourceType: 'touch'}, sessionId);
    await ready(tools, sessionId);
    if (await evaluate(tools, sessionId, 'document.activeElement.id') !== 'typing') problems.push('the phone keyboard\'s input has no focus');
    if (!await evaluate(tools, sessionId, 'window.tildoc.promptOpen()')) problems.push('no prompt open');
    await tools.send('Input.insertText', {text: 'walls'}, sessionId);
    await ready(tools, sessionId);
    let screen = await evaluate(tools, sessionId, rowsOfPage);
    const typed = runRows(tour, 'F "walls"')[24];
    if (screen[24] !== typed) problems.push(`the find prompt shows "${screen[24]}", want "${typed}"`);
    await tools.send('Input.dispatchKeyEvent', {type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r'}, sessionId);
    await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13}, sessionId);
    await ready(tools, sessionId);
    screen = await evaluate(tools, sessionId, rowsOfPage);
    const want = runRows(tour, 'F "walls" Enter');
    if (screen.join('\n') !== want.join('\n')) problems.push(`after the search: "${screen[24]}", want "${want[24]}"`);
    if (await evaluate(tools, sessionId, 'document.activeElement.id') === 'typing') problems.push('the phone keyboard stays after the prompt');
  }],

  ['the whole screen is seen on a phone, larger at 200% zoom, and centred', async (tools, problems) => {
    const sizes = {};
    for (const [name, metrics] of [
      ['phone', {width: 390, height: 844, deviceScaleFactor: 3, mobile: true}],
      ['100%', {width: 1920, height: 1080, deviceScaleFactor: 1}],
      // Browser zoom: half the CSS pixels, twice the device pixels to one.
      ['200%', {width: 960, height: 540, deviceScaleFactor: 2}],
      ['small', {width: 300, height: 250, deviceScaleFactor: 1}],
      ['1280x800', {width: 1280, height: 800, deviceScaleFactor: 1}],
      ['1280x800 at 150%', {width: 853, height: 533, deviceScaleFactor: 1.5}],
    ]) {
      const {targetId, sessionId} = await open(tools, `file://${tourPage}`, metrics, name === 'phone');
      await ready(tools, sessionId);
      const r = await evaluate(tools, sessionId, box('#frame'));
      const scroll = await evaluate(tools, sessionId, '[window.scrollX, document.documentElement.scrollWidth]');
      if (r.left < 0 || r.top < 0 || r.right > metrics.width + 0.5 || r.bottom > metrics.height + 0.5 || scroll[0] !== 0) {
        problems.push(`${name}: the screen is at ${JSON.stringify(r)}`);
      }
      if (Math.abs(r.width / r.height - 640 / 400) > 0.01) problems.push(`${name}: the screen is ${r.width}x${r.height}`);
      if (Math.abs(r.left - (metrics.width - r.right)) > 1) problems.push(`${name}: not centred (${r.left}, ${r.right})`);
      sizes[name] = r.width * metrics.deviceScaleFactor;
      const devicePixels = sizes[name] / 640;
      if (!['phone', 'small', '1280x800 at 150%'].includes(name) &&
          Math.abs(devicePixels - Math.round(devicePixels)) > 0.001) {
        problems.push(`${name}: ${devicePixels} device pixels to a PC pixel`);
      }
      await tools.send('Target.closeTarget', {targetId});
    }
    if (!(sizes['200%'] > sizes['100%'])) problems.push(`200% zoom: ${sizes['200%']} device pixels wide, 100%: ${sizes['100%']}`);
    if (sizes.phone / 3 < 380) problems.push(`on the phone the screen is ${sizes.phone / 3} px wide`);
    if (!(sizes['1280x800 at 150%'] > sizes['1280x800'])) {
      problems.push(`150% zoom in 1280x800: ${sizes['1280x800 at 150%']} device pixels wide, 100%: ${sizes['1280x800']}`);
    }
  }],

  ['#line=40 opens at line 40, #mark=2 jumps as F2, and the address follows the reader', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}#line=40`);
    await ready(tools, sessionId);
    const entries = await evaluate(tools, sessionId, 'history.length');
    let screen = await evaluate(tools, sessionId, rowsOfPage);
    if (!screen[24].includes('Row=0040')) problems.push(`#line=40: the footer says "${screen[24]}"`);
    const want = runRows(tour, 'N Home "40" Enter');
    if (screen.slice(0, 24).join('\n') !== want.slice(0, 24).join('\n')) problems.push('#line=40 is not what go-to 40 shows');
    await key(tools, sessionId, 'PgDn');
    await ready(tools, sessionId);
    await key(tools, sessionId, 'PgDn');
    await ready(tools, sessionId);
    await sleep(500);
    const address = await evaluate(tools, sessionId, '[location.hash, history.length]');
    screen = await evaluate(tools, sessionId, rowsOfPage);
    if (address[0] !== `#line=${rowOf(screen)}`) problems.push(`the address is ${address[0]} at ${screen[24]}`);
    if (address[1] !== entries) problems.push(`${address[1] - entries} history entries more`);
    const {targetId, sessionId: marked} = await open(tools, `file://${tourPage}#mark=2`);
    await ready(tools, marked);
    screen = await evaluate(tools, marked, rowsOfPage);
    if (screen.join('\n') !== runRows(tour, 'F2').join('\n')) problems.push(`#mark=2: the footer says "${screen[24]}"`);
    await tools.send('Target.closeTarget', {targetId});
  }],

  ['without JavaScript the page shows the document\'s text', async (tools, problems) => {
    const {targetId} = await tools.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await tools.send('Target.attachToTarget', {targetId, flatten: true});
    await tools.send('Page.enable', {}, sessionId);
    await tools.send('Emulation.setScriptExecutionDisabled', {value: true}, sessionId);
    await tools.send('Page.navigate', {url: `file://${hiddenPage}`}, sessionId);
    await sleep(500);
    const {root: documentNode} = await tools.send('DOM.getDocument', {depth: -1, pierce: true}, sessionId);
    const {outerHTML} = await tools.send('DOM.getOuterHTML', {nodeId: documentNode.nodeId}, sessionId);
    await tools.send('Accessibility.enable', {}, sessionId);
    const {nodes} = await tools.send('Accessibility.getFullAXTree', {}, sessionId);
    const texts = nodes.filter((n) => !n.ignored && n.role && n.role.value === 'StaticText').map((n) => n.name.value);
    if (!texts.some((text) => text.includes('First  line')) || !texts.some((text) => text.includes('Second ~ line'))) {
      problems.push(`the page without scripts reads ${JSON.stringify(texts)}`);
    }
    if (texts.some((text) => text.includes('secret'))) problems.push('the hidden text shows');
    if (!outerHTML.includes('<noscript')) problems.push('no noscript');
  }],

  ['the fullscreen button fills the screen', async (tools, problems) => {
    const {sessionId} = await open(tools, `file://${tourPage}`, {width: 1280, height: 1024});
    await ready(tools, sessionId);
    const before = await evaluate(tools, sessionId, box('#frame'));
    await click(tools, sessionId, '#full');
    await until(tools, sessionId, 'Boolean(document.fullscreenElement)', 'full screen');
    await sleep(200);
    const after = await evaluate(tools, sessionId, box('#frame'));
    if (!(after.width > before.width)) problems.push(`in full screen the screen is ${after.width} px wide, before ${before.width}`);
  }],
];

async function main() {
  const {chrome, tools} = launch(chromium, path.join(work, 'profile'));
  let passed = 0;
  let failed = 0;
  try {
    for (const [name, test] of cases) {
      const problems = [];
      const targets = new Set((await tools.send('Target.getTargets')).targetInfos.map((t) => t.targetId));
      try {
        await test(tools, problems);
      } catch (error) {
        problems.push(String(error.stack || error));
      }
      for (const target of (await tools.send('Target.getTargets')).targetInfos) {
        if (!targets.has(target.targetId) && target.type === 'page') {
          await tools.send('Target.closeTarget', {targetId: target.targetId}).catch(() => {});
        }
      }
      if (problems.length === 0) {
        passed++;
        console.log(`ok: ${name}`);
      } else {
        failed++;
        console.log(`FAILED: ${name}\n  ${problems.join('\n  ')}`);
      }
    }
  } finally {
    const exited = new Promise((resolve) => chrome.on('exit', resolve));
    chrome.kill();
    await exited;
  }
  console.log(`${passed} passed, ${failed} failed`);
  if (!process.env.TILDOC_KEEP) fs.rmSync(work, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
  process.exit(failed > 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
