// The page: the PC's screen on a canvas, the keyboard, the real clock and
// the DOS services a browser can give. Runs with machine.js and tildocData.
(() => {
  'use strict';
  const data = tildocData;
  const decode = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const moduleBytes = decode(data.module);
  const segment = decode(data.segment);
  const environment = decode(data.environment);
  const glyphs = decode(data.glyphs);
  const palette = data.palette;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const status = document.getElementById('status');
  const cellImage = context.createImageData(8, 16);

  // The clock: ticks since local midnight at the PC's 1193182 / 65536 a second.
  const tickMs = 65536 * 1000 / 1193182;
  const sinceMidnight = () => {
    const now = new Date();
    return now - new Date(now.getFullYear(), now.getMonth(), now.getDate());
  };

  let compiled = null;
  let machine = null;
  let painted = new Int16Array(4000).fill(-1);
  let paintedCursor = null;
  let paintPending = false;
  let blinkOn = true;
  let blinkTimer = null;
  let wake = null;  // ends the current wait: a key came, or time is up
  let waitingForKey = false;
  let firstFrame = null;  // when the first complete screen was drawn
  let generation = 0;  // of the current run: a run started again drops the old one's waits
  let lastPoll = null;
  let lastYield = 0;
  let files = new Map();
  let nextHandle = 5;

  // Whole device pixels a PC pixel, at least one, leaving room for the line below.
  function fitScale() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(window.innerWidth * ratio / 640, (window.innerHeight - 40) * ratio / 400);
    const scale = Math.max(1, Math.floor(room));
    canvas.style.width = `${640 * scale / ratio}px`;
    canvas.style.height = `${400 * scale / ratio}px`;
  }

  function drawCell(index, character, attribute, cursorHere) {
    let foreground = attribute & 0x0F;
    const background = (attribute >> 4) & 0x07;
    if ((attribute & 0x80) && !blinkOn) foreground = background;
    const fg = palette[foreground];
    const bg = palette[background];
    const pixels = cellImage.data;
    for (let y = 0; y < 16; y++) {
      const inCursor = cursorHere && y >= data.cursorLines[0] && y <= data.cursorLines[1];
      const bits = inCursor ? 0xFF : glyphs[character * 16 + y];
      const on = inCursor ? palette[attribute & 0x0F] : fg;
      for (let x = 0; x < 8; x++) {
        const colour = bits & (0x80 >> x) ? on : bg;
        const at = (y * 8 + x) * 4;
        pixels[at] = colour[0];
        pixels[at + 1] = colour[1];
        pixels[at + 2] = colour[2];
        pixels[at + 3] = 255;
      }
    }
    context.putImageData(cellImage, (index % 80) * 8, Math.floor(index / 80) * 16);
  }

  // Only the cells that changed since the last frame are drawn again.
  function paint() {
    paintPending = false;
    if (!machine || !machine.exports) return;
    const frame = machine.frameView();
    const cursor = machine.cursor();
    const cursorIndex = cursor.row < 25 && cursor.column < 80 ? cursor.row * 80 + cursor.column : -1;
    let blinking = false;
    for (let i = 0; i < 2000; i++) {
      const character = frame[2 * i];
      const attribute = frame[2 * i + 1];
      const word = character | attribute << 8;
      if (attribute & 0x80) blinking = true;
      const cursorMoved = (i === cursorIndex) !== (i === paintedCursor);
      if (painted[i] === word && !cursorMoved) continue;
      painted[i] = word;
      drawCell(i, character, attribute, i === cursorIndex);
    }
    paintedCursor = cursorIndex;
    if (firstFrame === null && waitingForKey) firstFrame = performance.now();
    // Text blinks every 16 frames of the VGA's 70 a second; the timer runs
    // only while a blinking cell is on the screen.
    if (blinking && blinkTimer === null) {
      blinkTimer = setInterval(() => {
        blinkOn = !blinkOn;
        const cells = machine.frameView();
        for (let i = 0; i < 2000; i++) {
          if (cells[2 * i + 1] & 0x80) painted[i] = -1;
        }
        schedulePaint();
      }, 16 * 1000 / 70);
    } else if (!blinking && blinkTimer !== null) {
      clearInterval(blinkTimer);
      blinkTimer = null;
      blinkOn = true;
    }
  }

  function schedulePaint() {
    // The first screen is drawn at once, not a frame later.
    if (firstFrame === null && waitingForKey) {
      paint();
      return;
    }
    if (paintPending) return;
    paintPending = true;
    requestAnimationFrame(paint);
  }

  // A wait that a key (or the end of the run) cuts short.
  function waitFor(ms) {
    schedulePaint();
    const run = generation;
    return new Promise((resolve) => {
      let timer = null;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        if (run !== generation) return;
        wake = null;
        lastYield = performance.now();
        resolve();
      };
      wake = done;
      if (ms !== null) timer = setTimeout(done, ms);
    });
  }

  function keyArrived() {
    if (wake) wake();
  }

  function offerDownload(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function printText(bytes) {
    let text = '';
    for (const byte of bytes) {
      if (byte === 0x0D) continue;
      text += byte === 0x0A || byte === 0x09 || byte === 0x0C ? String.fromCharCode(byte)
                                                            : data.cp437[byte];
    }
    const frame = document.createElement('iframe');
    frame.style.display = 'none';
    document.body.appendChild(frame);
    const page = frame.contentDocument;
    const pre = page.createElement('pre');
    pre.textContent = text;
    page.body.appendChild(pre);
    frame.contentWindow.print();
    setTimeout(() => frame.remove(), 1000);
  }

  const host = {
    ticks: () => Math.floor(sinceMidnight() / tickMs),
    worked: () => {
      lastPoll = null;
    },
    // A poll that repeats the one before with nothing between waits for
    // what it looks at (a key, the next tick) without spinning; any other
    // gives the browser its turn every 30 ms.
    polled: (what) => {
      const again = lastPoll === what;
      lastPoll = what;
      if (again) {
        if (what === 'keyboard') return waitFor(null);
        return waitFor(Math.max(1, tickMs - sinceMidnight() % tickMs));
      }
      if (performance.now() - lastYield >= 30) return waitFor(0);
      return undefined;
    },
    waitKey: () => {
      lastPoll = null;
      waitingForKey = true;
      return waitFor(null).then(() => {
        waitingForKey = false;
      });
    },
    keyRead: () => {
      lastPoll = null;
    },
    idle: () => schedulePaint(),
    open: (name) => {
      const dos = tildocDosName(name);
      if (dos.kind === 'printer') return add({print: true, bytes: []});
      if (dos.kind === 'null') return add({discard: true, bytes: []});
      if (dos.kind === 'console') return add({console: true, discard: true, bytes: []});
      if (dos.kind !== 'file') return -1;
      return add({name: dos.name, bytes: []});
    },
    create: (name) => host.open(name),
    write: (handle, bytes) => {
      const file = files.get(handle);
      if (!file) return -1;
      if (file.console) return tildocConsoleWrite;
      if (!file.discard) file.bytes.push(bytes);
      return bytes.length;
    },
    close: (handle) => {
      const file = files.get(handle);
      files.delete(handle);
      if (!file || file.discard) return;
      const bytes = new Uint8Array(file.bytes.reduce((n, part) => n + part.length, 0));
      let at = 0;
      for (const part of file.bytes) {
        bytes.set(part, at);
        at += part.length;
      }
      if (file.print) printText(bytes);
      else offerDownload(file.name, bytes);
    },
    execute: (request) => {
      let command = '';
      for (const byte of request.tail.slice(1, 1 + request.tail[0])) command += data.cp437[byte];
      // The tail passes the command to the command interpreter with /C.
      command = command.replace(/^\s*\/C\s*/i, '').trim();
      status.textContent = `This page cannot run DOS commands: ${command}`;
      return false;
    },
    resized: () => {},
  };

  function add(file) {
    const handle = nextHandle++;
    files.set(handle, file);
    return handle;
  }

  // The PC's (ASCII, scan code) pair of a browser key, from the PC key table.
  const codeNames = {
    Escape: 'Esc', Enter: 'Enter', NumpadEnter: 'Enter', Backspace: 'Backspace', Tab: 'Tab',
    Space: 'Space', ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
    Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del',
  };
  const keypadNavigation = ['Ins', 'End', 'Down', 'PgDn', 'Left', null, 'Right', 'Home', 'Up', 'PgUp'];
  const punctuation = {
    Minus: '-', Equal: '=', BracketLeft: '[', BracketRight: ']', Backslash: '\\', Semicolon: ';',
    Quote: "'", Backquote: '`', Comma: ',', Period: '.', Slash: '/',
  };

  function specialName(event) {
    if (codeNames[event.code]) return codeNames[event.code];
    let match = /^F([1-9]|1[0-2])$/.exec(event.code);
    if (match) return event.code;
    match = /^Numpad([0-9])$/.exec(event.code);
    if (match) {
      return event.getModifierState('NumLock') ? `Kp${match[1]}` : keypadNavigation[match[1]];
    }
    if (event.code === 'NumpadDecimal') return event.getModifierState('NumLock') ? 'KpDot' : 'Del';
    return null;
  }

  function physicalCharacter(code) {
    let match = /^Key([A-Z])$/.exec(code);
    if (match) return match[1].toLowerCase();
    match = /^Digit([0-9])$/.exec(code);
    if (match) return match[1];
    return punctuation[code] || null;
  }

  function pcKey(event) {
    const name = specialName(event);
    if (name) {
      const forms = data.keys.special[name];
      if (!forms) return -1;
      if (event.altKey) return forms[3];
      if (event.ctrlKey) return forms[2];
      return forms[event.shiftKey ? 1 : 0];
    }
    // AltGr types characters; it is no Ctrl or Alt to the PC.
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if ((event.altKey || event.ctrlKey) && !altGraph) {
      const character = physicalCharacter(event.code);
      if (!character) return -1;
      return data.keys.characters[character.charCodeAt(0) - 32][event.altKey ? 2 : 1];
    }
    if (event.key.length === 1) {
      const ascii = event.key.charCodeAt(0);
      if (ascii >= 32 && ascii < 127) return data.keys.characters[ascii - 32][0];
    }
    return -1;
  }

  function press(ascii, scan) {
    if (!machine || machine.ended || !machine.exports) return false;
    const taken = machine.pushKey(ascii, scan);
    keyArrived();
    return taken;
  }

  document.addEventListener('keydown', (event) => {
    if (machine && machine.ended) {
      if (event.key === 'Enter') {
        event.preventDefault();
        start();
      }
      return;
    }
    const key = pcKey(event);
    if (key < 0) return;
    // The browser's own shortcuts that a page may take are the viewer's
    // while the page has the focus.
    event.preventDefault();
    press(key & 0xFF, key >> 8);
  });
  canvas.addEventListener('click', () => {
    canvas.focus();
    if (machine && machine.ended) start();
  });
  window.addEventListener('resize', fitScale);

  async function start() {
    generation++;
    wake = null;
    waitingForKey = false;
    if (compiled === null) compiled = await WebAssembly.compile(moduleBytes);
    painted = new Int16Array(4000).fill(-1);
    paintedCursor = null;
    files = new Map();
    lastPoll = null;
    lastYield = performance.now();
    status.textContent = '';
    machine = new TildocMachine(host);
    const run = machine.run(compiled, segment, environment);
    schedulePaint();
    const started = generation;
    await run;
    if (started !== generation) return;
    waitingForKey = false;
    paint();
    status.textContent = 'The document has ended. Press Enter or click the screen to start it again.';
  }

  window.tildoc = {
    // The 4000 bytes of the frame buffer: character, attribute, cell by cell.
    screen: () => (machine && machine.exports ? machine.screen() : new Uint8Array(4000)),
    cursor: () => (machine && machine.exports ? machine.cursor() : {row: 0, column: 0}),
    ended: () => Boolean(machine && machine.ended),
    // The viewer waits for a key and none is in the buffer: the screen is complete.
    waiting: () => Boolean(machine && !machine.ended && waitingForKey && machine.bufferedKeys() === 0),
    exitCode: () => (machine && machine.ended ? machine.exitCode : null),
    // Puts a key into the BIOS buffer; false when it is full or the run has ended.
    press,
    // Milliseconds from the page's start to the first complete screen drawn.
    firstFrame: () => firstFrame,
    // Starts the document again from a fresh instance.
    restart: () => start(),
  };

  fitScale();
  canvas.focus();
  start().catch((error) => {
    status.textContent = `The viewer stopped: ${error}`;
  });
})();
