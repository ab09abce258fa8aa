// Chromium headless, driven over the DevTools protocol on a pipe (no
// WebSocket, nothing downloaded): for the page's browser test and benchmark.
'use strict';
const {spawn} = require('child_process');

// The DevTools protocol over the pipe: messages end with a NUL byte.
class DevTools {
  constructor(child) {
    this.child = child;
    this.next = 1;
    this.waiting = new Map();
    let buffer = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0;) {
        const message = JSON.parse(buffer.subarray(0, end).toString('utf8'));
        buffer = buffer.subarray(end + 1);
        const waiter = this.waiting.get(message.id);
        if (!waiter) continue;
        this.waiting.delete(message.id);
        if (message.error) waiter.reject(new Error(JSON.stringify(message.error)));
        else waiter.resolve(message.result);
      }
    });
  }
  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    // A page whose thread never comes back fails the call instead of hanging.
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting.delete(id);
        reject(new Error(`${method}: no answer in 20 s`));
      }, 20000);
      this.waiting.set(id, {
        resolve: (value) => {
          clearTimeout(timer);
          resolve(value);
        },
        reject: (error) => {
          clearTimeout(timer);
          reject(error);
        },
      });
    });
  }
}

async function evaluate(tools, session, expression) {
  const answer = await tools.send('Runtime.evaluate',
                                  {expression, awaitPromise: true, returnByValue: true}, session);
  if (answer.exceptionDetails) throw new Error(JSON.stringify(answer.exceptionDetails));
  return answer.result.value;
}

async function until(tools, session, expression, what) {
  for (let i = 0; i < 500; i++) {
    if (await evaluate(tools, session, expression)) return;
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  throw new Error(`the page did not get to: ${what}`);
}

function launch(chromium, profile) {
  const chrome = spawn(chromium, [
    '--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
    '--remote-debugging-pipe', '--allow-file-access-from-files',
    `--user-data-dir=${profile}`, '--no-first-run', '--force-device-scale-factor=1',
    'about:blank',
  ], {stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe']});
  return {chrome, tools: new DevTools(chrome)};
}

// A page of its own, its screen 640x400 at scale 1 with the controls below it.
async function openPage(tools, url) {
  const {targetId} = await tools.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await tools.send('Target.attachToTarget', {targetId, flatten: true});
  await tools.send('Page.enable', {}, sessionId);
  await tools.send('Emulation.setDeviceMetricsOverride',
                   {width: 640, height: 500, deviceScaleFactor: 1, mobile: false}, sessionId);
  await tools.send('Page.navigate', {url}, sessionId);
  return {targetId, sessionId};
}

module.exports = {DevTools, launch, openPage, evaluate, until};
