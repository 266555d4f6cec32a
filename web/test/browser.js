// The page in a real browser: headless Chromium (puppeteer-core, the installed Chromium) opens
// the page from a local server and types the README's example sessions; at every key wait the
// canvas must equal the native program's snapshot of that moment, scaled to 4:3 as the window
// shows it, pixel for pixel, with the cursor where a line is being typed. Then the page's busy
// time while it waits at the menu, and its first screen and size, for the record.
// usage: node browser.js BUILD_WEB_DIR NATIVE_PROGRAM DOCS_DIR
// (TORVEK_PAGE_PICTURE=FILE.png also keeps a picture of the page with a finished display.)
// Exit status 77 (skipped) when Chromium cannot start here.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

const [webDir, nativeProgram, docsDir] = process.argv.slice(2);
const kSkipped = 77;
const kChromium = process.env.TORVEK_CHROMIUM || "/usr/bin/chromium";
const kWidth = 640;
const kHeight = 480;

let puppeteer;
try {
  puppeteer = require("puppeteer-core");
} catch (error) {
  console.log(`SKIPPED: puppeteer-core is not installed (npm ci in ${__dirname})`);
  process.exit(kSkipped);
}

// --- The native snapshots -------------------------------------------------------------------

// A PNG as 0xRRGGBB values: the palette pictures of the native program, 4 or 8 bits, or RGB.
function readPng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0, height = 0, depth = 0, type = 0;
  let palette = [];
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const kind = data.toString("latin1", offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      depth = body[8]; type = body[9];
    } else if (kind === "PLTE") {
      palette = [];
      for (let i = 0; i < body.length; i += 3) palette.push((body[i] << 16) | (body[i + 1] << 8) | body[i + 2]);
    } else if (kind === "IDAT") {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const channels = type === 3 ? 1 : type === 2 ? 3 : type === 6 ? 4 : 0;
  if (channels === 0 || (type !== 3 && depth !== 8)) throw new Error(`${file}: unexpected PNG type ${type}/${depth}`);
  const bitsPerPixel = depth * channels;
  const stride = Math.ceil((width * bitsPerPixel) / 8);
  const bpp = Math.max(1, bitsPerPixel >> 3);
  const pixels = new Uint32Array(width * height);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= bpp ? line[i - bpp] : 0, up = previous[i], corner = i >= bpp ? previous[i - bpp] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner, pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      let colour;
      if (type === 3) {
        const bit = x * depth;
        const index = (line[bit >> 3] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        colour = palette[index];
      } else {
        const i = x * channels;
        colour = (line[i] << 16) | (line[i + 1] << 8) | line[i + 2];
      }
      pixels[y * width + x] = colour;
    }
    previous = line;
  }
  return { width, height, pixels };
}

// The window's picture of a snapshot: the cursor (the two bottom lines of its cell, white on a
// graphics screen, light grey on the text screen) drawn at the native size, then stretched to
// 640 x 480 by the pixel nearest each output pixel's centre.
function windowPicture(snapshot, cursor) {
  const { width, height } = snapshot;
  const native = Uint32Array.from(snapshot.pixels);
  const cellHeight = height === 350 ? 14 : 16;
  if (cursor) {
    const colour = height === 400 ? 0xaaaaaa : 0xffffff;
    const bottom = cursor.row * cellHeight;
    for (let y = bottom - 2; y < bottom; ++y) {
      for (let x = (cursor.column - 1) * 8; x < cursor.column * 8; ++x) native[y * width + x] = colour;
    }
  }
  const out = new Uint32Array(kWidth * kHeight);
  for (let y = 0; y < kHeight; ++y) {
    const sy = Math.floor(((2 * y + 1) * height) / (2 * kHeight));
    for (let x = 0; x < kWidth; ++x) {
      out[y * kWidth + x] = native[sy * width + Math.floor(((2 * x + 1) * width) / (2 * kWidth))];
    }
  }
  return { picture: out, cellHeight, width, height };
}

// Where a line is being typed: behind the text after the last "?" prompt of the grid.
function typingCursor(text) {
  const rows = text.split("\n");
  for (let row = rows.length; row >= 1; --row) {
    const line = rows[row - 1].replace(/\s+$/, "");
    if (line.includes("?")) {
      return { row, column: line.endsWith("?") ? line.length + 2 : line.length + 1 };
    }
  }
  return null;
}

// --- The sessions ---------------------------------------------------------------------------

