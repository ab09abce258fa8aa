// The page in a real browser: Debian's Chromium, headless, driven over the
// DevTools protocol on a pipe. Each case builds a document's page, opens it
// from file://, types the keys as key events and compares the screen, the
// attributes and the cursor with `tildoc run`; the first page's screenshot
// must match `tildoc render` pixel for pixel.
//
//   node browser.js TILDOC [CHROMIUM]
//
// TILDOC_SCREENSHOT=FILE.png also saves the whole page of the first case.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {launch, openPage, evaluate, until} = require('./devtools.js');

const tildoc = path.resolve(process.argv[2]);
const chromium = process.argv[3] || 'chromium';
const root = path.join(__dirname, '../..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tildoc-browser-'));

// Key script names as the browser reports the keys.
const browserKeys = {
  PgDn: {key: 'PageDown', code: 'PageDown', keyCode: 34},
  PgUp: {key: 'PageUp', code: 'PageUp', keyCode: 33},
  End: {key: 'End', code: 'End', keyCode: 35},
  Home: {key: 'Home', code: 'Home', keyCode: 36},
  Down: {key: 'ArrowDown', code: 'ArrowDown', keyCode: 40},
  Up: {key: 'ArrowUp', code: 'ArrowUp', keyCode: 38},
  Enter: {key: 'Enter', code: 'Enter', keyCode: 13, text: '\r'},
  Esc: {key: 'Escape', code: 'Escape', keyCode: 27},
  F1: {key: 'F1', code: 'F1', keyCode: 112},
  F2: {key: 'F2', code: 'F2', keyCode: 113},
  F3: {key: 'F3', code: 'F3', keyCode: 114},
  'Alt-S': {key: 's', code: 'KeyS', keyCode: 83, modifiers: 1},
  Space: {key: ' ', code: 'Space', keyCode: 32, text: ' '},
  Kp7: {key: '7', code: 'Numpad7', keyCode: 103, text: '7'},
  Kp3: {key: '3', code: 'Numpad3', keyCode: 99, text: '3'},
};

function characterKey(character) {
  const upper = character.toUpperCase();
  const code = /[a-z]/i.test(character) ? `Key${upper}` : character === ' ' ? 'Space' : null;
  return {key: character, code, keyCode: upper.charCodeAt(0), text: character};
}

// The key script as separate key events ("text" types each character).
function keyEvents(script) {
  const events = [];
  for (const token of script.match(/"[^"]*"|\S+/g) || []) {
    if (token.startsWith('"')) {
      for (const character of token.slice(1, -1)) events.push(characterKey(character));
    } else if (browserKeys[token]) {
      events.push(browserKeys[token]);
    } else if (token.length === 1) {
      events.push(characterKey(token));
    } else {
      throw new Error(`no browser key for ${token}`);
    }
  }
  return events;
}

const cases = [
  {name: 'first page', document: 'samples/tour.txt', keys: ''},
  {name: 'PgDn', document: 'samples/tour.txt', keys: 'PgDn'},
  {name: 'End', document: 'samples/tour.txt', keys: 'End'},
  {name: 'a find', document: 'samples/tour.txt', keys: 'F "walls" Enter'},
  {name: 'an anchor jump', document: 'samples/tour.txt', keys: 'F1'},
  {name: 'the keypad', document: 'samples/tour.txt', keys: 'Kp3 Kp3 Kp7'},
  {name: 'a colour document', document: 'colours.txt', keys: ''},
  {name: 'a locked menu', document: 'samples/slides.txt', keys: 'PgDn'},
  {name: 'a slide that waits for a key', document: 'samples/slides.txt', keys: 'F3'},
  // Each key is typed once the screen is complete, as a reader types it.
  {name: 'the next slide', document: 'samples/slides.txt', keys: 'F3 x', runKeys: 'F3 wait:5 x'},
  {name: 'Esc', document: 'samples/tour.txt', keys: 'PgDn Esc', ends: true},
  {name: 'Enter after the end starts again', document: 'samples/tour.txt', keys: 'PgDn Esc Enter',
   runKeys: '', restarts: true},
  // On the real clock: however far it got, the view stands where as many Downs put it.
  {name: 'auto-scroll', document: 'samples/tour.txt', keys: 'Alt-S', autoscroll: true},
  {name: 'a write', document: 'samples/tour.txt', keys: 'T "tour.txt" Enter', writes: 'tour.txt'},
  // tildoc run has no printer: only what goes to the print dialogue is compared.
  {name: 'a print', document: 'samples/tour.txt', keys: 'T "LPT1" Enter', prints: 'Welcome to tildoc'},
  {name: 'a DOS command', document: 'command.txt', keys: '', note: 'cannot run DOS commands: dir /w'},
  // It never waits for a key: Esc must still get in while it redraws.
  {name: 'Esc in a page that redraws for ever', document: 'loop.txt', keys: 'Esc', loops: true,
   runKeys: 'wait:3 Esc', ends: true},
];

