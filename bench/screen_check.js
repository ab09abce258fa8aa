// Plays the bytes a program wrote to its terminal into a headless xterm and
// prints the screen after every step, for terminal_bench.py to compare.
//
//   node screen_check.js MODULES_DIR < sessions.json > screens.json
//
// Input: {"rows": 25, "columns": 80, "sessions": [{"name": ..., "steps":
// ["base64 bytes", ...]}]}. Output: {"sessions": [{"name": ..., "screens":
// [{"cells": [[glyph, fg, bg, flags], ...] row by row, "cursor": [row, column],
// "cursor_hidden": bool, "state": {...}}]}]}; fg and bg are palette indexes,
// -1 for the terminal's own colour; flags: 1 bold, 2 blink, 4 underline, 8
// inverse. The state is what a stream sent next starts from: the colours and
// flags the next character gets, the scroll region (rows, from 0) and the
// cursor's column before any wrap (columns when the next character wraps).
'use strict';

const path = require('path');
const { Terminal } = require(path.join(process.argv[2], '@xterm/headless'));

function readAll(stream) {
  return new Promise((resolve) => {
    const chunks = [];
    stream.on('data', (chunk) => chunks.push(chunk));
    stream.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
  });
}

function colour(cell, foreground) {
  if (foreground ? cell.isFgDefault() : cell.isBgDefault()) return -1;
  if (foreground ? cell.isFgRGB() : cell.isBgRGB()) return -2;
  return foreground ? cell.getFgColor() : cell.getBgColor();
}

function screen(terminal, rows, columns) {
  const buffer = terminal.buffer.active;
  const cells = [];
  const cell = buffer.getNullCell();
  for (let y = 0; y < rows; y++) {
    const line = buffer.getLine(buffer.viewportY + y);
    const row = [];
    for (let x = 0; x < columns; x++) {
      line.getCell(x, cell);
      const flags = (cell.isBold() ? 1 : 0) | (cell.isBlink() ? 2 : 0) |
          (cell.isUnderline() ? 4 : 0) | (cell.isInverse() ? 8 : 0);
      row.push([cell.getChars() || ' ', colour(cell, true), colour(cell, false), flags]);
    }
    cells.push(row);
  }
  const hidden = terminal._core && terminal._core.coreService ?
      Boolean(terminal._core.coreService.isCursorHidden) : false;
  const core = terminal._core;
  const attr = core._inputHandler._curAttrData;
  const state = {
    fg: colour(attr, true), bg: colour(attr, false),
    flags: (attr.isBold() ? 1 : 0) | (attr.isBlink() ? 2 : 0) | (attr.isUnderline() ? 4 : 0) |
        (attr.isInverse() ? 8 : 0),
    top: core.buffer.scrollTop, bottom: core.buffer.scrollBottom,
    row: core.buffer.y, column: core.buffer.x,
  };
  return { cells, cursor: [buffer.cursorY, buffer.cursorX], cursor_hidden: hidden, state };
}

async function main() {
  const input = JSON.parse(await readAll(process.stdin));
  const output = { sessions: [] };
  for (const session of input.sessions) {
    const terminal = new Terminal({
      rows: input.rows, cols: input.columns, allowProposedApi: true, scrollback: 0,
    });
    const screens = [];
    for (const step of session.steps) {
      const bytes = Buffer.from(step, 'base64');
      await new Promise((resolve) => terminal.write(new Uint8Array(bytes), resolve));
      screens.push(screen(terminal, input.rows, input.columns));
    }
    output.sessions.push({ name: session.name, screens });
    terminal.dispose();
  }
  process.stdout.write(JSON.stringify(output));
}

main().catch((error) => {
  process.stderr.write('screen_check: ' + error.message + '\n');
  process.exit(1);
});
