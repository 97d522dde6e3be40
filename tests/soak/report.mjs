// The soak test's report among its artefacts: soak.csv with one row per checkpoint and
// soak.png, gnuplot's picture of the memory over the dictations and, once it is known, the
// limit that the memory at the end has to stay below.
import {execFileSync} from 'node:child_process';
import {writeFileSync} from 'node:fs';
import {join} from 'node:path';

const COLUMNS = [
  'dictations', 'seconds', 'pss_kib', 'vorla_pss_kib', 'fds', 'threads', 'processes',
  'history_entries', 'stats_dictations'
];

export function writeReport(artefacts, rows, memoryLimitKiB) {
  const csv = join(artefacts, 'soak.csv');
  writeFileSync(csv, [COLUMNS.join(','), ...rows.map((row) => COLUMNS.map((c) => row[c]).join(','))]
                         .join('\n') + '\n');
  const plot = [
    `set terminal png size 960,540`,
    `set output '${join(artefacts, 'soak.png')}'`,
    `set datafile separator ','`,
    `set key autotitle columnhead left bottom`,
    `set title 'Vorla soak: memory of vorla and its web engine processes'`,
    `set xlabel 'dictations'`,
    `set ylabel 'PSS (MiB)'`,
    `set yrange [0:*]`,
    `set grid`,
    `plot '${csv}' using 1:($3/1024) with linespoints title 'all processes', ` +
        `'' using 1:($4/1024) with linespoints title 'vorla itself'` +
        (memoryLimitKiB ? `, ${memoryLimitKiB / 1024} with lines dashtype 2 title 'limit at the end'` : ''),
  ].join('\n');
  if (rows.length > 1)  // a line needs two points
    execFileSync('gnuplot', [], {input: plot});
}
