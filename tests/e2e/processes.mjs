// What /proc tells of a running program: its process tree, the memory of a set of
// processes, and one process's open descriptors and threads.
import {readdirSync, readFileSync} from 'node:fs';

export function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
}

// `pid` and every process below it, parents before their children.
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry))
      continue;
    try {
      const ppid = parentOf(entry);
      if (!children.has(ppid))
        children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* the process ended meanwhile */
    }
  }
  const all = [pid];
  for (let i = 0; i < all.length; ++i)
    all.push(...(children.get(all[i]) ?? []));
  return all;
}

// The sum of one field of smaps_rollup ("Pss", "Rss") over `pids`, in KiB.
export function memoryKiB(pids, field) {
  let total = 0;
  for (const pid of pids) {
    const text = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    total += Number(new RegExp(`^${field}:\\s+(\\d+)`, 'm').exec(text)[1]);
  }
  return total;
}

export function openDescriptors(pid) {
  return readdirSync(`/proc/${pid}/fd`).length;
}

// The names of the threads of `pid` (at most 15 characters each, as the kernel keeps them).
export function threadNames(pid) {
  const names = [];
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    try {
      names.push(readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim());
    } catch { /* the thread ended meanwhile */
    }
  }
  return names.sort();
}
