// Runs each case of the cross-check in the DOS emulators of the npm package
// "emulators", headless in Node: DOSBox's core, and DOSBox-X's set to an 8086
// and to an 80286, the PCs the program is written for. Each runs the viewer
// with its keys, then the screen dump, whose file must hold the screen the
// host core left.
//
//   node run.js CASES_DIR
"use strict";
const fs = require("fs");
const path = require("path");
require("emulators");
const emulators = globalThis.emulators;

// GLFW key codes, which the core takes for its keyboard.
const named = {
  Esc: 256, Enter: 257, Tab: 258, Backspace: 259, Ins: 260, Del: 261,
  Right: 262, Left: 263, Down: 264, Up: 265, PgUp: 266, PgDn: 267,
  Home: 268, End: 269, Space: 32,
};
for (let i = 1; i <= 12; i++) named["F" + i] = 289 + i;
const modifiers = { "Shift-": 340, "Ctrl-": 341, "Alt-": 342 };
const shift = 340;

// One character typed: its key and whether Shift is held.
function character(c) {
  if (c >= "a" && c <= "z") return [[c.toUpperCase().charCodeAt(0)]];
  if (c >= "A" && c <= "Z") return [[shift, c.charCodeAt(0)]];
  if ((c >= "0" && c <= "9") || c === " ") return [[c.charCodeAt(0)]];
  throw new Error("no key for the character '" + c + "'");
}

// The key script of `tildoc run`, as chords of GLFW keys.
function chords(script) {
  const out = [];
  const tokens = script.match(/"[^"]*"|\S+/g) || [];
  for (let token of tokens) {
    if (token.startsWith('"')) {
      for (const c of token.slice(1, -1)) out.push(...character(c));
      continue;
    }
    const held = [];
    for (let found = true; found;) {
      found = false;
      for (const [prefix, code] of Object.entries(modifiers)) {
        if (token.startsWith(prefix) && token.length > prefix.length) {
          held.push(code);
          token = token.slice(prefix.length);
          found = true;
        }
      }
    }
    if (token in named) out.push([...held, named[token]]);
    else if (token.length === 1) out.push(...character(token).map((keys) => [...held, ...keys]));
    else throw new Error("no key for the token " + token);
  }
  return out;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A small Buffer is a slice of a shared pool: copy each file into a fresh array.
function contents(file) {
  return new Uint8Array(Array.from(fs.readFileSync(file)));
}

// Each machine: its name, the package's core and its [cpu] section.
const machines = [
  { name: "386", core: "dosboxNode", cpu: "cycles=max" },
  // The 8086 and 80286 exist in the normal core only.
  { name: "8086", core: "dosboxXNode", cpu: "core=normal\ncputype=8086\ncycles=max" },
  { name: "286", core: "dosboxXNode", cpu: "core=normal\ncputype=286\ncycles=max" },
];

async function runCase(dir, dump, machine) {
  const config = {
    dosboxConf:
      `[cpu]\n${machine.cpu}\n[autoexec]\n@echo off\nmount c .\nc:\nDOC.EXE\nDUMP.EXE\n`,
    jsdosConf: { version: "8" },
  };
  const ci = await emulators[machine.core]([
    config,
    { path: "DOC.EXE", contents: contents(path.join(dir, "DOC.EXE")) },
    { path: "DUMP.EXE", contents: dump },
  ]);
  try {
    await sleep(1500);
    for (const chord of chords(fs.readFileSync(path.join(dir, "keys.txt"), "utf8"))) {
      for (const key of chord) ci.sendKeyEvent(key, true);
      await sleep(60);
      for (const key of [...chord].reverse()) ci.sendKeyEvent(key, false);
      await sleep(140);
    }
    for (let waited = 0; waited < 30000; waited += 250) {
      await sleep(250);
      try {
        const screen = await ci.fsReadFile("SCREEN.DMP");
        if (screen && screen.length === 4003) return screen;
      } catch (error) {
        // Not written yet.
      }
    }
    throw new Error("the screen dump did not appear");
  } finally {
    await ci.exit();
  }
}

function row(screen, r) {
  let text = "";
  for (let c = 0; c < 80; c++) {
    const byte = screen[(r * 80 + c) * 2];
    text += byte >= 32 && byte < 127 ? String.fromCharCode(byte) : byte === 0 ? " " : ".";
  }
  return text.trimEnd();
}

// The differences, as a person reads them.
function differences(expected, actual) {
  const lines = [];
  for (let r = 0; r < 25; r++) {
    for (let c = 0; c < 80; c++) {
      const at = (r * 80 + c) * 2;
      if (expected[at] !== actual[at] || expected[at + 1] !== actual[at + 1]) {
        lines.push(`  row ${r}: host  "${row(expected, r)}"`);
        lines.push(`  row ${r}: dosbox "${row(actual, r)}"`);
        lines.push(`  first at column ${c}: host ${expected[at]}/${expected[at + 1].toString(16)},` +
                   ` dosbox ${actual[at]}/${actual[at + 1].toString(16)}`);
        break;
      }
    }
  }
  if (expected[4000] !== actual[4000] || expected[4001] !== actual[4001]) {
    lines.push(`  cursor: host ${expected[4000]},${expected[4001]}, dosbox ${actual[4000]},${actual[4001]}`);
  }
  if (expected[4002] !== actual[4002]) lines.push(`  mode: host ${expected[4002]}, dosbox ${actual[4002]}`);
  return lines;
}

async function main() {
  const casesDir = process.argv[2];
  if (!casesDir) throw new Error("usage: node run.js CASES_DIR");
  emulators.pathPrefix = path.join(path.dirname(require.resolve("emulators")), "/");
  const dump = contents(path.join(casesDir, "DUMP.EXE"));
  let passed = 0;
  let failed = 0;
  for (const name of fs.readdirSync(casesDir).sort()) {
    const dir = path.join(casesDir, name);
    if (!fs.statSync(dir).isDirectory()) continue;
    const expected = fs.readFileSync(path.join(dir, "expected.dmp"));
    for (const machine of machines) {
      const label = `${name} on the ${machine.name}`;
      try {
        const actual = await runCase(dir, dump, machine);
        const lines = differences(expected, actual);
        if (lines.length === 0) {
          passed++;
          console.log(`ok      ${label}`);
        } else {
          failed++;
          console.log(`FAILED  ${label}: the screens differ`);
          for (const line of lines) console.log(line);
        }
      } catch (error) {
        failed++;
        console.log(`FAILED  ${label}: ${error.message}`);
      }
    }
  }
  console.log(`dosbox: ${passed} passed, ${failed} failed`);
  return failed === 0 && passed > 0;
}

main().then(
  (ok) => process.exit(ok ? 0 : 1),
  (error) => {
    console.error(error.message);
    process.exit(1);
  });
