// The job of trelo-cli's table output done with the knx.js address codec
// (npm package knx): each line of standard input, a 3-level group address,
// becomes "hex TAB 2-level TAB 3-level TAB message". Run by
// bench/peer_bench.sh, which installs the package into a scratch folder and
// passes it in NODE_PATH.
'use strict';
const { TYPE, parse, toString } = require('knx/src/Address');
const fs = require('fs');

const input = fs.readFileSync(0, 'latin1');
const lines = input.split('\n');
if (lines[lines.length - 1] === '') lines.pop();

const out = [];
let pending = 0;
const flush = () => {
  fs.writeSync(1, out.join(''));
  out.length = 0;
  pending = 0;
};
for (const line of lines) {
  const address = parse(line, TYPE.GROUP);
  const hex = address.toString('hex').toUpperCase();
  const twoLevel = toString(address, TYPE.GROUP, true);
  const threeLevel = toString(address, TYPE.GROUP, false);
  out.push(`${hex}\t${twoLevel}\t${threeLevel}\t${line}\n`);
  if (++pending === 65536) flush();
}
flush();