// Key scripts as the README's: a line end is ENTER, {ENTER} too, # starts a comment line.
function scriptKeys(script) {
  const keys = [];
  for (const line of script.split("\n")) {
    if (line.startsWith("#")) continue;
    const text = line.replace(/\{ENTER\}/g, "\n").replace(/\{CTRL\+C\}/g, "\u0003");
    for (const character of text) {
      keys.push(character === "\n" ? "Enter" : character === "\u0003" ? "Control+KeyC" : character);
    }
    keys.push("Enter");
  }
  keys.pop();  // the text after the last line end is no line

  return keys;
}

function variant(script, mode, coupler, centrode) {
  const lines = script.split("\n").filter((line) => !line.startsWith("#"));
  lines[0] = mode;
  const answers = [];
  answers.push(coupler ? "y" : "n");
  if (coupler) answers.push("0.5,4");
  answers.push(centrode ? "y" : "n");
  // Lines 1..4 are the pivots; then the coupler answer (and point) and the centrode answer.
  const rest = lines.slice(5).filter((line, i) => !(i < 3 && /^(y|n|0\.5,4)$/.test(line)));
  return [lines[0], ...lines.slice(1, 5), ...answers, ...rest].join("\n");
}

// --- The browser ----------------------------------------------------------------------------

function serve(directory) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(directory, name === "/" ? "index.html" : name);
    if (!file.startsWith(directory) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

async function launch(profile) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: kChromium, headless: true, args, timeout: 30000 });
}

async function canvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  const rgba = Buffer.from(base64, "base64");
  const out = new Uint32Array(kWidth * kHeight);
  for (let i = 0; i < out.length; ++i) out[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
  return out;
}

function differences(a, b) {
  const at = [];
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) at.push(i);
  return at;
}

// The canvas against the snapshot: exactly the window's picture with the cursor in its cell
// where a line is being typed; elsewhere with the cursor in whatever cell it stands, or none.
function compare(shown, snapshot, text, typing) {
  if (typing) {
    const cursor = typingCursor(text);
    const wanted = windowPicture(snapshot, cursor).picture;
    const diff = differences(shown, wanted);
    return diff.length === 0 ? null : `${diff.length} pixels differ (cursor expected at row ` +
      `${cursor && cursor.row}, column ${cursor && cursor.column})`;
  }
  const plain = windowPicture(snapshot, null);
  const diff = differences(shown, plain.picture);
  if (diff.length === 0) return null;
  const first = diff[0];
  const sx = Math.floor((((2 * (first % kWidth) + 1) * plain.width) / (2 * kWidth)));
  const sy = Math.floor((((2 * Math.floor(first / kWidth) + 1) * plain.height) / (2 * kHeight)));
  const cursor = { row: Math.floor(sy / plain.cellHeight) + 1, column: Math.floor(sx / 8) + 1 };
  const rest = differences(shown, windowPicture(snapshot, cursor).picture);
  return rest.length === 0 ? null : `${diff.length} pixels differ, not only a cursor`;
}

async function pressKey(page, key) {
  if (key === "Control+KeyC") {
    await page.keyboard.down("Control");
    await page.keyboard.press("KeyC");
    await page.keyboard.up("Control");
  } else {
    await page.keyboard.press(key === " " ? "Space" : key);
  }
}

async function pageBytes(page, expression) {
  const base64 = await page.evaluate((code) => {
    const bytes = eval(code);
    if (!bytes) return null;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }, expression);
  return base64 === null ? null : Buffer.from(base64, "base64");
}

function samePixels(a, b) {
  return a.width === b.width && a.height === b.height && differences(a.pixels, b.pixels).length === 0;
}

// The page's downloads against the native program's outputs of the same keys: the CSV and the
// last display's SVG byte for byte, its PNG pixel for pixel.
async function compareOutputs(page, snapshots) {
  const problems = [];
  const csv = await pageBytes(page, "torvekSession.csv()");
  if (csv === null || !csv.equals(fs.readFileSync(`${snapshots}.csv`))) {
    problems.push("the page's CSV is not the native one");
  }
  const folder = `${snapshots}-pictures`;
  const names = fs.readdirSync(folder).sort();
  for (const extension of ["svg", "png"]) {
    const last = names.filter((name) => name.endsWith(`.${extension}`)).pop();
    const name = await page.evaluate((e) => {
      const found = torvekSession.lastPicture(e);
      return found && found.name;
    }, extension);
    const bytes = await pageBytes(page, `(torvekSession.lastPicture("${extension}") || {}).bytes`);
    if (last === undefined && name === null) continue;  // no display finished, on neither side
    if (name !== last || bytes === null) {
      problems.push(`the page's last ${extension} is ${name}, natively ${last}`);
    } else if (extension === "svg" && !bytes.equals(fs.readFileSync(path.join(folder, last)))) {
      problems.push(`the page's ${name} is not the native one`);
    } else if (extension === "png") {
      const mine = path.join(os.tmpdir(), `torvek-page-${process.pid}.png`);
      fs.writeFileSync(mine, bytes);
      const same = samePixels(readPng(mine), readPng(path.join(folder, last)));
      fs.rmSync(mine);
      if (!same) problems.push(`the page's ${name} has other pixels than the native one`);
    }
  }
  return problems;
}

