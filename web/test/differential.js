// Differential test: random sessions typed into the native program and into the WebAssembly
// one under node (torvek-headless.js) must give byte-identical transcripts, position tables
// (--csv) and exit statuses.
// usage: node differential.js NATIVE WEB_JS [--sessions N] [--seed S] [--jobs J] [--keep DIR]
"use strict";

const { execFile } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : fallback;
}
const [nativeProgram, webProgram] = args;
const sessions = Number(option("--sessions", "1000"));
const seed = Number(option("--seed", "20261222"));
const jobs = Number(option("--jobs", String(Math.max(1, os.cpus().length))));
const keep = option("--keep", null);
if (!nativeProgram || !webProgram) {
  console.error("usage: node differential.js NATIVE WEB_JS [--sessions N] [--seed S] [--jobs J]");
  process.exit(64);
}

// A small fixed-seed generator (mulberry32), so that every run types the same sessions.
function generator(state) {
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
const random = generator(seed);
const pick = (list) => list[Math.floor(random() * list.length)];
const between = (low, high) => low + random() * (high - low);

// Ordinary coordinates: a few units, zero to three decimals.
function ordinaryNumber() {
  const value = between(-12, 12);
  const text = value.toFixed(pick([0, 1, 1, 2, 3]));
  return text === "-0" ? "0" : text;
}
// Hostile coordinates: many orders of magnitude apart, the float's extremes and beyond.
function hostileNumber() {
  return pick([
    () => `${pick(["", "-"])}${between(1, 9).toFixed(3)}E${Math.floor(between(-45, 39))}`,
    () => pick(["3.402823E38", "-3.402823E+38", "3.4028235E38", "1.175494E-38", "1E-45",
      "-1.4E-45", "1E38", "9.999999E37", "0", "-0", "1E-7", "16777217", "1E39", "65504"]),
    () => `${pick(["", "-"])}${Math.floor(between(1, 9))}${"0".repeat(Math.floor(between(5, 12)))}`,
    () => `.${"0".repeat(Math.floor(between(4, 9)))}${Math.floor(between(1, 999))}`,
    () => ordinaryNumber(),
  ])();
}
function point(number) {
  return `${number()},${number()}`;
}

// The range: the angle and the increment lines, ENTER for a default; every sign.
function rangeLines(hostile) {
  const angle = pick(["", "", "360", "90", "-90", "45.5", "-270", "720", "0", "15", "1000"]);
  const increments = ["", "", "10", "-10", "5", "-7.5", "30", "-45", "2.5", "60", "0"];
  if (hostile) increments.push("1E-30", "-1E30", "3.4E38", "1E-45");
  return [angle, pick(increments)];
}

// Keys after the first sweep: table pauses, the graphics prompt, any-key waits and the menu.
function tail(hostile) {
  const keys = [];
  const menu = ["D", "C", "P", "R", "N", "d", "c", "p", "r", "X", " "];
  const steps = Math.floor(between(2, 9));
  for (let i = 0; i < steps; ++i) {
    keys.push("{ENTER}".repeat(Math.floor(between(1, 8))), " ", "{ENTER}");
    const choice = pick(menu);
    keys.push(choice);
    if ("Pp".includes(choice)) keys.push(`${point(hostile ? hostileNumber : ordinaryNumber)}\n`);
    if ("Rr".includes(choice)) keys.push(`${rangeLines(hostile).join("\n")}\n`);
    if ("Nn".includes(choice)) keys.push(dataLines(hostile).join("\n") + "\n");
  }
  if (random() < 0.8) keys.push("{ENTER}".repeat(12), " {ENTER}Q");
  return keys.join("");
}

function dataLines(hostile) {
  const number = hostile ? hostileNumber : ordinaryNumber;
  const lines = [point(number), point(number), point(number), point(number)];
  const withPoint = random() < 0.5;
  lines.push(withPoint ? pick(["y", "Y"]) : pick(["n", "N"]));
  if (withPoint) lines.push(point(number));
  lines.push(random() < 0.4 ? "y" : "n");
  lines.push(...rangeLines(hostile));
  return lines;
}

function session(hostile) {
  const lines = [pick(["1", "2", "1", "2", "3"]), ...dataLines(hostile)];
  return `${lines.join("\n")}\n${tail(hostile)}\n`;
}

// command: the program and the arguments before the options (node and the script).
// The transcript and the CSV of the position tables, both compared.
function run(command, keysFile, transcript) {
  const csv = `${transcript}.csv`;
  return new Promise((resolve) => {
    execFile(command[0], [...command.slice(1), "--headless", "--keys", keysFile,
      "--transcript", transcript, "--csv", csv], { timeout: 120000, maxBuffer: 1 << 24 },
    (error, stdout, stderr) => {
      const status = error ? (error.code ?? `signal ${error.signal}`) : 0;
      const read = (file) => (fs.existsSync(file) ? fs.readFileSync(file) : null);
      resolve({ status, stderr, transcript: read(transcript), csv: read(csv) });
      fs.rmSync(csv, { force: true });
    });
  });
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-differential-"));
  const hostileShare = 0.3;
  const cases = [];
  for (let i = 0; i < sessions; ++i) {
    const hostile = i >= sessions * (1 - hostileShare);
    cases.push({ index: i, hostile, keys: session(hostile) });
  }
  const counts = { ordinary: 0, hostile: 0, same: 0, differ: 0, differHostile: 0 };
  // What the sessions went through, from the native transcripts: the test must keep reaching
  // these paths, not only agree.
  const reached = { "locks part-way": 0, "a fatal error": 0, "the graphics": 0,
    "a coupler point": 0 };
  const marks = { "locks part-way": "Linkage cannot be assembled for THETA=",
    "a fatal error": "Hit any key to return to system", "the graphics": "Press ENTER for graphic display",
    "a coupler point": "Enter coupler point coordinates" };
  const statuses = {};
  const differing = [];
  let next = 0;
  async function worker() {
    while (next < cases.length) {
      const c = cases[next++];
      const keysFile = path.join(work, `${c.index}.keys`);
      fs.writeFileSync(keysFile, c.keys);
      const native = await run([nativeProgram], keysFile, path.join(work, `${c.index}.native.txt`));
      const web = await run([process.execPath, webProgram], keysFile,
        path.join(work, `${c.index}.web.txt`));
      ++counts[c.hostile ? "hostile" : "ordinary"];
      statuses[native.status] = (statuses[native.status] || 0) + 1;
      const text = native.transcript === null ? "" : native.transcript.toString("latin1");
      for (const [what, mark] of Object.entries(marks)) if (text.includes(mark)) ++reached[what];
      const same = native.status === web.status && native.transcript !== null &&
        web.transcript !== null && native.transcript.equals(web.transcript) &&
        native.csv !== null && web.csv !== null && native.csv.equals(web.csv);
      if (same) {
        ++counts.same;
      } else {
        ++counts.differ;
        if (c.hostile) ++counts.differHostile;
        differing.push({ index: c.index, hostile: c.hostile, native: native.status,
          web: web.status, stderr: web.stderr.slice(0, 200) });
        if (keep) {
          fs.mkdirSync(keep, { recursive: true });
          for (const name of [`${c.index}.keys`, `${c.index}.native.txt`, `${c.index}.web.txt`]) {
            const from = path.join(work, name);
            if (fs.existsSync(from)) fs.copyFileSync(from, path.join(keep, name));
          }
        }
      }
      for (const name of [`${c.index}.keys`, `${c.index}.native.txt`, `${c.index}.web.txt`]) {
        fs.rmSync(path.join(work, name), { force: true });
      }
    }
  }
  await Promise.all(Array.from({ length: jobs }, worker));
  fs.rmSync(work, { recursive: true, force: true });

  console.log(`${sessions} sessions (seed ${seed}): ${counts.ordinary} ordinary, ` +
    `${counts.hostile} hostile`);
  console.log(`exit statuses (native): ${JSON.stringify(statuses)}`);
  console.log(`sessions that reached ${Object.entries(reached).map(([w, n]) => `${w}: ${n}`)
    .join(", ")}`);
  console.log(`identical transcripts, tables and statuses: ${counts.same}; differing: ${counts.differ} ` +
    `(${counts.differHostile} of them hostile)`);
  for (const d of differing.slice(0, 20)) console.log(`  differs: ${JSON.stringify(d)}`);
  const thin = Object.entries(reached).filter(([, n]) => n < sessions / 50);
  for (const [what] of thin) console.log(`too few sessions reached ${what}`);
  process.exit(counts.differ === 0 && thin.length === 0 ? 0 : 1);
}

main();
