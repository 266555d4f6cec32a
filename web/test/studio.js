// The studio (studio.html) in headless Chromium, driven as a user drives it: real pointer
// events on the pivots, typed fields, the keyboard alone, the file picker and downloads; its
// numbers and exports compared with the native `torvek analyse` of the same linkage. Every
// case also checks that the page asks for nothing outside its folder and logs no error.
// usage: node studio.js BUILD_WEB_DIR NATIVE_PROGRAM CASE...   (cases: see kCases; "all")
// TORVEK_STUDIO_SHOTS=DIR keeps the screenshots of the "screens" case there.
// Exit status 77 (skipped) when Chromium cannot start here.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");

const [webDir, nativeProgram, ...caseNames] = process.argv.slice(2);
const kSkipped = 77;
const kChromium = process.env.TORVEK_CHROMIUM || "/usr/bin/chromium";

let puppeteer;
try {
  puppeteer = require("puppeteer-core");
} catch (error) {
  console.log(`SKIPPED: puppeteer-core is not installed (npm ci in ${__dirname})`);
  process.exit(kSkipped);
}

const kCurveColour = [0xcc, 0x79, 0xa7];
const kCrankColour = [0x00, 0x72, 0xb2];

// --- The page's folder, served as any static host would, every request recorded -------------

function serve(directory) {
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
    ".css": "text/css", ".json": "application/json" };
  const requests = [];
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    const file = path.join(directory, name === "/" ? "studio.html" : name);
    const found = file.startsWith(directory) && fs.existsSync(file) && !fs.statSync(file).isDirectory();
    requests.push({ name, found });
    if (!found) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve({ server, requests })));
}

async function launch(profile) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({ executablePath: kChromium, headless: true, args, timeout: 30000 });
}

class Failure extends Error {}
function check(condition, message) {
  if (!condition) throw new Failure(message);
}

// A page of the studio, its console errors and the requests it makes to anywhere.
async function openStudio(context, { width = 1280, height = 800, fragment = "" } = {}) {
  const page = await context.browser.newPage();
  const problems = [];
  page.on("console", (m) => { if (m.type() === "error" || m.type() === "warning") problems.push(`console ${m.type()}: ${m.text()}`); });
  page.on("pageerror", (e) => problems.push(`page error: ${e.message}`));
  page.on("request", (r) => {
    const url = r.url();
    if (url.startsWith("data:") || url.startsWith("blob:")) return;
    if (!url.startsWith(context.origin + "/")) problems.push(`a request outside the page's folder: ${url}`);
  });
  page.on("requestfailed", (r) => problems.push(`request failed: ${r.url()}`));
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: context.downloads, eventsEnabled: true });
  await page.goto(`${context.origin}/studio.html${fragment}`);
  await page.waitForFunction(() => document.body.dataset.ready === "true", { timeout: 15000 });
  page.problems = problems;
  return page;
}

function closeStudio(context, page) {
  const problems = page.problems.slice();
  for (const r of context.requests) if (!r.found) problems.push(`a request for a file that is not there: ${r.name}`);
  context.requests.length = 0;
  check(problems.length === 0, problems.join("; "));
  return page.close();
}

