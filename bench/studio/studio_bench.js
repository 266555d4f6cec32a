// The studio measured in headless Chromium: its code gzipped (beside the program's page), the
// first frame it can be dragged in after the page starts loading, the time from a pointer move
// to the drawn frame while B1 is dragged (a full turn at 1 and at 0.1 degree; beside it, as a
// reference in the same run, a pan of the view that solves nothing), and the JavaScript heap
// and page memory before and after a long drag. Then, for each site given, in turns in one run:
// A1 dragged round A0 over a full turn in 1 degree pointer steps, at 4x CPU throttling (the
// DevTools protocol's) and without it: the frames' intervals, the pointer handlers' time and
// the time from a move to the frame that shows it.
// usage: node bench/studio/studio_bench.js BUILD_WEB_DIR/site [OTHER_SITE...] [DRAG_SECONDS]
// (puppeteer-core from web/test/node_modules: run npm ci there first)
"use strict";

const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const puppeteer = require(path.join(__dirname, "..", "..", "web", "test", "node_modules", "puppeteer-core"));

const kArguments = process.argv.slice(2);
const sites = kArguments.filter((a) => !/^\d+(\.\d+)?$/.test(a)).map((a) => path.resolve(a));
if (!sites.length) sites.push(path.resolve("build-web/site"));
const site = sites[0];
const dragSeconds = Number(kArguments.find((a) => /^\d+(\.\d+)?$/.test(a)) || 120);

