// Parses a delimited file with papaparse, detecting the delimiter, and
// prints the time from reading the file to the parsed rows.
const fs = require('fs');
const Papa = require('papaparse');
const start = process.hrtime.bigint();
const text = fs.readFileSync(process.argv[2], 'latin1');
const parsed = Papa.parse(text, { delimiter: '' });
const seconds = Number(process.hrtime.bigint() - start) / 1e9;
console.log(`papaparse: ${parsed.data.length} rows in ${seconds.toFixed(2)} s`);