fs.writeFileSync(path.join(work, 'loop.txt'), '~/Tloop\n');
fs.writeFileSync(path.join(work, 'command.txt'), 'Before\n~/X{dir /w}\nAfter\n');
fs.writeFileSync(path.join(work, 'colours.txt'),
                 '~1EYellow on blue ~4Fwhite on red ~8Eblinking ~07grey\n~70black on grey\n');

// tildoc run's screen: 25 rows of text, then with --attrs 25 rows of
// attributes in hexadecimal, then the cursor.
function expected(document, keys, directory) {
  const out = execFileSync(tildoc, ['run', document, '--keys', keys, '--attrs', '--cursor'],
                           {encoding: 'utf8', cwd: directory, stdio: ['ignore', 'pipe', 'ignore']});
  const lines = out.split('\n');
  const cursor = /cursor (\d+) (\d+)/.exec(out);
  return {
    rows: lines.slice(0, 25).map((row) => row.trimEnd()),
    attributes: lines.slice(26, 51),
    cursor: {row: Number(cursor[1]), column: Number(cursor[2])},
  };
}

async function pageScreen(tools, session) {
  return evaluate(tools, session, `(() => {
    const cells = window.tildoc.screen();
    const rows = [];
    const attributes = [];
    for (let row = 0; row < 25; row++) {
      let text = '';
      let hex = '';
      for (let column = 0; column < 80; column++) {
        const at = 2 * (row * 80 + column);
        text += cells[at] === 0 ? ' ' : tildocData.cp437[cells[at]];
        hex += cells[at + 1].toString(16).toUpperCase().padStart(2, '0');
      }
      rows.push(text.trimEnd());
      attributes.push(hex);
    }
    return {rows, attributes, cursor: window.tildoc.cursor(), ended: window.tildoc.ended(),
            exitCode: window.tildoc.exitCode()};
  })()`);
}

// A PNG's pixels as RGB, for 8-bit truecolour (with or without alpha) and
// indexed images without interlacing.
function decodePng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  let type = 0;
  let palette = null;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 && body[9] !== 3) throw new Error('unsupported PNG depth');
      type = body[9];
      if (type === 3 && body[8] !== 8) throw new Error(`unsupported palette depth ${body[8]}`);
    } else if (kind === 'PLTE') {
      palette = body;
    } else if (kind === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const channels = {2: 3, 6: 4, 3: 1}[type];
  const stride = width * channels;
  const pixels = Buffer.alloc(width * height * 3);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? line[x - channels] : 0;
      const up = previous[x];
      const corner = x >= channels ? previous[x - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - corner);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      line[x] = (line[x] + add) & 0xFF;
    }
    for (let x = 0; x < width; x++) {
      const out = (y * width + x) * 3;
      if (type === 3) {
        palette.copy(pixels, out, line[x] * 3, line[x] * 3 + 3);
      } else {
        line.copy(pixels, out, x * channels, x * channels + 3);
      }
    }
    previous = line;
  }
  return {width, height, pixels};
}