// The file a click downloads, once it is complete.
async function downloaded(context, page, selector) {
  for (const f of fs.readdirSync(context.downloads)) fs.rmSync(path.join(context.downloads, f));
  // The button's panel is opened as a user opens it.
  const panel = await page.$eval(selector, (e) => { const d = e.closest("details"); return d && !d.open ? d.id : null; });
  if (panel) await page.click(`#${panel} > summary`);
  await page.click(selector);
  for (let i = 0; i < 100; ++i) {
    const files = fs.readdirSync(context.downloads).filter((f) => !f.endsWith(".crdownload"));
    if (files.length) return { name: files[0], data: fs.readFileSync(path.join(context.downloads, files[0])) };
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Failure(`${selector} downloaded nothing (${(page.problems || []).join("; ")}; status: ${await page.$eval("#status", (e) => e.textContent)})`);
}

// `torvek analyse FILE` of the page's linkage file (its JSON), in a format.
let nativeRuns = 0;
function nativeAnalyse(linkage, format) {
  const file = path.join(os.tmpdir(), `torvek-studio-${process.pid}-${++nativeRuns}.json`);
  fs.writeFileSync(file, JSON.stringify(linkage));
  try {
    return execFileSync(nativeProgram, ["analyse", file, "--format", format],
      { stdio: ["ignore", "pipe", "pipe"], maxBuffer: 1 << 28 });
  } finally {
    fs.rmSync(file, { force: true });
  }
}

function nativeCsv(linkage) {
  return nativeAnalyse(linkage, "csv");
}

// `torvek analyse FILE --dxf DRAWING.dxf` of the page's linkage file: the drawing's bytes.
function nativeDxf(linkage) {
  const file = path.join(os.tmpdir(), `torvek-studio-${process.pid}-${++nativeRuns}.json`);
  const drawing = file.replace(/\.json$/, ".dxf");
  fs.writeFileSync(file, JSON.stringify(linkage));
  try {
    execFileSync(nativeProgram, ["analyse", file, "--dxf", drawing, "--output", "/dev/null"],
      { stdio: ["ignore", "ignore", "pipe"] });
    return fs.readFileSync(drawing);
  } finally {
    fs.rmSync(file, { force: true });
    fs.rmSync(drawing, { force: true });
  }
}

// The linkages whose exports are compared with the command's: the page's first one (null) and
// others by their points and lengths, with units and without, each driver.
const kExportLinkages = [
  null,
  { torvek: 1, name: "rocker through limits", unit: "mm",
    linkage: { a0: [0, 0], a1: [0.3, 1.7], b0: [4.1, 0.2], b1: [3.3, 3.9], p1: [1.9, 4.4] },
    motion: { driver: "rocker", step: 0.5, speed: 2.5, acceleration: -0.75, through_limits: true } },
  { torvek: 1, name: "coupler to a limit", unit: "in",
    linkage: { a0: [0, 0], a1: [0, 2], b0: [5, 0], b1: [3, 4] },
    motion: { driver: "coupler", step: 3, through_limits: false } },
  { torvek: 1, name: "textbook by lengths", unit: "mm",
    linkage: { lengths: { ground: 100, crank: 40, coupler: 120, rocker: 80 }, crank_angle: 60,
      assembly: "crossed", coupler_point: [60, 20] },
    motion: { driver: "crank", step: 2, through_limits: false } },
];

function nativeTable(linkage) {
  return nativeAnalyse(linkage, "table").toString();
}

// The points of a linkage file given by its points.
function pointsOf(linkage) {
  return linkage.linkage;
}

function csvRows(buffer) {
  const [head, ...rows] = buffer.toString().trimEnd().split("\n");
  const names = head.split(",");
  return rows.map((row) => Object.fromEntries(row.split(",").map((v, i) => [names[i], v === "" ? NaN : Number(v)])));
}

// The view's world-to-page mapping, from where the page says two fixed pivots are.
async function viewMapping(page) {
  const { linkage, a0, b0, box } = await page.evaluate(() => ({
    linkage: window.torvekStudio.linkage(), a0: window.torvekStudio.clientPoint("a0"),
    b0: window.torvekStudio.clientPoint("b0"),
    box: (({ left, top, width, height }) => ({ left, top, width, height }))(document.getElementById("view-canvas").getBoundingClientRect()),
  }));
  const w0 = pointsOf(linkage).a0, w1 = pointsOf(linkage).b0;
  const scale = Math.hypot(b0.x - a0.x, b0.y - a0.y) / Math.hypot(w1[0] - w0[0], w1[1] - w0[1]);
  return { box, toPage: (x, y) => ({ x: a0.x + (x - w0[0]) * scale, y: a0.y - (y - w0[1]) * scale }) };
}

async function viewPixels(page) {
  const { width, height, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById("view-canvas");
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, base64: btoa(text) };
  });
  return { width, height, rgba: Buffer.from(base64, "base64") };
}