function serve(directory) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".css": "text/css" };
  const server = http.createServer((request, response) => {
    const file = path.join(directory, decodeURIComponent(new URL(request.url, "http://x").pathname));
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

function gzipped(files) {
  let raw = 0, gz = 0;
  for (const f of files) {
    const data = fs.readFileSync(path.join(site, f));
    raw += data.length;
    gz += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gz };
}

const kb = (n) => `${(n / 1024).toFixed(0)} kB`;
const percentile = (values, p) => {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

// Moves the pointer over `name` in a circle for `moves` moves; per move, the time from the
// event to the end of its drawing and to the next animation frame.
async function dragTimes(page, name, moves) {
  await page.evaluate(() => {
    window.__times = [];
    let began = 0;
    // Capture on the window runs before the view's own handler, bubbling after it: the work.
    window.addEventListener("pointermove", () => { began = performance.now(); }, true);
    window.addEventListener("pointermove", (e) => {
      if (!e.buttons) return;
      const now = performance.now();
      const drawn = now - e.timeStamp, work = now - began;
      requestAnimationFrame(() => window.__times.push([drawn, performance.now() - e.timeStamp, work]));
    });
  });
  const start = name ? await page.evaluate((n) => window.torvekStudio.clientPoint(n), name)
    : await page.evaluate(() => { const r = document.getElementById("view-canvas").getBoundingClientRect(); return { x: r.left + 30, y: r.top + 30 }; });
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let i = 1; i <= moves; ++i) {
    const a = (i / 60) * 2 * Math.PI;
    await page.mouse.move(start.x + 12 * Math.sin(a), start.y + 12 * (1 - Math.cos(a)));
  }
  await page.mouse.up();
  await new Promise((r) => setTimeout(r, 100));
  const times = await page.evaluate(() => window.__times);
  return { drawn: times.map((t) => t[0]), frame: times.map((t) => t[1]), work: times.map((t) => t[2]) };
}

// A1 dragged round A0 along its crank circle, a full turn in 1 degree pointer steps, at a CPU
// throttling rate (1 is none): every frame's interval while the pointer is down (a frame asked
// for at every frame), the pointer handlers' time per move (window capture to window bubble:
// every handler on the path), and per move the time from the event to the end of the frame
// after it (the page's own frame callbacks, asked for in its handler, run before this one).
async function fullTurn(page, cdp, rate) {
  await page.evaluate(() => {
    window.__turn = { frames: [], handlers: [], shown: [], down: false };
    const t = window.__turn;
    let began = 0;
    window.addEventListener("pointermove", () => { began = performance.now(); }, true);
    window.addEventListener("pointermove", (e) => {
      if (!e.buttons) return;
      t.handlers.push(performance.now() - began);
      const stamp = e.timeStamp;
      requestAnimationFrame(() => t.shown.push(performance.now() - stamp));
    });
    let last = null;
    const frame = (now) => {
      if (t.down && last !== null) t.frames.push(now - last);
      last = t.down ? now : null;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
  const [a0, a1] = await page.evaluate(() => [window.torvekStudio.clientPoint("a0"), window.torvekStudio.clientPoint("a1")]);
  const radius = Math.hypot(a1.x - a0.x, a1.y - a0.y), from = Math.atan2(a1.y - a0.y, a1.x - a0.x);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await page.mouse.move(a1.x, a1.y);
  await page.mouse.down();
  await page.evaluate(() => { window.__turn.down = true; });
  for (let i = 1; i <= 360; ++i) {
    const a = from - (i * Math.PI) / 180;
    await page.mouse.move(a0.x + radius * Math.cos(a), a0.y + radius * Math.sin(a));
  }
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.evaluate(() => { window.__turn.down = false; });
  await page.mouse.up();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
  return page.evaluate(() => window.__turn);
}

// The full turn of A1 on each site in turns, twice, at 4x throttling and without.
async function compareSites(browser) {
  const servers = await Promise.all(sites.map((s) => serve(s)));
  const rows = [];
  for (const rate of [4, 1]) {
    for (let round = 0; round < 2; ++round) {
      for (const [k, s] of sites.entries()) {
        const page = await browser.newPage();
        await page.setViewport({ width: 1280, height: 800 });
        const cdp = await page.createCDPSession();
        await page.goto(`http://127.0.0.1:${servers[k].address().port}/studio.html`);
        await page.waitForFunction(() => document.body.dataset.ready === "true");
        const t = await fullTurn(page, cdp, rate);
        await page.close();
        const f = (values, p) => percentile(values, p).toFixed(1);
        const row = `${rate}x, ${path.relative(process.cwd(), s) || s}: frame interval p50 ${f(t.frames, 0.5)} ms, ` +
          `p95 ${f(t.frames, 0.95)} ms (${t.frames.length} frames, ${(1000 * t.frames.length / t.frames.reduce((a, b) => a + b, 0)).toFixed(0)} a second); ` +
          `handlers p50 ${f(t.handlers, 0.5)} ms, p95 ${f(t.handlers, 0.95)} ms; move to its frame p50 ` +
          `${f(t.shown, 0.5)} ms, p95 ${f(t.shown, 0.95)} ms (${t.handlers.length} moves)`;
        console.log(row);
        rows.push(row);
      }
    }
  }
  for (const server of servers) server.close();
  return rows;
}

async function main() {
  const studioFiles = fs.readdirSync(site).filter((f) => f.startsWith("studio"));
  const onDemand = studioFiles.filter((f) => f.startsWith("studio-design"));
  const atStart = studioFiles.filter((f) => !onDemand.includes(f));
  const pageFiles = ["index.html", "torvek-page.js", "torvek.js", "torvek.wasm"];
  const start = gzipped(atStart), design = gzipped(onDemand), program = gzipped(pageFiles);
  console.log(`studio code loaded with the page: ${kb(start.raw)}, ${kb(start.gz)} gzipped (${atStart.length} files); ` +
    `the design worker's, fetched on the first design: ${kb(design.raw)}, ${kb(design.gz)} gzipped; ` +
    `all: ${kb(start.gz + design.gz)} gzipped; the program's page beside it: ${kb(program.raw)}, ${kb(program.gz)} gzipped`);

  const server = await serve(site);
  const url = `http://127.0.0.1:${server.address().port}/studio.html`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-studio-bench-"));
  const args = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
  if (process.env.TORVEK_STUDIO_BENCH_TURN_ONLY) {
    await compareSites(browser);
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
    return;
  }
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });

  // The first draggable frame: performance.now() counts from the start of the navigation.
  const firsts = [];
  for (let i = 0; i < 7; ++i) {
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.ready === "true");
    firsts.push(await page.evaluate(() => window.torvekStudio.ready.then(() => performance.now())));
  }
  console.log(`first draggable frame: median ${percentile(firsts, 0.5).toFixed(0)} ms, ` +
    `largest ${Math.max(...firsts).toFixed(0)} ms after the page starts loading (7 loads)`);

  for (const [label, step, name] of [["B1 dragged, full turn at 1 deg", 1, "b1"],
    ["B1 dragged, full turn at 0.1 deg", 0.1, "b1"], ["reference: the view panned, nothing solved", 1, null]]) {
    await page.goto(url);
    await page.waitForFunction(() => document.body.dataset.ready === "true");
    await page.click("#step", { clickCount: 3 });
    await page.keyboard.type(String(step));
    await page.keyboard.press("Enter");
    const t = await dragTimes(page, name, 300);
    console.log(`${label}: move to drawn p50 ${percentile(t.drawn, 0.5).toFixed(1)} ms, ` +
      `p95 ${percentile(t.drawn, 0.95).toFixed(1)} ms; move to the next frame p50 ` +
      `${percentile(t.frame, 0.5).toFixed(1)} ms, p95 ${percentile(t.frame, 0.95).toFixed(1)} ms; the page's own ` +
      `work (solve, draw, fields, charts) p50 ${percentile(t.work, 0.5).toFixed(1)} ms, p95 ${percentile(t.work, 0.95).toFixed(1)} ms (${t.drawn.length} moves)`);
  }

  // Memory over a long drag at 1 degree.
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.ready === "true");
  const cdp = await page.createCDPSession();
  const heap = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    const m = await page.metrics();
    return { js: m.JSHeapUsedSize, nodes: m.Nodes };
  };
  const before = await heap();
  const started = Date.now();
  let moves = 0;
  const b1 = await page.evaluate(() => window.torvekStudio.clientPoint("b1"));
  await page.mouse.move(b1.x, b1.y);
  await page.mouse.down();
  while (Date.now() - started < dragSeconds * 1000) {
    const a = (moves / 60) * 2 * Math.PI;
    await page.mouse.move(b1.x + 12 * Math.sin(a), b1.y + 12 * (1 - Math.cos(a)));
    ++moves;
  }
  await page.mouse.up();
  const after = await heap();
  console.log(`memory over ${dragSeconds} s of dragging (${moves} moves): JS heap ${kb(before.js)} -> ` +
    `${kb(after.js)} after collection; DOM nodes ${before.nodes} -> ${after.nodes}`);
  await page.close();
  await compareSites(browser);
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}

main();
