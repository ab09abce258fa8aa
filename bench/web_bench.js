// What the web page of `tildoc build --html` costs: run by hand, never as a
// test.
//
//   node bench/web_bench.js [build/tildoc] [chromium] [--seconds 5] [--runs 11]
//
// The page's size for an empty document and for samples/tour.txt, raw and
// gzipped (the empty one's budgets: 64 KiB, 20 KiB gzipped); in headless Chromium (Debian's chromium), the first complete
// screen's time after the page's start and after its load event (median of
// the runs; and a blank page's load for comparison), and the main thread's busy time a second (DevTools'
// TaskDuration) while the page waits for a key, while auto-scroll is paused
// with Space, and while it scrolls at its fastest. Prints the budgets and
// exits 1 when one is missed.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {launch, openPage, evaluate, until} = require('../tests/web/devtools.js');

const positional = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') &&
                                                              !(all[i - 1] || '').startsWith('--'));
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? Number(process.argv[at + 1]) : fallback;
};
const tildoc = path.resolve(positional[0] || 'build/tildoc');
const chromium = positional[1] || 'chromium';
const seconds = option('--seconds', 5);
const runs = option('--runs', 11);
const root = path.join(__dirname, '..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tildoc-web-bench-'));

const budgets = {pageBytes: 64 * 1024, pageGzipped: 20 * 1024, firstFrameMs: 50, pausedBusyMsPerSecond: 1};

function page(document, name) {
  const out = path.join(work, name);
  execFileSync(tildoc, ['build', document, '--html', '-q', '-o', out], {stdio: 'ignore'});
  const bytes = fs.readFileSync(out);
  return {file: out, bytes: bytes.length, gzipped: zlib.gzipSync(bytes, {level: 9}).length};
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function busyPerSecond(tools, sessionId, ms) {
  const metric = async () => {
    const {metrics} = await tools.send('Performance.getMetrics', {}, sessionId);
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const before = await metric();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const after = await metric();
  return (after - before) * 1000 / (ms / 1000);
}

async function press(tools, sessionId, key, code, keyCode, modifiers = 0, text = undefined) {
  const common = {key, code, windowsVirtualKeyCode: keyCode, modifiers};
  await tools.send('Input.dispatchKeyEvent',
                   {type: text ? 'keyDown' : 'rawKeyDown', ...common, ...(text ? {text} : {})},
                   sessionId);
  await tools.send('Input.dispatchKeyEvent', {type: 'keyUp', ...common}, sessionId);
}

async function main() {
  fs.writeFileSync(path.join(work, 'empty.txt'), '');
  const empty = page(path.join(work, 'empty.txt'), 'empty.html');
  const tour = page(path.join(root, 'samples/tour.txt'), 'tour.html');
  const {chrome, tools} = launch(chromium, path.join(work, 'profile'));
  fs.writeFileSync(path.join(work, 'blank.html'), '<!DOCTYPE html><title>blank</title>');
  const blankLoads = [];
  const sinceStart = [];
  const sinceLoad = [];
  let waiting;
  let paused;
  let scrolling;
  try {
    for (let run = 0; run < runs; run++) {
      // What the browser takes for a page with nothing in it, for comparison.
      const blank = await openPage(tools, `file://${path.join(work, 'blank.html')}`);
      await until(tools, blank.sessionId, "document.readyState === 'complete'", 'the blank page');
      await until(tools, blank.sessionId,
                  "performance.getEntriesByType('navigation')[0].loadEventEnd > 0", 'its load');
      blankLoads.push(await evaluate(tools, blank.sessionId,
                                     "performance.getEntriesByType('navigation')[0].loadEventEnd"));
      await tools.send('Target.closeTarget', {targetId: blank.targetId});
      const {targetId, sessionId} = await openPage(tools, `file://${tour.file}`);
      await until(tools, sessionId, 'Boolean(window.tildoc && window.tildoc.firstFrame() !== null)',
                  'the first frame');
      await until(tools, sessionId, "document.readyState === 'complete'", 'the load event');
      const times = await evaluate(tools, sessionId, `({
        frame: window.tildoc.firstFrame(),
        load: performance.getEntriesByType('navigation')[0].loadEventEnd})`);
      sinceStart.push(times.frame);
      sinceLoad.push(times.frame - times.load);
      if (run === runs - 1) {
        await tools.send('Performance.enable', {}, sessionId);
        await new Promise((resolve) => setTimeout(resolve, 500));
        waiting = await busyPerSecond(tools, sessionId, seconds * 1000);
        await press(tools, sessionId, 's', 'KeyS', 83, 1);  // Alt-S
        for (let i = 0; i < 3; i++) await press(tools, sessionId, 'Insert', 'Insert', 45);
        scrolling = await busyPerSecond(tools, sessionId, seconds * 1000);
        await press(tools, sessionId, ' ', 'Space', 32, 0, ' ');
        await new Promise((resolve) => setTimeout(resolve, 200));
        paused = await busyPerSecond(tools, sessionId, seconds * 1000);
      }
      await tools.send('Target.closeTarget', {targetId});
    }
  } finally {
    const exited = new Promise((resolve) => chrome.on('exit', resolve));
    chrome.kill();
    await exited;
  }
  const frame = median(sinceStart);
  const afterLoad = median(sinceLoad);
  console.log(`page of an empty document: ${empty.bytes} bytes (${empty.gzipped} gzipped); ` +
              `budget ${budgets.pageBytes} (${budgets.pageGzipped} gzipped)`);
  console.log(`page of samples/tour.txt: ${tour.bytes} bytes (${tour.gzipped} gzipped)`);
  console.log(`first complete screen: ${frame.toFixed(1)} ms after the page's start, ` +
              `${afterLoad.toFixed(1)} ms after its load event (median of ${runs}); ` +
              `budget ${budgets.firstFrameMs} ms; a blank page loads in ` +
              `${median(blankLoads).toFixed(1)} ms`);
  console.log(`main thread busy: ${waiting.toFixed(2)} ms/s waiting for a key, ` +
              `${paused.toFixed(2)} ms/s with auto-scroll paused, ` +
              `${scrolling.toFixed(2)} ms/s scrolling at the fastest speed`);
  fs.rmSync(work, {recursive: true, force: true, maxRetries: 10, retryDelay: 100});
  const missed = empty.bytes > budgets.pageBytes || empty.gzipped > budgets.pageGzipped ||
                 frame > budgets.firstFrameMs ||
                 waiting > budgets.pausedBusyMsPerSecond || paused > budgets.pausedBusyMsPerSecond;
  if (missed) console.log('a budget is missed');
  process.exit(missed ? 1 : 0);
}

main().catch((error) => {
  console.error(error.stack || error);
  process.exit(1);
});
