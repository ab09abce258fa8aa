// The page: the PC's screen on a canvas, the keyboard, the real clock and
// the DOS services a browser can give. Runs with machine.js and tildocData.
(() => {
  'use strict';
  const data = tildocData;
  // The module, the glyphs, the key table, the segment and the environment
  // block come in one gzip stream (see html_page.cpp), inflated and the
  // module compiled while the rest is set up.
  const packed = atob(data.packed);
  const packedBytes = new Uint8Array(packed.length);
  for (let i = 0; i < packed.length; i++) packedBytes[i] = packed.charCodeAt(i);
  let moduleBytes;
  let glyphs;
  let keyBytes;
  let segment;
  let environment;
  const unpacking = new Response(new Blob([packedBytes]).stream().pipeThrough(new DecompressionStream('gzip')))
                        .arrayBuffer().then((buffer) => {
                          let at = 0;
                          [moduleBytes, glyphs, keyBytes, segment, environment] = data.parts.map((length) => {
                            at += length;
                            return new Uint8Array(buffer, at - length, length);
                          });
                          return WebAssembly.compile(moduleBytes);
                        });
  // The PC key table by name and by ASCII character: scan code | ASCII, -1 for none.
  const keyTable = {special: {}, characters: []};
  const keyAt = (i) => (keyBytes[2 * i] === 0xFF && keyBytes[2 * i + 1] === 0xFF ? -1
                                                                             : keyBytes[2 * i] << 8 | keyBytes[2 * i + 1]);
  function readKeys() {
    const names = data.keyNames.split(' ');
    names.forEach((name, i) => {
      keyTable.special[name] = [0, 1, 2, 3].map((form) => keyAt(4 * i + form));
    });
    for (let i = 4 * names.length; 2 * i < keyBytes.length; i += 3) {
      keyTable.characters.push([keyAt(i), keyAt(i + 1), keyAt(i + 2)]);
    }
  }
  const palette = data.palette;

  const element = (id) => document.getElementById(id);
  const canvas = element('screen');
  const context = canvas.getContext('2d');
  const status = element('status');
  const layer = element('text');
  const frameBox = element('frame');
  const bar = element('bar');
  const tools = element('tools');
  const typing = element('typing');
  const say = element('say');
  const pageTitle = document.title;

  // Segment places the page reads: the scan table, the key lock, the view.
  let scanTable;
  let prompts;
  const keyLockAt = 0x02EA;
  const topLineAt = 0x11D1;
  const columnAt = 0x11D3;
  // The prompts' last lines, which begin the row their field is on.
  const promptLine = (from, size) => {
    let text = '';
    for (let i = from; i < from + size && segment[i] !== 0 && segment[i] !== 0x24; i++) {
      text += segment[i] === 0x0D || segment[i] === 0x0A ? '\n' : data.cp437[segment[i]];
    }
    return text.split('\n').filter((line) => line.trim() !== '').pop()?.trimEnd() ?? '';
  };
  function readSegment() {
    scanTable = segment.subarray(0x1085, 0x1085 + 15);
    prompts = [promptLine(0x0F54, 118), promptLine(0x1129, 81), promptLine(0x1180, 81)]
                  .filter((line) => line !== '');
  }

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
  let queued = [];  // keys typed or pasted faster than the BIOS buffer takes them
  const rows = [];  // the text layer's rows: a text node each
  let shownRows = [];
  let selection = null;  // {anchor, focus}: cells, row * 80 + column
  let dragging = false;
  let copyAll = false;
  let promptWasOpen = false;
  let announced = '';
  let sayTimer = null;
  let addressLine = null;
  let hashPending = true;

  // A PC pixel a CSS pixel, so that browser zoom enlarges it (as large as
  // fits in full screen), in whole device pixels where that fits the room,
  // smoothly scaled otherwise: never cut off.
  function fitScale() {
    const ratio = window.devicePixelRatio || 1;
    // The controls' heights are fixed but for the key bar's, which wraps.
    const below = 90 + (touchDevice ? bar.offsetHeight + 6 : 0);
    const width = window.innerWidth;
    const height = window.innerHeight - below;
    const fit = Math.max(0.05, Math.min(width / 640, height / 400));
    const full = Boolean(document.fullscreenElement);
    const wanted = full ? fit : Math.min(1, fit);
    // The nearest whole number of device pixels, or the largest that fits;
    // smooth when that would lose more than a tenth of the size asked for.
    let whole = full ? Math.floor(fit * ratio) : Math.round(wanted * ratio);
    if (whole / ratio > fit) whole = Math.floor(fit * ratio);
    const crisp = whole >= 1 && (full || whole >= 0.9 * wanted * ratio);
    const scale = crisp ? whole / ratio : wanted;
    canvas.classList.toggle('smooth', !crisp);
    frameBox.style.width = `${640 * scale}px`;
    frameBox.style.height = `${400 * scale}px`;
    if (advance) fitText();
  }

  // The text layer's characters take a cell each, in register with the
  // canvas. The font is measured once, after the first screen.
  let advance = 0;
  function fitText() {
    if (!advance) {
      const probe = document.createElement('canvas').getContext('2d');
      probe.font = '100px monospace';
      advance = probe.measureText('M').width / 100 || 0.6;
    }
    const width = parseFloat(frameBox.style.width);
    const height = parseFloat(frameBox.style.height);
    layer.style.fontSize = `${width / 80 / advance}px`;
    layer.style.lineHeight = `${height / 25}px`;
  }

  // The screen's pixels, written cell by cell and put on the canvas once a
  // frame over the rows that changed. Colours as 32-bit RGBA words.
  const screenImage = context.createImageData(640, 400);
  const screenPixels = new Uint32Array(screenImage.data.buffer);
  const rgba = palette.map(([r, g, b]) => new Uint32Array(new Uint8Array([r, g, b, 255]).buffer)[0]);

  function drawCell(index, character, attribute, cursorHere) {
    let foreground = attribute & 0x0F;
    const background = (attribute >> 4) & 0x07;
    if ((attribute & 0x80) && !blinkOn) foreground = background;
    const fg = rgba[foreground];
    const bg = rgba[background];
    let at = Math.floor(index / 80) * 16 * 640 + (index % 80) * 8;
    for (let y = 0; y < 16; y++, at += 640) {
      const inCursor = cursorHere && y >= data.cursorLines[0] && y <= data.cursorLines[1];
      const bits = inCursor ? 0xFF : glyphs[character * 16 + y];
      const on = inCursor ? rgba[attribute & 0x0F] : fg;
      for (let x = 0; x < 8; x++) screenPixels[at + x] = bits & (0x80 >> x) ? on : bg;
    }
  }

  // Only the cells that changed since the last frame are drawn again.
  function paint() {
    paintPending = false;
    if (!machine || !machine.exports) return;
    const frame = machine.frameView();
    const cursor = machine.cursor();
    const cursorIndex = cursor.row < 25 && cursor.column < 80 ? cursor.row * 80 + cursor.column : -1;
    let blinking = false;
    let firstRow = 25;
    let lastRow = -1;
    for (let i = 0; i < 2000; i++) {
      const character = frame[2 * i];
      const attribute = frame[2 * i + 1];
      const word = character | attribute << 8;
      if (attribute & 0x80) blinking = true;
      const cursorMoved = (i === cursorIndex) !== (i === paintedCursor);
      if (painted[i] === word && !cursorMoved) continue;
      painted[i] = word;
      drawCell(i, character, attribute, i === cursorIndex);
      firstRow = Math.min(firstRow, Math.floor(i / 80));
      lastRow = Math.floor(i / 80);
    }
    if (lastRow >= 0) {
      context.putImageData(screenImage, 0, 0, 0, firstRow * 16, 640, (lastRow - firstRow + 1) * 16);
    }
    paintedCursor = cursorIndex;
    updateText(frame);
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

  function rowText(frame, row) {
    let text = '';
    for (let i = row * 80; i < row * 80 + 80; i++) {
      text += frame[2 * i] === 0 ? ' ' : data.cp437[frame[2 * i]];
    }
    return text;
  }

  // Each row's text node keeps its place; a selection is laid again over
  // the new text.
  function updateText(frame) {
    let changed = false;
    for (let row = 0; row < 25; row++) {
      const text = rowText(frame, row);
      if (shownRows[row] === text) continue;
      shownRows[row] = text;
      rows[row].data = text;
      changed = true;
      if (row === 0) document.title = text.trim() || pageTitle;
    }
    if (changed && selection) showSelection();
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
      if (feed()) return undefined;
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
      if (feed()) return undefined;
      waitingForKey = true;
      settled();
      // A place asked for in the address typed its keys.
      if (feed() || machine.bufferedKeys() > 0) {
        waitingForKey = false;
        return undefined;
      }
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
      const forms = keyTable.special[name];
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
      return keyTable.characters[character.charCodeAt(0) - 32][event.altKey ? 2 : 1];
    }
    if (event.key.length === 1) {
      const ascii = event.key.charCodeAt(0);
      if (ascii >= 32 && ascii < 127) return keyTable.characters[ascii - 32][0];
    }
    return -1;
  }

  function press(ascii, scan) {
    if (!machine || machine.ended || !machine.exports) return false;
    const taken = machine.pushKey(ascii, scan);
    keyArrived();
    return taken;
  }

  // Keys the reader typed go in as the BIOS buffer takes them.
  function type(key) {
    if (!machine || machine.ended || !machine.exports || key < 0) return;
    queued.push(key);
    feed();
    keyArrived();
  }

  function feed() {
    let fed = false;
    while (queued.length > 0 && machine.pushKey(queued[0] & 0xFF, queued[0] >> 8)) {
      queued.shift();
      fed = true;
    }
    return fed;
  }

  const special = (name) => keyTable.special[name][0];
  const unicodeToCp437 = new Map([...data.cp437].map((character, byte) => [character, byte]));

  // A character typed or pasted into a prompt: its ASCII key, or a code page
  // 437 byte as the keypad's Alt codes give it.
  function characterKey(character) {
    const code = character.charCodeAt(0);
    if (code >= 32 && code < 127) return keyTable.characters[code - 32][0];
    const byte = unicodeToCp437.get(character);
    return byte !== undefined && byte >= 0x80 ? byte : -1;
  }

  function typeText(text) {
    for (const character of text.replace(/\r\n?/g, '\n')) {
      if (character === '\n') break;  // the field takes one line
      type(characterKey(character));
    }
  }

  const segmentByte = (at) => new Uint8Array(machine.exports.memory.buffer, machine.exports.segment())[at];
  const segmentWord = (at) => segmentByte(at) | segmentByte(at + 1) << 8;

  // A prompt's field is open: the core waits on the row that the prompt's
  // text begins, the cursor past that text.
  function promptOpen() {
    if (!machine || machine.ended || !machine.exports) return false;
    const cursor = machine.cursor();
    if (cursor.row >= 25) return false;
    const text = rowText(machine.frameView(), cursor.row);
    return prompts.some((line) => text.startsWith(line) && cursor.column >= line.length);
  }

  // The keys the viewer acts on; every other key stays the browser's.
  function viewerUses(event, key) {
    const ascii = key & 0xFF;
    const scan = key >> 8;
    if (event.code === 'F11' || event.code === 'F12') return false;
    if (promptOpen()) return ascii === 0x1B || ascii === 0x0D || ascii === 0x08 || ascii >= 0x1C ||
                             [0x47, 0x4B, 0x4D, 0x4F, 0x52, 0x53].includes(scan);
    // A function key jumps only to a mark the document has.
    if (!event.ctrlKey && !event.altKey && scan >= 0x3B && scan <= 0x44) {
      return data.marks.includes(String((scan - 0x3A) % 10));
    }
    if (!event.ctrlKey && !event.altKey) return true;
    return scanTable.includes(scan);
  }

  function hasSelection() {
    return (selection !== null && selection.anchor !== selection.focus) ||
           window.getSelection().toString() !== '';
  }

  function clearSelection() {
    selection = null;
    const chosen = window.getSelection();
    if (chosen.rangeCount > 0 && layer.contains(chosen.anchorNode)) chosen.removeAllRanges();
  }

  document.addEventListener('keydown', (event) => {
    // A button takes its own Enter and Space.
    if (event.target instanceof HTMLButtonElement && (event.key === 'Enter' || event.key === ' ')) return;
    if (machine && machine.ended) {
      if (event.key === 'Enter') {
        event.preventDefault();
        start();
      }
      return;
    }
    // A phone's keyboard types through the input element.
    if (event.isComposing || event.key === 'Unidentified' || event.key === 'Process') return;
    if (event.metaKey) return;
    const open = promptOpen();
    if (event.key === 'Tab') {
      if (open) event.preventDefault();
      return;
    }
    const ctrl = event.ctrlKey && !event.altKey;
    if (ctrl && event.code === 'KeyC' && hasSelection()) return;  // the copy event's
    if (ctrl && event.code === 'KeyV' && open) return;  // the paste event's
    if (!open && event.code === 'KeyD' && !event.ctrlKey && !event.altKey) {
      event.preventDefault();
      copyDocument();
      return;
    }
    let key = pcKey(event);
    // A letter beyond ASCII goes into a prompt as its code page 437 byte.
    if (key < 0 && open && event.key.length === 1 && !event.ctrlKey && !event.altKey) key = characterKey(event.key);
    if (key < 0 || !viewerUses(event, key)) return;
    event.preventDefault();
    if (selection) clearSelection();
    type(key);
  });

  // The cell under a point of the screen.
  function cellAt(x, y) {
    const box = layer.getBoundingClientRect();
    const column = Math.min(79, Math.max(0, Math.floor((x - box.left) / box.width * 80)));
    const row = Math.min(24, Math.max(0, Math.floor((y - box.top) / box.height * 25)));
    return row * 80 + column;
  }

  // The cells from the anchor to the focus in reading order, as a terminal
  // selects them, shown as the browser's selection of the text layer.
  function showSelection() {
    const first = Math.min(selection.anchor, selection.focus);
    const last = Math.max(selection.anchor, selection.focus);
    window.getSelection().setBaseAndExtent(rows[Math.floor(first / 80)], first % 80,
                                           rows[Math.floor(last / 80)], last % 80 + 1);
  }

  function selectedText() {
    const first = Math.min(selection.anchor, selection.focus);
    const last = Math.max(selection.anchor, selection.focus);
    const lines = [];
    for (let row = Math.floor(first / 80); row <= Math.floor(last / 80); row++) {
      const from = row === Math.floor(first / 80) ? first % 80 : 0;
      const to = row === Math.floor(last / 80) ? last % 80 + 1 : 80;
      lines.push(shownRows[row].slice(from, to).trimEnd());
    }
    return lines.join('\n');
  }

  // The document as the reader sees it, from the text the page carries for
  // readers without scripts.
  function documentText() {
    const source = element('plain').textContent;
    const body = source.slice(source.indexOf('>') + 1, source.lastIndexOf('</pre>'));
    const entities = {'&lt;': '<', '&gt;': '>', '&quot;': '"', '&amp;': '&'};
    return body.replace(/&(lt|gt|quot|amp);/g, (entity) => entities[entity]);
  }

  function copyDocument() {
    copyAll = true;
    try {
      document.execCommand('copy');
    } finally {
      copyAll = false;
    }
    announce('The document is copied.');
  }

  document.addEventListener('copy', (event) => {
    let text = null;
    if (copyAll) text = documentText();
    else if (selection !== null && selection.anchor !== selection.focus) text = selectedText();
    // Another selection (Ctrl-A, say) without the blanks that end the rows.
    else if (hasSelection()) text = window.getSelection().toString().replace(/ +$/gm, '');
    if (text === null) return;
    event.clipboardData.setData('text/plain', text);
    event.preventDefault();
  });
  document.addEventListener('paste', (event) => {
    if (!promptOpen()) return;
    event.preventDefault();
    typeText(event.clipboardData.getData('text/plain'));
  });

  layer.addEventListener('mousedown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    // On a touch screen an open prompt keeps the phone's keyboard.
    (touchDevice && promptOpen() ? typing : layer).focus({preventScroll: true});
    clearSelection();
    dragging = true;
    selection = {anchor: cellAt(event.clientX, event.clientY)};
    selection.focus = selection.anchor;
  });
  // A double click selects the word under it, a terminal's way: the cells
  // up to the blanks on either side.
  layer.addEventListener('dblclick', (event) => {
    const cell = cellAt(event.clientX, event.clientY);
    const text = shownRows[Math.floor(cell / 80)] || '';
    let first = cell % 80;
    let last = first;
    if (text[first] === ' ') return;
    while (first > 0 && text[first - 1] !== ' ') first--;
    while (last < 79 && text[last + 1] !== ' ') last++;
    selection = {anchor: cell - cell % 80 + first, focus: cell - cell % 80 + last};
    if (selection.anchor !== selection.focus) showSelection();
  });
  document.addEventListener('mousemove', (event) => {
    if (!dragging) return;
    selection.focus = cellAt(event.clientX, event.clientY);
    if (selection.anchor !== selection.focus) showSelection();
  });
  document.addEventListener('mouseup', () => {
    if (!dragging) return;
    dragging = false;
    if (selection.anchor === selection.focus) {
      clearSelection();
      if (machine && machine.ended) start();
    }
  });

  // Touch: a vertical swipe scrolls by lines and a fling by a page, a
  // sideways swipe by 20 columns, a tap on a key's name in the footer presses it.
  let touch = null;
  layer.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    touch = {x: event.clientX, y: event.clientY, lineY: event.clientY, time: performance.now(),
             sideways: false};
  });
  layer.addEventListener('pointermove', (event) => {
    if (!touch || event.pointerType === 'mouse') return;
    event.preventDefault();
    const rowHeight = layer.getBoundingClientRect().height / 25;
    const dx = event.clientX - touch.x;
    if (!touch.sideways && Math.abs(dx) > 40 && Math.abs(dx) > Math.abs(event.clientY - touch.y)) {
      touch.sideways = true;
      type(special(dx < 0 ? 'Right' : 'Left'));
    }
    if (touch.sideways) return;
    for (; event.clientY - touch.lineY <= -rowHeight; touch.lineY -= rowHeight) type(special('Down'));
    for (; event.clientY - touch.lineY >= rowHeight; touch.lineY += rowHeight) type(special('Up'));
  });
  layer.addEventListener('pointerup', (event) => {
    if (!touch || event.pointerType === 'mouse') return;
    const dx = event.clientX - touch.x;
    const dy = event.clientY - touch.y;
    const time = performance.now() - touch.time;
    const rowHeight = layer.getBoundingClientRect().height / 25;
    if (!touch.sideways && time < 300 && Math.abs(dy) > 3 * rowHeight && Math.abs(dy) / time > 0.6) {
      type(special(dy < 0 ? 'PgDn' : 'PgUp'));
    } else if (Math.abs(dx) < 10 && Math.abs(dy) < 10) {
      if (promptOpen()) typing.focus({preventScroll: true});
      else tapFooter(cellAt(event.clientX, event.clientY));
    }
    touch = null;
  });
  layer.addEventListener('pointercancel', () => {
    touch = null;
  });

  const footerKeys = {
    Esc: 'Esc', PgUp: 'PgUp', PgDn: 'PgDn', Home: 'Home', End: 'End',
    [data.cp437[0x18]]: 'Up', [data.cp437[0x19]]: 'Down', [data.cp437[0x1A]]: 'Right',
    [data.cp437[0x1B]]: 'Left',
  };

  // The footer's items are "key=what" or a key's name, between commas.
  function tapFooter(cell) {
    if (cell < 24 * 80 || promptOpen()) return;
    const text = rowText(machine.frameView(), 24);
    const column = cell % 80;
    const start = text.lastIndexOf(',', column - 1) + 1;
    const end = text.indexOf(',', column);
    const item = text.slice(start, end < 0 ? 80 : end).trim();
    const name = item.split('=')[item.startsWith('Keys=') ? 1 : 0];
    if (footerKeys[name]) type(special(footerKeys[name]));
    else if (/^F([1-9]|10)$/.test(name)) type(special(name));
    else if (/^[A-Z]$/.test(name)) pressLetter(name);
  }

  function pressLetter(letter) {
    type(keyTable.characters[letter.toLowerCase().charCodeAt(0) - 32][0]);
    // A prompt may open: the phone's keyboard comes up while the tap counts.
    if ('FNT'.includes(letter)) typing.focus({preventScroll: true});
  }

  // The phone keyboard's text, and its Backspace and Enter.
  // A word the keyboard composes goes in once it is done.
  typing.addEventListener('beforeinput', (event) => {
    if (event.isComposing || event.inputType === 'insertCompositionText') return;
    event.preventDefault();
    if (event.inputType === 'deleteContentBackward') type(special('Backspace'));
    else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') type(special('Enter'));
    else if (event.data) typeText(event.data);
  });
  typing.addEventListener('compositionend', (event) => {
    if (event.data) typeText(event.data);
    typing.value = '';
  });
  typing.addEventListener('input', (event) => {
    if (event.isComposing) return;
    if (typing.value) typeText(typing.value);
    typing.value = '';
  });

  // Once a screen is complete: the prompt's keyboard, the announcements, the
  // address and a place asked for in it.
  function settled() {
    schedulePaint();
    const open = promptOpen();
    if (open !== promptWasOpen) {
      promptWasOpen = open;
      if (open && touchDevice) typing.focus({preventScroll: true});
      if (!open && document.activeElement === typing) layer.focus({preventScroll: true});
    }
    if (hashPending) {
      hashPending = false;
      if (goToHash()) return;
    }
    if (open) {
      announce(rowText(machine.frameView(), machine.cursor().row).trim());
      return;
    }
    const line = segmentWord(topLineAt) + 1;
    const column = segmentWord(columnAt) + 1;
    announce(`Line ${line}, column ${column}. ${rowText(machine.frameView(), 1).trim()}`);
    if (line !== addressLine && (addressLine !== null || line !== 1 || location.hash)) {
      // Once the view rests: a browser ignores an address changed too often.
      clearTimeout(addressTimer);
      addressTimer = setTimeout(() => {
        try {
          history.replaceState(null, '', `#line=${line}`);
        } catch (error) {
          // An address that cannot change (a sandboxed frame) stays as it is.
        }
      }, 300);
    }
    addressLine = line;
  }
  let addressTimer = null;

  // #line=N goes to line N as go-to does, #mark=D jumps as F1 to F10 do.
  function goToHash() {
    let match = /^#line=(\d{1,4})$/.exec(location.hash);
    if (match && segmentByte(keyLockAt) === 0) {
      type(keyTable.characters['n'.charCodeAt(0) - 32][0]);
      type(special('Home'));
      typeText(match[1]);
      type(special('Enter'));
      return true;
    }
    match = /^#mark=([0-9])$/.exec(location.hash);
    if (match) {
      type(special(`F${match[1] === '0' ? 10 : match[1]}`));
      return true;
    }
    return false;
  }
  window.addEventListener('hashchange', () => {
    if (machine && !machine.ended && !promptOpen() && goToHash()) addressLine = null;
  });

  // Polite, once the screen has rested a moment: not at every step of an
  // auto-scroll or a key held down.
  function announce(text) {
    if (sayTimer !== null) clearTimeout(sayTimer);
    sayTimer = setTimeout(() => {
      sayTimer = null;
      if (text !== announced) say.textContent = text;
      announced = text;
    }, 300);
  }

  const touchDevice = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  if (touchDevice) {
    document.body.classList.add('touch');
    const names = ['Esc', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F', 'C', 'N', 'T',
                   'Up', 'Down', 'Left', 'Right', 'PgUp', 'PgDn', 'Home', 'End'];
    const labels = {Up: '\u2191', Down: '\u2193', Left: '\u2190', Right: '\u2192'};
    for (const name of names) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = labels[name] || name;
      button.setAttribute('aria-label', name);
      const act = () => {
        if (machine && machine.ended) start();
        else if (name.length === 1) pressLetter(name);
        else type(special(name));
      };
      // A finger acts when it lifts, without waiting for a click that a
      // phone may hold back or never send; a mouse or a key clicks.
      let lifted = -1000;
      button.addEventListener('pointerup', (event) => {
        if (event.pointerType === 'mouse') return;
        lifted = performance.now();
        act();
      });
      button.addEventListener('click', () => {
        if (performance.now() - lifted > 800) act();
      });
      bar.appendChild(button);
    }
  }
  element('copy').addEventListener('click', () => {
    copyDocument();
    layer.focus({preventScroll: true});
  });
  const full = element('full');
  if (!document.fullscreenEnabled) full.hidden = true;
  full.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });
  document.addEventListener('fullscreenchange', () => {
    full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    fitScale();
  });
  window.addEventListener('resize', fitScale);

  async function start() {
    generation++;
    wake = null;
    waitingForKey = false;
    if (compiled === null) {
      compiled = await unpacking;
      readKeys();
      readSegment();
    }
    painted = new Int16Array(4000).fill(-1);
    paintedCursor = null;
    files = new Map();
    queued = [];
    shownRows = [];
    selection = null;
    addressLine = null;
    promptWasOpen = false;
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
    waiting: () => Boolean(machine && !machine.ended && waitingForKey && machine.bufferedKeys() === 0 &&
                           queued.length === 0),
    // Whether a prompt's field is open.
    promptOpen,
    // The document's text as "copy the document" copies it.
    documentText,
    exitCode: () => (machine && machine.ended ? machine.exitCode : null),
    // Puts a key into the BIOS buffer; false when it is full or the run has ended.
    press,
    // Milliseconds from the page's start to the first complete screen drawn.
    firstFrame: () => firstFrame,
    // Starts the document again from a fresh instance.
    restart: () => start(),
  };

  for (let row = 0; row < 25; row++) {
    const line = document.createElement('div');
    line.id = `row${row}`;
    rows.push(line.appendChild(document.createTextNode('')));
    layer.appendChild(line);
  }
  // Sized once the first screen is on its way (the style's size until then):
  // reading the window's size now would lay the page out twice.
  requestAnimationFrame(() => {
    fitScale();
    fitText();
  });
  layer.focus({preventScroll: true});
  start().catch((error) => {
    status.textContent = `The viewer stopped: ${error}`;
  });
})();
