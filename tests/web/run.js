// Runs one scenario on the web build under Node, on the virtual clock of
// `tildoc run`: node run.js MODULE CASE.json RESULT.json. The case holds the
// segment and environment block as loaded, the key script's keys with their
// moments and the idle limit; the result, the machine after the run, a line for each part.
'use strict';
const fs = require('fs');
const path = require('path');
const {TildocMachine, TildocStop, tildocDosName, tildocConsoleWrite} =
    require(path.join(__dirname, '../../src/web/machine.js'));

const unitsPerTick = 0x10000;
const pollUnits = unitsPerTick / 64;
const mostWorkUnseen = 1 << 20;

// The script host's clock, key by key as the emulated PC's.
class ScriptHost {
  constructor(keys, idleLimit) {
    this.keys = keys;
    this.idleLimit = idleLimit;
    this.next = 0;
    this.due = null;
    this.tickCount = 0;
    this.units = 0;
    this.lastPoll = null;
    this.lastRead = 0;
    this.workSinceLook = 0;
    this.files = new Map();
    this.handles = new Map();
    this.nextHandle = 5;
    this.resizes = [];
    this.execs = [];
  }

  gapBefore(index) { return this.keys[index][2] - (index === 0 ? 0 : this.keys[index - 1][2]); }

  looked() {
    if (this.due !== null || this.next >= this.keys.length || this.machine.bufferedKeys() > 0) return;
    this.due = this.tickCount + this.gapBefore(this.next);
  }

  deliver() {
    while (this.next < this.keys.length) {
      if (this.due === null && this.gapBefore(this.next) === 0) this.due = this.tickCount;
      if (this.due === null || this.due > this.tickCount ||
          !this.machine.pushKey(this.keys[this.next][0], this.keys[this.next][1])) {
        break;
      }
      this.next++;
      this.due = null;
      this.lastRead = this.tickCount;
    }
    const since = this.next < this.keys.length && this.due !== null
                      ? Math.max(this.lastRead, this.due)
                      : this.lastRead;
    if (this.tickCount > since && this.tickCount - since > this.idleLimit) throw new TildocStop();
  }

  pass(units) {
    this.units += units;
    if (this.units >= unitsPerTick) {
      this.tickCount += Math.floor(this.units / unitsPerTick);
      this.units %= unitsPerTick;
    }
    this.deliver();
  }

  ticks() { return this.tickCount; }
  // Work passes no time; a program that never looks at the keyboard or the
  // clock is ended.
  worked() {
    if (++this.workSinceLook > mostWorkUnseen) throw new TildocStop();
  }
  polled(what) {
    this.workSinceLook = 0;
    const again = this.lastPoll === what;
    this.lastPoll = what;
    if (what === 'keyboard') this.looked();
    this.pass(again ? unitsPerTick - this.units : pollUnits);
  }
  waitKey() {
    this.workSinceLook = 0;
    if (this.next >= this.keys.length) throw new TildocStop();
    this.looked();
    if (this.due !== null && this.due > this.tickCount) {
      this.tickCount = this.due;
      this.units = 0;
    }
    this.lastPoll = null;
    this.deliver();
  }
  keyRead() {
    this.workSinceLook = 0;
    this.lastPoll = null;
    this.lastRead = this.tickCount;
  }
  idle() {}

  // Files stay in memory, in one directory that has no others; the null
  // device takes everything, the console shows it; there is no printer, as
  // for a script without one.
  open(name) {
    const dos = tildocDosName(name);
    if (dos.kind === 'null') return this.add({name: null});
    if (dos.kind === 'console') return this.add({name: null, console: true});
    if (dos.kind !== 'file' || dos.inDirectory) return -1;
    return this.add({name: dos.name});
  }
  create(name) {
    const handle = this.open(name);
    const file = this.handles.get(handle);
    if (file && file.name !== null) this.files.set(file.name, []);
    return handle;
  }
  add(file) {
    const handle = this.nextHandle++;
    this.handles.set(handle, file);
    return handle;
  }
  write(handle, bytes) {
    const file = this.handles.get(handle);
    if (!file) return -1;
    if (file.console) return tildocConsoleWrite;
    if (file.name !== null) {
      if (!this.files.has(file.name)) this.files.set(file.name, []);
      this.files.get(file.name).push(...bytes);
    }
    return bytes.length;
  }
  close(handle) { this.handles.delete(handle); }
  execute(request) {
    this.execs.push(request);
    return false;
  }
  resized(segment, paragraphs) { this.resizes.push([segment, paragraphs]); }
}

async function main() {
  const [modulePath, casePath, resultPath] = process.argv.slice(2);
  const scenario = JSON.parse(fs.readFileSync(casePath, 'utf8'));
  const host = new ScriptHost(scenario.keys, scenario.idle_limit);
  const machine = new TildocMachine(host);
  host.machine = machine;
  const exitCode = await machine.run(fs.readFileSync(modulePath),
                                     Buffer.from(scenario.segment, 'hex'),
                                     Buffer.from(scenario.environment, 'hex'));
  const cursor = machine.cursor();
  const hex = (bytes) => Buffer.from(bytes).toString('hex');
  const lines = [
    `screen ${hex(machine.screen())}`,
    `cursor ${cursor.row} ${cursor.column}`,
    `exit ${exitCode === null ? 'none' : exitCode}`,
    `segment ${hex(machine.segment())}`,
    `bells ${machine.bells()}`,
    ...host.resizes.map(([segment, paragraphs]) => `resize ${segment} ${paragraphs}`),
    ...host.execs.map((e) => `exec ${hex(e.program)} ${hex(e.tail)} ${e.block.join(' ')}`),
  ];
  fs.writeFileSync(resultPath, lines.join('\n') + '\n');
}

main().catch((error) => {
  console.error(error && error.stack ? error.stack : error);
  process.exit(1);
});