// Whether a colour is drawn within `reach` pixels of a page point.
function drawnNear(pixels, mapping, at, colour, reach = 2) {
  const cx = Math.round(at.x - mapping.box.left), cy = Math.round(at.y - mapping.box.top);
  for (let y = cy - reach; y <= cy + reach; ++y) {
    for (let x = cx - reach; x <= cx + reach; ++x) {
      if (x < 0 || y < 0 || x >= pixels.width || y >= pixels.height) continue;
      const i = 4 * (y * pixels.width + x);
      if (Math.abs(pixels.rgba[i] - colour[0]) + Math.abs(pixels.rgba[i + 1] - colour[1]) + Math.abs(pixels.rgba[i + 2] - colour[2]) < 40) return true;
    }
  }
  return false;
}

// The share of the native coupler curve's points that the view draws in the curve's colour.
async function curveDrawn(page, linkage) {
  const rows = csvRows(nativeCsv(linkage));
  const mapping = await viewMapping(page);
  const pixels = await viewPixels(page);
  let seen = 0;
  for (const row of rows) if (drawnNear(pixels, mapping, mapping.toPage(row.px, row.py), kCurveColour)) ++seen;
  return seen / rows.length;
}

async function fieldValue(page, id) {
  return Number(await page.$eval(`#${id}`, (e) => e.value));
}

// The facts lines of the command's table (above its rows).
function factsOfTable(table) {
  return table.slice(0, table.indexOf("\n\n"));
}

// --- The cases ------------------------------------------------------------------------------