async function runSession(browser, url, name, script, work) {
  const snapshots = path.join(work, name);
  const keysFile = path.join(work, `${name}.keys`);
  fs.writeFileSync(keysFile, script);
  let status = 0;
  try {
    execFileSync(nativeProgram, ["--headless", "--keys", keysFile, "--snapshots", snapshots,
      "--csv", `${snapshots}.csv`, "--pictures", `${snapshots}-pictures`]);
  } catch (error) {
    status = error.status;
  }
  const keys = scriptKeys(script);
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  await page.goto(url);
  let typedInLine = 0;
  let compared = 0;
  for (let k = 0; k <= keys.length; ++k) {
    try {
      await page.waitForFunction(() => window.torvekSession &&
        (window.torvekSession.waiting || window.torvekSession.ended), { timeout: 30000 });
    } catch (error) {
      const state = await page.evaluate(() => window.torvekSession &&
        JSON.stringify({ waits: torvekSession.waits, presents: torvekSession.presents }));
      problems.push(`after ${k} of ${keys.length} keys the page neither waits nor ends: ${state}`);
      break;
    }
    const state = await page.evaluate(() => ({ presents: torvekSession.presents,
      ended: torvekSession.ended, exitStatus: torvekSession.exitStatus }));
    if (state.ended) {
      // Keys left over after Q are never read, by either program.
      const nativeWaits = fs.readdirSync(snapshots).filter((name) => name.endsWith(".png")).length;
      if (state.presents !== nativeWaits) {
        problems.push(`the page ended after ${state.presents} pictures, natively ${nativeWaits}`);
      }
      if (state.exitStatus !== status) problems.push(`exit status ${state.exitStatus}, natively ${status}`);
      const ending = await page.$eval("#status", (element) => element.textContent);
      const expected = { 0: "The session has ended.", 1: "fatal error", 2: "Ctrl+C" }[status];
      if (!ending.includes(expected) || !ending.includes("Start again")) {
        problems.push(`the page's last line reads "${ending}"`);
      }
      problems.push(...await compareOutputs(page, snapshots));
      break;
    }
    if (k === keys.length) {
      problems.push("the page still waits after the last key");
      break;
    }
    const number = String(state.presents).padStart(4, "0");
    const png = path.join(snapshots, `${number}.png`);
    if (!fs.existsSync(png)) {
      problems.push(`wait ${k + 1}: the page showed ${state.presents} pictures, natively there is no ${number}.png`);
      break;
    }
    const shown = await canvasPixels(page);
    const text = fs.readFileSync(path.join(snapshots, `${number}.txt`), "utf8");
    const problem = compare(shown, readPng(png), text, typedInLine > 0);
    ++compared;
    if (problem) {
      problems.push(`wait ${k + 1} (snapshot ${number}): ${problem}`);
      break;
    }
    const key = keys[k];
    typedInLine = key === "Enter" || key === "Control+KeyC" ? 0 : typedInLine + 1;  // line ends
    await pressKey(page, key);
  }
  await page.close();
  return { compared, problems };
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-browser-"));
  const profile = path.join(work, "profile");
  let browser;
  try {
    browser = await launch(profile);
  } catch (error) {
    console.log(`SKIPPED: Chromium cannot start here (${kChromium}): ${error.message.split("\n")[0]}`);
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(kSkipped);
  }
  const server = await serve(path.resolve(webDir));
  const url = `http://127.0.0.1:${server.address().port}/`;
  let failed = false;
  try {
    const allPositions = fs.readFileSync(path.join(docsDir, "all-positions-vga.keys"), "utf8");
    const couplerPath = fs.readFileSync(path.join(docsDir, "coupler-path-ega.keys"), "utf8");
    const sessions = [
      ["all-positions-vga", allPositions],
      ["coupler-path-ega", couplerPath],
      ["all-positions-ega", variant(allPositions, "1", false, false)],
      ["coupler-path-vga", variant(couplerPath, "2", true, false)],
      ["centrode-ega", variant(allPositions, "1", false, true)],
      ["centrode-vga", variant(allPositions, "2", false, true)],
      // The fatal stop and Ctrl+C in a typed line: the page ends as the program does.
      ["overflow", "1\n-3.4E38,0\n3.4E38,0\n4,0\n1,3\nn\nn\n\n\n x\n"],
      ["break", "2\n0,0\n0,{CTRL+C} \n"],
    ];
    let menuWait = 0;
    for (const [name, script] of sessions) {
      const result = await runSession(browser, url, name, script, work);
      if (menuWait === 0) menuWait = result.compared;
      console.log(`${name}: ${result.compared} key waits compared` +
        (result.problems.length ? `; ${result.problems.join("; ")}` : ", all equal"));
      if (result.problems.length) failed = true;
    }

    // At the menu, waiting: the page's busy time over three seconds.
    const page = await browser.newPage();
    await page.setViewport({ width: 1300, height: 1080 });
    await page.goto(url);
    const script = scriptKeys(allPositions);
    const waiting = () => page.waitForFunction(
      () => window.torvekSession && window.torvekSession.waiting, { timeout: 30000 });
    // The first session's keys up to its last wait, the menu after the display.
    const keysToMenu = script.slice(0, menuWait - 1);
    for (const [i, key] of keysToMenu.entries()) {
      await waiting();
      // A picture of the page with the finished display, when one is asked for.
      if (i === keysToMenu.length - 1 && process.env.TORVEK_PAGE_PICTURE) {
        await page.screenshot({ path: process.env.TORVEK_PAGE_PICTURE });
      }
      await pressKey(page, key);
    }
    await waiting();
    // PrintScreen at the menu saves the screen as the native snapshot shows it (no cursor).
    await page.keyboard.press("PrintScreen");
    await page.waitForFunction(() => torvekSession.saved.length === 1 && torvekSession.waiting,
      { timeout: 10000 });
    const saved = await pageBytes(page, "torvekSession.saved[0]");
    const savedFile = path.join(work, "print-screen.png");
    fs.writeFileSync(savedFile, saved);
    const menuSnapshot = path.join(work, "all-positions-vga",
      `${String(menuWait).padStart(4, "0")}.png`);
    if (!samePixels(readPng(savedFile), readPng(menuSnapshot))) {
      console.log("PrintScreen saved other pixels than the native snapshot of the menu");
      failed = true;
    } else {
      console.log("PrintScreen at the menu saved the native snapshot's pixels");
    }
    // ... and beside it the session's tables so far, as the native --csv has them.
    const tables = await pageBytes(page, "torvekSession.savedTables[0] || null");
    if (tables === null || !tables.equals(fs.readFileSync(path.join(work, "all-positions-vga.csv")))) {
      console.log("PrintScreen at the menu saved no tables, or others than the native --csv");
      failed = true;
    } else {
      console.log("PrintScreen at the menu saved the tables beside the screen");
    }
    const before = await page.metrics();
    await new Promise((resolve) => setTimeout(resolve, 3000));
    const after = await page.metrics();
    const busy = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
    const firstScreen = await page.evaluate(() => torvekSession.firstScreenMs);
    console.log(`busy at the menu: ${(busy * 100).toFixed(2)} % of ` +
      `${(after.Timestamp - before.Timestamp).toFixed(1)} s; first screen after ${firstScreen.toFixed(0)} ms`);
    if (!(busy < 0.02)) {
      console.log("the waiting page is busy for 2 % or more of the time");
      failed = true;
    }
    // Q ends the session: the page says so and offers to start again.
    await page.keyboard.press("Q");
    await page.waitForFunction(() => torvekSession.ended, { timeout: 10000 });
    const ending = await page.$eval("#status", (element) => element.textContent);
    if (!/ended/.test(ending) || !/Start again/.test(ending)) {
      console.log(`the end of the session reads "${ending}"`);
      failed = true;
    }
    await page.click("#status button");
    await page.waitForFunction(() => !torvekSession.ended && torvekSession.waiting, { timeout: 10000 });
    console.log(`after the end: "${ending}"; started again`);
    // A thousand keys typed at once are read one by one with the browser's own tasks in
    // between: a task posted again and again runs about once per key while the queue drains.
    const ticks = await page.evaluate(() => new Promise((resolve) => {
      const session = torvekSession;
      for (let i = 0; i < 1000; ++i) session.type(49);  // "1"
      let count = 0;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        if (session.keys.length === 0) {
          resolve(count);
        } else {
          ++count;
          channel.port2.postMessage(0);
        }
      };
      channel.port2.postMessage(0);
    }));
    console.log(`1000 keys typed at once: the page ran ${ticks} tasks of its own meanwhile`);
    if (!(ticks >= 500)) {
      console.log("a queue of keys holds the page until it is empty");
      failed = true;
    }
    await page.close();
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => {
  console.log(`FAILED: ${error.stack}`);
  process.exit(1);
});
