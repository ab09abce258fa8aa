// Runs the viewer's module on a host: the page (real clock, canvas, keys) or
// the test runner (virtual clock, key script). The core blocks in two calls,
// the wait for a key and the polls; when the host answers one of them with a
// promise, the core's stack is unwound into the module's unwind area, the
// browser gets its event loop back, and once the promise settles the stack is
// rewound and the call returns.
'use strict';

// The program ended through DOS, with this exit code.
class TildocExit {
  constructor(code) {
    this.code = code;
  }
}

// Thrown by a host to end a run that the program does not end itself.
class TildocStop {}

class TildocMachine {
  constructor(host) {
    this.host = host;
    this.exports = null;
    this.pending = null;
    this.ended = false;
  }

  // Instantiates the module (bytes or a compiled module), copies the image's
  // segment bytes and the environment block in, and runs the viewer until it
  // ends: its exit code, or null when the host stopped it.
  async run(module, segment, environment) {
    const imports = {env: this.imports()};
    const instantiated = await WebAssembly.instantiate(module, imports);
    const instance = instantiated.instance || instantiated;
    const e = instance.exports;
    this.exports = e;
    this.bytes().set(segment, e.segment());
    this.bytes().set(environment.subarray(0, 0xB00), e.environment());
    const area = e.unwind_area();
    const size = e.unwind_area_size();
    this.unwindArea = area;
    this.unwindSize = size;
    try {
      for (;;) {
        e.run();
        // run() returns only while the stack is unwound for a wait.
        e.asyncify_stop_unwind();
        await this.pending;
        this.pending = null;
        e.asyncify_start_rewind(area);
      }
    } catch (error) {
      if (error instanceof TildocExit) return this.end(error.code);
      if (error instanceof TildocStop) return this.end(null);
      this.ended = true;
      throw error;
    }
  }

  end(code) {
    this.ended = true;
    this.exitCode = code;
    return code;
  }

  bytes() {
    return new Uint8Array(this.exports.memory.buffer);
  }

  // The 4000 bytes of the frame buffer: character and attribute of each cell.
  screen() {
    const at = this.exports.frame();
    return this.bytes().slice(at, at + 4000);
  }

  frameView() {
    const at = this.exports.frame();
    return this.bytes().subarray(at, at + 4000);
  }

  cursor() {
    const packed = this.exports.cursor();
    return {row: packed >> 8, column: packed & 0xFF};
  }

  segment() {
    const at = this.exports.segment();
    return this.bytes().slice(at, at + 0x10000);
  }

  // Puts a key into the BIOS buffer; false when it is full.
  pushKey(ascii, scan) {
    return this.exports.push_key(ascii & 0xFF, scan & 0xFF) !== 0;
  }

  bufferedKeys() {
    return this.exports.buffered_keys();
  }

  bells() {
    return this.exports.bells();
  }

  asciiz(address, limit = 128) {
    const bytes = this.bytes();
    let end = address;
    while (end < bytes.length && end - address < limit && bytes[end] !== 0) end++;
    return bytes.slice(address, end);
  }

  // A host call that may wait: a promise from the host unwinds the core.
  suspending(call) {
    return (...args) => {
      const e = this.exports;
      if (e.asyncify_get_state() === 2) {
        e.asyncify_stop_rewind();
        return;
      }
      const answer = call(...args);
      if (answer instanceof Promise) {
        const bytes = new DataView(e.memory.buffer);
        bytes.setUint32(this.unwindArea, this.unwindArea + 8, true);
        bytes.setUint32(this.unwindArea + 4, this.unwindArea + this.unwindSize, true);
        this.pending = answer;
        e.asyncify_start_unwind(this.unwindArea);
      }
    };
  }

  imports() {
    const host = this.host;
    return {
      ticks: () => host.ticks() >>> 0,
      worked: () => host.worked(),
      polled: this.suspending((what) => host.polled(what === 0 ? 'keyboard' : 'clock')),
      wait_key: this.suspending(() => host.waitKey()),
      key_read: (ascii, scan) => host.keyRead(ascii, scan),
      idle: () => host.idle(),
      create: (name) => host.create(this.asciiz(name)),
      open: (name, access) => host.open(this.asciiz(name), access),
      write: (handle, data, count) => host.write(handle, this.bytes().slice(data, data + count)),
      close: (handle) => host.close(handle),
      execute: (request) => {
        const view = new DataView(this.exports.memory.buffer);
        const block = [];
        for (let i = 0; i < 7; i++) block.push(view.getUint16(request + 128 + 2 * i, true));
        const tail = this.bytes().slice(request + 142, request + 270);
        return host.execute({
          program: this.asciiz(request, 128),
          block,
          tail: tail.slice(0, Math.min(128, tail[0] + 2)),
        }) ? 1 : 0;
      },
      resized: (segment, paragraphs) => host.resized(segment, paragraphs),
      exit: (code) => {
        throw new TildocExit(code);
      },
    };
  }
}

// What a DOS file name names in the browser: a printer, the null device, the
// console, another device (which does not open here), or a file to offer for download
// under its own name (inDirectory: the name gave a drive or directory too).
function tildocDosName(bytes) {
  let name = '';
  for (const byte of bytes) name += String.fromCharCode(byte);
  name = name.trim();
  // A device may end with a colon ("LPT1:"); the name is what follows the
  // last drive or directory.
  const base = name.replace(/:$/, '').replace(/^.*[\\/:]/, '');
  const device = base.replace(/\..*$/, '').toUpperCase();
  if (/^(PRN|LPT[1-3])$/.test(device)) return {kind: 'printer', name: device};
  if (device === 'NUL') return {kind: 'null', name: device};
  if (device === 'CON') return {kind: 'console', name: device};
  if (/^(AUX|COM[1-4]|CLOCK\$)$/.test(device)) return {kind: 'device', name: device};
  if (base === '' || /[\x00-\x1f"*+,;<=>?[\]|]/.test(base)) return {kind: 'invalid', name};
  return {kind: 'file', name: base, inDirectory: base !== name};
}

// What a host's write answers for a handle of CON: the machine shows the bytes.
const tildocConsoleWrite = -2;

if (typeof module !== 'undefined') {
  module.exports = {TildocMachine, TildocExit, TildocStop, tildocDosName, tildocConsoleWrite};
}