const kCases = {
  // B1 dragged by a real mouse: at every move the fields, the facts and the curve are those of
  // the command for the linkage where the pointer left it.
  async drag(context) {
    const page = await openStudio(context);
    const before = pointsOf(await page.evaluate(() => window.torvekStudio.linkage()));
    const start = await page.evaluate(() => window.torvekStudio.clientPoint("b1"));
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    for (let i = 1; i <= 20; ++i) await page.mouse.move(start.x + 2 * i, start.y - 1.5 * i);
    await page.mouse.up();
    const afterFile = await page.evaluate(() => window.torvekStudio.linkage());
    const after = pointsOf(afterFile);
    check(after.a0.join() === before.a0.join() && after.a1.join() === before.a1.join(),
      "dragging B1 moved another pivot");
    const moved = Math.hypot(after.b1[0] - before.b1[0], after.b1[1] - before.b1[1]);
    check(moved > 0.1, `B1 moved by ${moved} only`);
    const end = await page.evaluate(() => window.torvekStudio.clientPoint("b1"));
    check(Math.abs(end.x - (start.x + 40)) < 1.5 && Math.abs(end.y - (start.y - 30)) < 1.5,
      `B1 is drawn at ${end.x},${end.y}, not under the pointer at ${start.x + 40},${start.y - 30}`);
    for (const [id, value] of [["b1-x", after.b1[0]], ["b1-y", after.b1[1]]]) {
      const shown = await fieldValue(page, id);
      check(Math.abs(shown - value) < 1e-6, `field ${id} shows ${shown}, the linkage has ${value}`);
    }
    const rocker = Math.hypot(after.b1[0] - after.b0[0], after.b1[1] - after.b0[1]);
    check(Math.abs((await fieldValue(page, "len-rocker")) - rocker) < 1e-6, "the rocker's length field is not B0B1");
    const facts = await page.$eval("#facts", (e) => e.textContent);
    const table = nativeTable(afterFile);
    check(facts.startsWith(factsOfTable(table)), `the facts are not the command's:\n${facts}\n---\n${factsOfTable(table)}`);
    const tail = table.slice(table.lastIndexOf("\n\n") + 2).trimEnd();
    check(facts.endsWith(tail), `the transmission extremes are not the command's: ${tail}`);
    const share = await curveDrawn(page, afterFile);
    check(share > 0.9, `only ${(share * 100).toFixed(0)} % of the command's coupler curve is drawn`);
    // Shift snaps to the grid: the dragged pivot lands on a multiple of the grid's step.
    const a1 = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
    await page.mouse.move(a1.x, a1.y);
    await page.keyboard.down("Shift");
    await page.mouse.down();
    await page.mouse.move(a1.x + 7, a1.y - 23, { steps: 4 });
    await page.mouse.up();
    await page.keyboard.up("Shift");
    const snapped = pointsOf(await page.evaluate(() => window.torvekStudio.linkage())).a1;
    const step = await page.evaluate(() => Number(document.querySelector("#view").dataset.gridStep));
    for (const v of snapped) check(Math.abs(v / step - Math.round(v / step)) < 1e-9, `A1 ${snapped} is not on the grid of ${step}`);
    // Undo gives the dragged linkage back, redo the snapped one.
    await page.click("#undo");
    const undone = pointsOf(await page.evaluate(() => window.torvekStudio.linkage())).a1;
    check(undone.join() === before.a1.join(), `undo gave A1 ${undone}, not ${before.a1}`);
    await page.click("#redo");
    check(pointsOf(await page.evaluate(() => window.torvekStudio.linkage())).a1.join() === snapped.join(), "redo did not give the snapped A1 back");
    await closeStudio(context, page);
  },

  // A typed crank length moves A1 along the crank and the drawing follows.
  async length(context) {
    const page = await openStudio(context);
    const before = pointsOf(await page.evaluate(() => window.torvekStudio.linkage()));
    await page.click("#len-crank", { clickCount: 3 });
    await page.keyboard.type("1.5");
    await page.keyboard.press("Enter");
    const afterFile = await page.evaluate(() => window.torvekStudio.linkage());
    const after = pointsOf(afterFile);
    const [ax, ay] = after.a1, [ox, oy] = after.a0;
    check(Math.abs(Math.hypot(ax - ox, ay - oy) - 1.5) < 1e-12, `the crank is ${Math.hypot(ax - ox, ay - oy)} long, not 1.5`);
    const angle0 = Math.atan2(before.a1[1] - oy, before.a1[0] - ox), angle1 = Math.atan2(ay - oy, ax - ox);
    check(Math.abs(angle0 - angle1) < 1e-12, "the crank angle changed with its length");
    const b = after, d = (p, q) => Math.hypot(p[0] - q[0], p[1] - q[1]);
    const l0 = { c: d(before.a1, before.b1), r: d(before.b0, before.b1) };
    check(Math.abs(d(b.a1, b.b1) - l0.c) < 1e-9 && Math.abs(d(b.b0, b.b1) - l0.r) < 1e-9,
      "the coupler and rocker lengths changed with the crank's");
    const mapping = await viewMapping(page);
    const pixels = await viewPixels(page);
    const mid = mapping.toPage((ax + ox) / 2, (ay + oy) / 2);
    check(drawnNear(pixels, mapping, mid, kCrankColour), "the crank is not drawn where its new length puts it");
    const a1 = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
    const want = mapping.toPage(ax, ay);
    check(Math.abs(a1.x - want.x) < 0.5 && Math.abs(a1.y - want.y) < 0.5, "A1 is not drawn at its new place");
    check(Math.abs((await fieldValue(page, "a1-x")) - ax) < 1e-6, "the A1 field does not show the new A1");
    const share = await curveDrawn(page, afterFile);
    check(share > 0.9, `only ${(share * 100).toFixed(0)} % of the new coupler curve is drawn`);
    // A length that cannot assemble is refused, and nothing changes.
    await page.click("#len-crank", { clickCount: 3 });
    await page.keyboard.type("40");
    await page.keyboard.press("Enter");
    const refused = await page.evaluate(() => window.torvekStudio.linkage());
    check(JSON.stringify(refused) === JSON.stringify(afterFile), "a crank of 40 that cannot assemble changed the linkage");
    check(/cannot close/.test(await page.$eval("#status", (e) => e.textContent)), "the refusal is not said");
    await closeStudio(context, page);
  },

  // The CSV download is the command's CSV of the same linkage, byte for byte, for each driver.
  async csv(context) {
    const page = await openStudio(context);
    for (const linkage of kExportLinkages) {
      if (linkage) await page.evaluate((l) => window.torvekStudio.load(l), linkage);
      const shown = await page.evaluate(() => window.torvekStudio.linkage());
      const file = await downloaded(context, page, "#export-csv");
      const native = nativeCsv(shown);
      check(file.data.equals(native), `${file.name}: the CSV differs from torvek analyse FILE --format csv of ${JSON.stringify(shown)}`);
      check(file.data.length > 1000, `${file.name} is only ${file.data.length} bytes`);
    }
    await closeStudio(context, page);
  },

  // The DXF download is the command's drawing of the same linkage, byte for byte.
  async dxf(context) {
    const page = await openStudio(context);
    for (const linkage of kExportLinkages) {
      if (linkage) await page.evaluate((l) => window.torvekStudio.load(l), linkage);
      const shown = await page.evaluate(() => window.torvekStudio.linkage());
      const file = await downloaded(context, page, "#export-dxf");
      check(/\.dxf$/.test(file.name), `the drawing is named ${file.name}`);
      const native = nativeDxf(shown);
      check(file.data.equals(native), `${file.name}: the drawing differs from torvek analyse FILE --dxf of ${JSON.stringify(shown)}`);
      check(/\$ACADVER\n  1\nAC1015\n/.test(file.data.toString()), `${file.name} is not a DXF drawing`);
    }
    await closeStudio(context, page);
  },

  // A linkage file opened with the file picker is saved (downloaded) as the same document.
  async file(context) {
    const page = await openStudio(context);
    const file = path.join(context.work, "textbook.json");
    fs.writeFileSync(file, fs.readFileSync(path.join(__dirname, "..", "..", "docs", "linkage", "textbook.json")));
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
    await chooser.accept([file]);
    await page.waitForFunction(() => /textbook\.json opened/.test(document.getElementById("status").textContent), { timeout: 5000 });
    const shown = await page.evaluate(() => window.torvekStudio.linkage());
    const original = JSON.parse(fs.readFileSync(file, "utf8"));
    for (const key of ["name", "notes", "unit"]) check(shown[key] === original[key], `${key} is not the file's`);
    check(JSON.stringify(shown.linkage.lengths) === JSON.stringify(original.linkage.lengths), "the lengths are not the file's");
    const saved = await downloaded(context, page, "#save");
    const again = JSON.parse(saved.data.toString());
    check(JSON.stringify(again) === JSON.stringify(shown), "the saved file is not the linkage shown");
    // Saved and opened by the command, it is the same linkage: the same CSV as the original.
    check(nativeCsv(again).equals(nativeCsv(original)), "the saved file analyses differently from the opened one");
    const csv = await downloaded(context, page, "#export-csv");
    check(csv.data.equals(nativeCsv(original)), "the CSV of the opened file is not the command's");
    // A file that is not a linkage is refused with the reason, and nothing changes.
    fs.writeFileSync(file, '{"torvek": 1, "linkage": {"a0": [0, 0]}}');
    const [chooser2] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
    await chooser2.accept([file]);
    await page.waitForFunction(() => /textbook\.json: /.test(document.getElementById("status").textContent), { timeout: 5000 });
    check(JSON.stringify(await page.evaluate(() => window.torvekStudio.linkage())) === JSON.stringify(shown), "a wrong file changed the linkage");
    await closeStudio(context, page);
  },

  // Share puts the linkage in the address; that address opened afresh shows the same linkage.
  async share(context) {
    const page = await openStudio(context);
    const a1 = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
    await page.mouse.move(a1.x, a1.y);
    await page.mouse.down();
    await page.mouse.move(a1.x - 15, a1.y - 25, { steps: 5 });
    await page.mouse.up();
    await page.click("#doc-name", { clickCount: 3 });
    await page.keyboard.type("shared & ünïcode #1");
    await page.keyboard.press("Tab");
    await page.click("#share");
    const shown = await page.evaluate(() => window.torvekStudio.linkage());
    const address = page.url();
    check(/#linkage=/.test(address), `the address holds no linkage: ${address}`);
    const fragment = address.slice(address.indexOf("#"));
    await page.close();
    const other = await openStudio(context, { fragment });
    const opened = await other.evaluate(() => window.torvekStudio.linkage());
    check(JSON.stringify(opened) === JSON.stringify(shown), `the shared address opens ${JSON.stringify(opened)}`);
    await closeStudio(context, other);
  },

  // Keyboard alone: Tab reaches every point (with a visible focus and a label), the arrows move
  // it by the grid's step, Ctrl+Z takes it back, every control has a name.
  async keyboard(context) {
    const page = await openStudio(context);
    const before = pointsOf(await page.evaluate(() => window.torvekStudio.linkage()));
    const reached = [];
    for (let i = 0; i < 40 && reached.length < 5; ++i) {
      await page.keyboard.press("Tab");
      const focus = await page.evaluate(() => {
        const e = document.activeElement;
        const style = getComputedStyle(e);
        return { point: e.dataset.point || null, tag: e.tagName, label: e.getAttribute("aria-label"),
          outline: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 };
      });
      if (focus.point && focus.tag === "BUTTON" && !reached.includes(focus.point)) {
        reached.push(focus.point);
        check(focus.outline, `the focus on ${focus.point} is not visible`);
        check(focus.label && focus.label.includes("arrow keys"), `${focus.point} has no label`);
      }
    }
    check(["a0", "a1", "b0", "b1", "p"].every((n) => reached.includes(n)), `Tab reached only ${reached}`);
    // Back to B0, then two steps right and one up.
    await page.focus('.handle[data-point="b0"]');
    const step = await page.evaluate(() => Number(document.querySelector("#view").dataset.gridStep));
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowUp");
    const moved = pointsOf(await page.evaluate(() => window.torvekStudio.linkage())).b0;
    check(Math.abs(moved[0] - (before.b0[0] + 2 * step)) < 1e-9 && Math.abs(moved[1] - (before.b0[1] + step)) < 1e-9,
      `B0 went to ${moved}, not two steps right and one up from ${before.b0}`);
    for (let i = 0; i < 3; ++i) await page.keyboard.down("Control"), await page.keyboard.press("KeyZ"), await page.keyboard.up("Control");
    const back = pointsOf(await page.evaluate(() => window.torvekStudio.linkage())).b0;
    check(back.join() === before.b0.join(), `Ctrl+Z three times left B0 at ${back}`);
    // Space plays and pauses the motion from the view.
    await page.focus("#view-canvas");
    await page.keyboard.press("Space");
    await new Promise((r) => setTimeout(r, 300));
    await page.keyboard.press("Space");
    check(Number(await page.$eval("#travel", (e) => e.value)) > 0, "Space did not play the motion");
    const unnamed = await page.evaluate(() => [...document.querySelectorAll("button, input, select, textarea")]
      .filter((e) => !e.hidden && e.type !== "file" && !(e.getAttribute("aria-label") || (e.labels && e.labels.length) || e.textContent.trim()))
      .map((e) => e.id || e.outerHTML.slice(0, 60)));
    check(unnamed.length === 0, `controls without a name: ${unnamed.join(", ")}`);
    await closeStudio(context, page);
  },

  // From a phone to 4K: nothing wider than the window, the view and the panels in it; the
  // screenshots kept for looking at (TORVEK_STUDIO_SHOTS).
  async screens(context) {
    for (const [width, height] of [[360, 640], [1280, 800], [3840, 2160]]) {
      const page = await openStudio(context, { width, height });
      const layout = await page.evaluate(() => {
        const view = document.getElementById("view").getBoundingClientRect();
        return { scroll: document.documentElement.scrollWidth, view: { w: view.width, h: view.height },
          offscreen: [...document.querySelectorAll("button, input, select")].filter((e) => {
            const r = e.getBoundingClientRect();
            return r.width > 0 && (r.right > window.innerWidth + 1 || r.left < -1);
          }).map((e) => e.id) };
      });
      check(layout.scroll <= width, `${width}x${height}: the page is ${layout.scroll} px wide`);
      check(layout.offscreen.length === 0, `${width}x${height}: controls outside the window: ${layout.offscreen}`);
      check(layout.view.w >= Math.min(300, width - 40) && layout.view.h >= 250, `${width}x${height}: the view is ${layout.view.w}x${layout.view.h}`);
      if (process.env.TORVEK_STUDIO_SHOTS) {
        fs.mkdirSync(process.env.TORVEK_STUDIO_SHOTS, { recursive: true });
        await page.screenshot({ path: path.join(process.env.TORVEK_STUDIO_SHOTS, `studio-${width}x${height}.png`), fullPage: width < 800 });
      }
      await closeStudio(context, page);
    }
  },

  // A drag follows the pointer exactly from where a pivot is shown; Share twice (studio-pointer.js).
  pointer: (context) => require("./studio-pointer.js").pointer(context, { openStudio, closeStudio, check }),
  // Numbers out of range refused in the commands' words (studio-ranges.js).
  ranges: (context) => require("./studio-ranges.js").ranges(context, { openStudio, closeStudio, check, nativeProgram }),
  // The fields are the commands' options (studio-fields.js).
  fields: (context) => require("./studio-fields.js").fields(context, {
    openStudio, closeStudio, check, downloaded, nativeCsv, nativeProgram }),
  // The directions' chart breaks a line only where it wraps round (studio-charts.js).
  wrap: (context) => require("./studio-charts.js").wrap(context, { openStudio, closeStudio, check, nativeCsv, csvRows }),
  // A drag faster than the page draws ends as the linkage opened afresh; poses moved by keys.
  pace: (context) => require("./studio-pace.js").pace(context, { openStudio, closeStudio, check }),
  poses: (context) => require("./studio-pace.js").poses(context, { openStudio, closeStudio, check }),
  // Contrast, text and control sizes on a phone, the view's marks at 4K (studio-access.js).
  access: (context) => require("./studio-access.js").access(context, { openStudio, closeStudio, check }),

  // The Design mode and its candidates (studio-design.js).
  modes: (context) => require("./studio-design.js").modes(context, { openStudio, closeStudio, check }),
  candidates: (context) => require("./studio-design.js").candidates(context, { openStudio, closeStudio, check, nativeProgram }),
  tasks: (context) => require("./studio-design.js").tasks(context, { openStudio, closeStudio, check, nativeProgram }),
  kept: (context) => require("./studio-design.js").kept(context, { openStudio, closeStudio, check, nativeProgram, downloaded, nativeCsv }),
  constraints: (context) => require("./studio-constraints.js").constraints(context, { openStudio, closeStudio, check, nativeProgram }),

  // Three poses placed by dragging their arrows; a candidate loaded by one click is shown, and
  // passes through the poses (its coupler point's curve, as the command computes it).
  async design(context) {
    const page = await openStudio(context);
    await page.click("#mode-design");
    await page.waitForFunction(() => document.body.dataset.mode === "design");
    for (let i = 0; i < 3; ++i) await page.click("#pose-add");
    for (let i = 0; i < 3; ++i) {
      const tip = await page.evaluate((n) => window.torvekStudio.clientOverlay(`pose:${n}:tip`), i);
      await page.mouse.move(tip.x, tip.y);
      await page.mouse.down();
      await page.mouse.move(tip.x + 5 - 8 * i, tip.y - 20 - 6 * i, { steps: 4 });
      await page.mouse.up();
    }
    const poses = await page.$$eval("#pose-list li", (items) => items.map((li) => [...li.querySelectorAll("input")].map((e) => Number(e.value))));
    check(poses.length === 3 && new Set(poses.map((p) => p[2].toFixed(3))).size === 3, `the poses were not turned: ${JSON.stringify(poses)}`);
    await page.click("#design-find");
    await page.waitForFunction(() => document.querySelectorAll("#candidates button").length > 0 || /error|cannot|no /i.test(document.getElementById("design-status").textContent), { timeout: 20000 });
    const count = await page.$$eval("#candidates button", (b) => b.length);
    check(count > 0, `no candidates: ${await page.$eval("#design-status", (e) => e.textContent)}`);
    await page.click("#candidates button");
    const shown = await page.evaluate(() => window.torvekStudio.linkage());
    const p1 = shown.linkage.p1;
    check(Math.hypot(p1[0] - poses[0][0], p1[1] - poses[0][1]) < 1e-6, `the candidate's P ${p1} is not at the first pose ${poses[0]}`);
    // The command's coupler curve of the loaded linkage passes through the other poses' points.
    const rows = csvRows(nativeAnalyse({ ...shown, motion: { ...shown.motion, step: 0.1, through_limits: true } }, "csv"));
    for (const pose of poses.slice(1)) {
      const nearest = Math.min(...rows.map((r) => Math.hypot(r.px - pose[0], r.py - pose[1])));
      const size = Math.hypot(poses[2][0] - poses[0][0], poses[2][1] - poses[0][1]);
      check(nearest < 0.01 * size, `the loaded candidate's curve misses a pose by ${nearest}`);
    }
    await closeStudio(context, page);
  },

  // The installed way: `torvek studio --no-browser FILE` serves the studio, which opens with
  // the file's linkage, and refuses what is not its own.
  async serve(context) {
    const { spawn } = require("child_process");
    const file = path.join(__dirname, "..", "..", "docs", "linkage", "crank-rocker.json");
    const root = path.join(path.resolve(webDir), "..", "studio");
    const server = spawn(nativeProgram, ["studio", "--no-browser", "--root", root, file], { stdio: ["ignore", "pipe", "pipe"] });
    try {
      const first = await new Promise((resolve, reject) => {
        let text = "";
        server.stdout.on("data", (d) => { text += d; if (text.includes("\n")) resolve(text.split("\n")[0]); });
        server.on("exit", (code) => reject(new Failure(`torvek studio ended with ${code}`)));
      });
      const address = first.slice(first.indexOf("http://"));
      const origin = address.slice(0, address.indexOf("/", 8));
      const page = await context.browser.newPage();
      const problems = [];
      page.on("pageerror", (e) => problems.push(e.message));
      page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
      await page.goto(address);
      await page.waitForFunction(() => document.body.dataset.ready === "true", { timeout: 15000 });
      const shown = await page.evaluate(() => window.torvekStudio.linkage());
      const original = JSON.parse(fs.readFileSync(file, "utf8"));
      check(shown.name === original.name && JSON.stringify(shown.linkage) === JSON.stringify(original.linkage),
        `torvek studio FILE opened ${JSON.stringify(shown)}`);
      check(problems.length === 0, problems.join("; "));
      for (const bad of ["/../CMakeCache.txt", "/%2e%2e/CMakeCache.txt", "/etc/passwd", "/index.html"]) {
        const status = await page.evaluate(async (u) => (await fetch(u)).status, origin + bad);
        check(status === 403 || status === 404, `${bad} answered ${status}`);
      }
      await page.close();
    } finally {
      server.kill("SIGTERM");
    }
  },
};

async function main() {
  const names = caseNames.includes("all") || caseNames.length === 0 ? Object.keys(kCases) : caseNames;
  for (const name of names) if (!kCases[name]) { console.error(`no case "${name}"`); process.exit(64); }
  if (!fs.existsSync(path.join(webDir, "studio.html")) || !fs.existsSync(path.join(webDir, "studio-core-wasm.wasm"))) {
    console.log(`SKIPPED: no studio in ${webDir} (make it with ./build.sh web)`);
    process.exit(kSkipped);
  }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "torvek-studio-"));
  let browser;
  try {
    browser = await launch(path.join(work, "profile"));
  } catch (error) {
    console.log(`SKIPPED: Chromium cannot start here (${kChromium}): ${error.message.split("\n")[0]}`);
    fs.rmSync(work, { recursive: true, force: true });
    process.exit(kSkipped);
  }
  const { server, requests } = await serve(path.resolve(webDir));
  const downloads = path.join(work, "downloads");
  fs.mkdirSync(downloads);
  const context = { browser, requests, downloads, work, origin: `http://127.0.0.1:${server.address().port}` };
  let failed = false;
  for (const name of names) {
    try {
      await kCases[name](context);
      console.log(`${name}: passed`);
    } catch (error) {
      failed = true;
      console.log(`${name}: FAILED: ${error instanceof Failure ? error.message : error.stack}`);
    }
  }
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
  process.exit(failed ? 1 : 0);
}

main();
