// What a DOS file name typed at the write prompt names in the browser.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const {tildocDosName} = require(path.join(__dirname, '../../src/web/machine.js'));

const bytes = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));

test('names become printers, the console, devices, downloads or nothing', () => {
  const cases = [
    ['OUT.TXT', {kind: 'file', name: 'OUT.TXT', inDirectory: false}],
    ['  spaced.txt ', {kind: 'file', name: 'spaced.txt', inDirectory: false}],
    ['C:\\DOCS\\OUT.TXT', {kind: 'file', name: 'OUT.TXT', inDirectory: true}],
    ['a:out', {kind: 'file', name: 'out', inDirectory: true}],
    ['PRN', {kind: 'printer', name: 'PRN'}],
    ['lpt2', {kind: 'printer', name: 'LPT2'}],
    ['LPT1:', {kind: 'printer', name: 'LPT1'}],
    ['prn.txt', {kind: 'printer', name: 'PRN'}],
    ['LPT4', {kind: 'file', name: 'LPT4', inDirectory: false}],
    ['NUL', {kind: 'null', name: 'NUL'}],
    ['\\DEV\\NUL', {kind: 'null', name: 'NUL'}],
    ['CON', {kind: 'console', name: 'CON'}],
    ['con.txt', {kind: 'console', name: 'CON'}],
    ['AUX', {kind: 'device', name: 'AUX'}],
    ['com3.dat', {kind: 'device', name: 'COM3'}],
    ['', {kind: 'invalid', name: ''}],
    ['a*b', {kind: 'invalid', name: 'a*b'}],
    ['x?', {kind: 'invalid', name: 'x?'}],
    ['C:\\', {kind: 'invalid', name: 'C:\\'}],
  ];
  for (const [typed, named] of cases) {
    assert.deepStrictEqual(tildocDosName(bytes(typed)), named, typed);
  }
});