async function main() {
  const {chrome, tools} = launch(chromium, path.join(work, 'profile'));
  let passed = 0;
  let failed = 0;
  const report = (test, problems) => {
    if (problems.length === 0) {
      passed++;
      console.log(`ok: ${test.name}`);
    } else {
      failed++;
      console.log(`FAILED: ${test.name}\n  ${problems.join('\n  ')}`);
    }
  };
  const pages = new Map();
  try {
    for (const test of cases) {
      const document = path.isAbsolute(test.document) || fs.existsSync(path.join(work, test.document))
                           ? path.join(work, test.document)
                           : path.join(root, test.document);
      if (!pages.has(document)) {
        const page = path.join(work, `${path.basename(document)}.html`);
        execFileSync(tildoc, ['build', document, '--html', '-q', '-o', page], {stdio: 'ignore'});
        pages.set(document, page);
      }
      const downloads = fs.mkdtempSync(path.join(work, 'downloads-'));
      const written = fs.mkdtempSync(path.join(work, 'written-'));
      const {targetId, sessionId} = await openPage(tools, `file://${pages.get(document)}`);
      await tools.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
      if (test.loops) {
        await until(tools, sessionId, 'Boolean(window.tildoc && window.tildoc.firstFrame() === null)',
                    'the page started');
        await new Promise((resolve) => setTimeout(resolve, 300));
      } else {
        await until(tools, sessionId, 'Boolean(window.tildoc && window.tildoc.waiting())',
                    'the first page');
      }
      for (const event of keyEvents(test.keys)) {
        const common = {key: event.key, code: event.code || '', windowsVirtualKeyCode: event.keyCode,
                        modifiers: event.modifiers || 0};
        if (event.code && event.code.startsWith('Numpad')) common.location = 3;
        await tools.send('Input.dispatchKeyEvent',
                         {type: event.text ? 'keyDown' : 'rawKeyDown', ...common,
                          ...(event.text ? {text: event.text} : {})}, sessionId);
        await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common}, sessionId);
        if (test.autoscroll) continue;
        await until(tools, sessionId, 'window.tildoc.waiting() || window.tildoc.ended()',
                    `the key ${event.key} taken`);
      }
      const problems = [];
      let autoscrolled = null;
      if (test.autoscroll) {
        const first = (await pageScreen(tools, sessionId)).rows[1];
        await until(tools, sessionId,
                    `(() => { const s = window.tildoc.screen(); let t = '';
                      for (let i = 80; i < 160; i++) t += tildocData.cp437[s[2 * i]];
                      return t.trimEnd() !== ${JSON.stringify(first)}; })()`,
                    'a step of auto-scroll');
        await tools.send('Input.dispatchKeyEvent', {type: 'keyDown', ...browserKeys.Space,
                         windowsVirtualKeyCode: 32}, sessionId);
        await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', key: ' ', code: 'Space',
                         windowsVirtualKeyCode: 32}, sessionId);
        await new Promise((resolve) => setTimeout(resolve, 100));
        const paused = await pageScreen(tools, sessionId);
        // The real clock took some ticks: the page must stand where tildoc run
        // stands after Alt-S, as many ticks and Space.
        for (let ticks = 1; ticks <= 400 && autoscrolled === null; ticks++) {
          const run = expected(document, `Alt-S wait:${ticks} Space`, written);
          if (run.rows.every((row, i) => row === paused.rows[i])) autoscrolled = run;
        }
        if (autoscrolled === null) problems.push('the page stands where no auto-scroll of tildoc run does');
        autoscrolled = autoscrolled ?? expected(document, '', written);
      }
      if (test.restarts) {
        await until(tools, sessionId, 'window.tildoc.waiting()', 'the first page again');
      }
      if (test.prints) {
        const printed = await evaluate(tools, sessionId, `(() => {
          const frame = document.querySelector('iframe');
          return frame ? frame.contentDocument.body.textContent : null;
        })()`);
        if (printed === null) problems.push('no print frame');
        else if (!printed.includes(test.prints)) problems.push(`printed "${printed.slice(0, 80)}"`);
        else if (printed.includes('\r')) problems.push('CR in the printed text');
        await tools.send('Target.closeTarget', {targetId});
        report(test, problems);
        continue;
      }
      const screen = await pageScreen(tools, sessionId);
      const want = autoscrolled ?? expected(document, test.runKeys ?? test.keys, written);
      for (let row = 0; row < 25; row++) {
        if (screen.rows[row] !== want.rows[row]) {
          problems.push(`row ${row}: page "${screen.rows[row]}", tildoc run "${want.rows[row]}"`);
        }
        if (screen.attributes[row] !== want.attributes[row]) problems.push(`attributes of row ${row}`);
      }
      if (screen.cursor.row !== want.cursor.row || screen.cursor.column !== want.cursor.column) {
        problems.push(`cursor: page ${JSON.stringify(screen.cursor)}, tildoc run ${JSON.stringify(want.cursor)}`);
      }
      if (Boolean(test.ends) !== screen.ended) problems.push(`ended: ${screen.ended}`);
      if (test.ends && screen.exitCode !== 0) problems.push(`exit code ${screen.exitCode}`);
      if (test.writes) {
        // The download holds the bytes tildoc run writes into the file.
        const file = path.join(downloads, test.writes);
        for (let i = 0; i < 300 && !fs.existsSync(file); i++) {
          await new Promise((resolve) => setTimeout(resolve, 10));
        }
        if (!fs.existsSync(file)) {
          problems.push(`no download of ${test.writes}`);
        } else if (!fs.readFileSync(file).equals(fs.readFileSync(path.join(written, test.writes)))) {
          problems.push(`the download of ${test.writes} differs from the file tildoc run writes`);
        }
      }
      if (test.note) {
        const note = await evaluate(tools, sessionId, "document.getElementById('status').textContent");
        if (!note.includes(test.note)) problems.push(`the line below the screen says "${note}"`);
      }
      if (test.ends) {
        const line = await evaluate(tools, sessionId, "document.getElementById('status').textContent");
        if (!/has ended.*start it again/.test(line)) problems.push(`after Esc the line says "${line}"`);
      }
      if (test.name === 'first page') {
        // The canvas's pixels, against the project's own picture of the screen.
        await evaluate(tools, sessionId,
                       'new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)))');
        const box = await evaluate(tools, sessionId, `(() => {
          const r = document.getElementById('screen').getBoundingClientRect();
          return {x: r.left, y: r.top, width: r.width, height: r.height};
        })()`);
        const shot = await tools.send('Page.captureScreenshot',
                                      {format: 'png', clip: {...box, scale: 1}}, sessionId);
        const picture = Buffer.from(shot.data, 'base64');
        fs.writeFileSync(path.join(work, 'first-page.png'), picture);
        if (process.env.TILDOC_SCREENSHOT) {
          // The whole page, for the README.
          const whole = await tools.send('Page.captureScreenshot', {format: 'png'}, sessionId);
          fs.writeFileSync(process.env.TILDOC_SCREENSHOT, Buffer.from(whole.data, 'base64'));
        }
        const rendered = path.join(work, 'rendered.png');
        execFileSync(tildoc, ['render', document, '--cursor', '-o', rendered]);
        const got = decodePng(picture);
        const reference = decodePng(fs.readFileSync(rendered));
        if (got.width !== 640 || got.height !== 400) {
          problems.push(`screenshot of ${got.width}x${got.height}`);
        } else {
          let wrong = 0;
          let first = null;
          for (let i = 0; i < 640 * 400; i++) {
            if (got.pixels.compare(reference.pixels, i * 3, i * 3 + 3, i * 3, i * 3 + 3) !== 0) {
              if (first === null) {
                first = i;
                problems.push(`pixel ${i % 640},${Math.floor(i / 640)}: page ` +
                              `${[...got.pixels.subarray(i * 3, i * 3 + 3)]}, tildoc render ` +
                              `${[...reference.pixels.subarray(i * 3, i * 3 + 3)]}`);
              }
              wrong++;
            }
          }
          if (wrong > 0) {
            problems.push(`${wrong} pixels differ from tildoc render, the first at ` +
                          `${first % 640},${Math.floor(first / 640)}`);
          }
        }
      }
      await tools.send('Target.closeTarget', {targetId});
      report(test, problems);
    }
  } finally {
    const exited = new Promise((resolve) => chrome.on('exit', resolve));
    chrome.kill();
    await exited;
  }
  console.log(`${passed} passed, ${failed} failed`);
  // The browser's helpers may still be leaving the profile.
  if (!process.env.TILDOC_KEEP) fs.rmSync(work, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
  process.exit(failed > 0 ? 1 : 0);
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
