// The studio's Design mode (cases run by studio.js): Analyse | Design switched at the top on
// every screen, the view beside the task on a desktop and kept in sight above it on a phone;
// the candidates as the command lists them, marked when shown, the view fitted to them, cleared
// by a new search, and ranked as the command ranks.
"use strict";

const { execFileSync } = require("child_process");

const kScreens = [
  { width: 1280, height: 800, phone: false },
  { width: 360, height: 640, phone: true },
  { width: 3840, height: 2160, phone: false },
];

const kPoses = [[0, 0, 0], [2, 1, 30], [3, 3, 70]];

// Where an element is, and whether it is shown at all.
function box(page, selector) {
  return page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height,
      shown: r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== "hidden" };
  });
}

// A press on an element as the screen's user makes it: a finger on a phone, a mouse elsewhere.
async function press(page, selector, phone) {
  const b = await box(page, selector);
  const x = b.left + b.width / 2, y = b.top + b.height / 2;
  if (phone) await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// A drag from one page point to another with the mouse.
async function drag(page, from, to) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 6 });
  await page.mouse.up();
}

// The command's candidates of a task, from its CSV: the rows as objects of numbers and words.
function nativeCandidates(nativeProgram, args) {
  const text = execFileSync(nativeProgram, ["synthesise", ...args, "--format", "csv"], { stdio: ["ignore", "pipe", "pipe"] }).toString();
  const [head, ...rows] = text.trimEnd().split("\n");
  const names = head.split(",");
  return rows.map((row) => Object.fromEntries(row.split(",").slice(0, names.length)
    .map((v, i) => [names[i], v !== "" && Number.isFinite(Number(v)) ? Number(v) : v])));
}

// The three poses typed into the pose fields, as a user types them.
async function typePoses(page, poses) {
  while ((await page.$$("#pose-list li")).length < poses.length) await page.click("#pose-add");
  for (let i = 0; i < poses.length; ++i) {
    const inputs = await page.$$(`#pose-list li:nth-child(${i + 1}) input`);
    for (let k = 0; k < 3; ++k) {
      await inputs[k].click({ clickCount: 3 });
      await page.keyboard.type(String(poses[i][k]));
      await page.keyboard.press("Tab");
    }
  }
}

async function cards(page) {
  return page.$$eval("#candidates button", (bs) => bs.map((b) => ({ text: b.textContent, pressed: b.getAttribute("aria-pressed"),
    error: Number(b.dataset.error), transmission: Number(b.dataset.transmission), defect: b.dataset.defect })));
}

async function find(page, check) {
  await page.click("#design-find");
  await page.waitForFunction(() => !document.getElementById("design-find").disabled, { timeout: 60000 });
  const list = await cards(page);
  check(list.length > 0, `no candidates: ${await page.$eval("#design-status", (e) => e.textContent)}`);
  return list;
}

// Analyse | Design at the top of every screen; in Design the view and the task share the
// screen; a pose dropped on a pivot is grabbed again in Design, the pivot in Analyse.
async function modes(context, { openStudio, closeStudio, check }) {
  for (const screen of kScreens) {
    const { width, height, phone } = screen;
    const at = `${width}x${height}`;
    const page = await openStudio(context, { width, height });
    if (phone) await page.setViewport({ width, height, deviceScaleFactor: 1, isMobile: true, hasTouch: true });
    for (const id of ["mode-analyse", "mode-design"]) {
      const b = await box(page, `#${id}`);
      check(b.shown && b.top >= 0 && b.bottom <= 0.2 * height, `${at}: #${id} is not at the top (${b.top}..${b.bottom})`);
    }
    check(!(await box(page, "#panel-design")).shown && (await box(page, "#facts")).shown, `${at}: Analyse does not show the facts alone`);
    await press(page, "#mode-design", phone);
    await page.waitForFunction(() => document.body.dataset.mode === "design");
    check(await page.$eval("#mode-design", (e) => e.getAttribute("aria-pressed")) === "true", `${at}: Design is not marked as the mode`);
    check(!(await box(page, "#facts")).shown && !(await box(page, "#charts")).shown, `${at}: Design still shows the facts or charts`);
    await press(page, "#pose-add", phone);
    await press(page, "#pose-add", phone);
    const view = await box(page, "#view"), panel = await box(page, "#panel-design");
    check(view.width >= Math.min(300, width - 40) && view.height >= 200, `${at}: the view is ${view.width}x${view.height} in Design`);
    if (!phone) {
      check(panel.left >= view.right - 1 && panel.top < view.bottom && panel.top >= 0 && panel.top < height / 2,
        `${at}: the task is not beside the view (view ${JSON.stringify(view)}, task ${JSON.stringify(panel)})`);
    } else {
      check(panel.top >= view.bottom - 1, `${at}: the task is not under the view`);
      // Scrolled to the candidates, the view is still in sight.
      await page.$eval("#candidates", (e) => e.scrollIntoView({ block: "end" }));
      const scrolled = await box(page, "#view");
      const list = await box(page, "#candidates");
      check(scrolled.top >= -1 && scrolled.bottom <= height + 1 && scrolled.height >= 200 && list.top >= scrolled.bottom - 1,
        `${at}: scrolled to the candidates the view is at ${scrolled.top}..${scrolled.bottom}`);
      const scroll = await page.evaluate(() => document.documentElement.scrollWidth);
      check(scroll <= width, `${at}: the page is ${scroll} px wide in Design`);
    }
    await closeStudio(context, page);
  }
  // A pose dropped exactly on A1 is grabbed again there while the task is edited.
  const page = await openStudio(context);
  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  await page.click("#pose-add");
  const a1 = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
  const base = await page.evaluate(() => window.torvekStudio.clientOverlay("pose:0:base"));
  await drag(page, base, a1);
  const dropped = await page.evaluate(() => window.torvekStudio.clientOverlay("pose:0:base"));
  const before = await page.evaluate(() => window.torvekStudio.linkage());
  await drag(page, a1, { x: a1.x + 30, y: a1.y + 40 });
  const moved = await page.evaluate(() => window.torvekStudio.clientOverlay("pose:0:base"));
  // Neither drag panned the view: A1 is drawn where it was, the pose went where it was taken.
  const still = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
  check(Math.hypot(dropped.x - a1.x, dropped.y - a1.y) < 1 && Math.hypot(still.x - a1.x, still.y - a1.y) < 1e-6,
    `the pose was dropped at ${dropped.x},${dropped.y} and A1 is drawn at ${still.x},${still.y}, not both at ${a1.x},${a1.y}`);
  check(Math.abs(moved.x - (a1.x + 30)) < 1 && Math.abs(moved.y - (a1.y + 40)) < 1, `the pose on A1 was not grabbed again: it is at ${moved.x},${moved.y}`);
  check(JSON.stringify((await page.evaluate(() => window.torvekStudio.linkage())).linkage) === JSON.stringify(before.linkage), "grabbing the pose moved the linkage");
  // In Analyse the same press takes the pivot.
  await drag(page, moved, a1);
  await page.click("#mode-analyse");
  await drag(page, a1, { x: a1.x + 20, y: a1.y - 20 });
  const after = await page.evaluate(() => window.torvekStudio.linkage());
  check(after.linkage.a1.join() !== before.linkage.a1.join(), "in Analyse a press on A1 under a pose did not move A1");
  await closeStudio(context, page);
}

// The candidates of three poses are the command's first ten (its --keep), each a card with its
// type, lengths, pivots and transmission angle; the one chosen is marked, loaded and fitted;
// --keep 3 shows three; a new search clears the list; a path's candidates are ranked as the
// command ranks them (ties within 1e-9 of the size go to the larger transmission angle).
async function candidates(context, { openStudio, closeStudio, check, nativeProgram }) {
  const page = await openStudio(context);
  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  await typePoses(page, kPoses);
  const native = nativeCandidates(nativeProgram, ["motion", ...kPoses.flatMap((p) => ["--pose", p.join()])]);
  check(native.length === 10, `the command lists ${native.length} designs, not its default 10`);
  let list = await find(page, check);
  check(list.length === native.length, `${list.length} cards, the command shows ${native.length}`);
  const six = (v) => String(Number(v.toPrecision(6)));
  list.forEach((c, i) => {
    const n = native[i];
    // Which side link drives a double-crank (both turn fully) is the choice of two near-equal
    // errors, which the page's arithmetic and the program's may settle apart.
    const driver = n.grashof === "double-crank" ? "" : `, driven by the ${n.driver}`;
    for (const want of [`${i + 1}. ${n.grashof}${driver}`,
      `ground ${six(n.ground)}, crank ${six(n.crank)}, coupler ${six(n.coupler)}, rocker ${six(n.rocker)}`,
      `A0 (${six(n.a0x)}, ${six(n.a0y)}) B0 (${six(n.b0x)}, ${six(n.b0y)})`, `transmission ≥ ${n.smallest_transmission.toFixed(1)}°`]) {
      check(c.text.includes(want), `card ${i + 1} "${c.text}" does not say "${want}"`);
    }
  });
  check(list.every((c) => c.pressed === "false"), "a card is marked before one is chosen");
  await page.click("#candidates li:nth-child(3) button");
  list = await cards(page);
  check(list.map((c) => c.pressed).join() === "false,false,true" + ",false".repeat(7), `the marks are ${list.map((c) => c.pressed)}`);
  const shown = await page.evaluate(() => window.torvekStudio.linkage());
  const n = native[2];
  for (const [name, x, y] of [["a0", n.a0x, n.a0y], ["a1", n.a1x, n.a1y], ["b0", n.b0x, n.b0y], ["b1", n.b1x, n.b1y]]) {
    const p = shown.linkage[name];
    check(Math.hypot(p[0] - x, p[1] - y) < 1e-9, `the third card loaded ${name} ${p}, the command's third has ${x},${y}`);
  }
  const view = await page.$eval("#view-canvas", (e) => e.getBoundingClientRect().toJSON());
  const pivots = await page.evaluate(() => ["a0", "a1", "b0", "b1", "p"].map((k) => window.torvekStudio.clientPoint(k)));
  const xs = pivots.map((p) => p.x), ys = pivots.map((p) => p.y);
  check(pivots.every((p) => p.x > view.left && p.x < view.right && p.y > view.top && p.y < view.bottom),
    `the view is not fitted to the candidate: ${JSON.stringify(pivots)} in ${JSON.stringify(view)}`);
  check(Math.max(...xs) - Math.min(...xs) > 0.25 * view.width || Math.max(...ys) - Math.min(...ys) > 0.25 * view.height,
    "the candidate is drawn small in the view");
  await page.click("#design-keep", { clickCount: 3 });
  await page.keyboard.type("3");
  check((await find(page, check)).length === 3, "--keep 3 does not show three cards");
  // A path search: the list is cleared as it starts, and its candidates come ranked.
  await page.select("#design-kind", "path");
  await page.$eval("#path-csv", (e) => { e.value = "0,0\n1,0.6\n2,0.9\n3,0.7\n4,0"; });
  await page.click("#path-use");
  await page.click("#design-keep", { clickCount: 3 });
  await page.keyboard.type("10");
  await page.click("#path-seconds", { clickCount: 3 });
  await page.keyboard.type("2");
  await page.click("#design-find");
  check((await cards(page)).length === 0, "the last task's candidates stay during a new search");
  await page.waitForFunction(() => !document.getElementById("design-find").disabled, { timeout: 60000 });
  list = await cards(page);
  check(list.length >= 2, `the path search shows ${list.length} candidates`);
  const tie = 1e-9 * 4;  // the task's size: its points are 4 apart at most
  for (let i = 1; i < list.length; ++i) {
    const a = list[i - 1], b = list[i];
    const ordered = (a.defect === "") !== (b.defect === "") ? a.defect === "" :
      Math.abs(a.error - b.error) > tie ? a.error < b.error : a.transmission >= b.transmission;
    check(ordered, `cards ${i} and ${i + 1} are not in the command's order: ${JSON.stringify([a, b])}`);
  }
  await closeStudio(context, page);
}

// The rows of `torvek analyse` of a linkage file's JSON as objects of numbers.
function nativeRows(nativeProgram, linkage) {
  const fs = require("fs"), os = require("os"), path = require("path");
  const file = path.join(os.tmpdir(), `torvek-studio-design-${process.pid}.json`);
  fs.writeFileSync(file, JSON.stringify(linkage));
  try {
    const text = execFileSync(nativeProgram, ["analyse", file, "--format", "csv"], { stdio: ["ignore", "pipe", "pipe"] }).toString();
    const [head, ...rows] = text.trimEnd().split("\n");
    const names = head.split(",");
    return rows.map((row) => Object.fromEntries(row.split(",").map((v, i) => [names[i], Number(v)])));
  } finally {
    fs.rmSync(file, { force: true });
  }
}

// The tasks as a designer states them: six timed path points pasted (their third column the
// crank's rotation, kept), a function y(x) with its structural error as the command reports it
// (the number and a chart), and pose fields under headings that show every digit they hold.
async function tasks(context, { openStudio, closeStudio, check, nativeProgram }) {
  const page = await openStudio(context);
  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  // The coupler point of a crank-rocker at crank rotations 0, 20, ..., 100: a timed path that
  // this linkage meets exactly.
  const source = { torvek: 1, linkage: { a0: [0, 0], a1: [1, 0], b0: [4, 0], b1: [4, 3], p1: [3, 4] },
    motion: { driver: "crank", step: 20, range: 100, through_limits: false } };
  const points = nativeRows(nativeProgram, source).map((r) => [r.px, r.py, r.travel_deg]);
  check(points.length === 6, `the source linkage gave ${points.length} points`);
  await page.select("#design-kind", "path");
  await page.click("#path-csv");
  await page.keyboard.type(points.map((p) => p.join(",")).join("\n"));
  await page.click("#path-use");
  await page.click("#path-seconds", { clickCount: 3 });
  await page.keyboard.type("2");
  const list = await find(page, check);
  await page.click("#candidates li:first-child button");
  const shown = await page.evaluate(() => window.torvekStudio.linkage());
  // The loaded design, turned by the crank as the points say, puts P on each point in turn.
  const size = Math.max(...points.map((p) => Math.hypot(p[0] - points[0][0], p[1] - points[0][1])));
  const turned = (step) => nativeRows(nativeProgram, { ...shown, motion: { driver: "crank", step, range: 100, through_limits: false } });
  const miss = Math.min(...[20, -20].map((step) => Math.max(...turned(step).map((r, i) => Math.hypot(r.px - points[i][0], r.py - points[i][1])))));
  // (The search may stop short of an exact design: the point is that its error is the miss at
  // the crank's rotations, which an untimed design's is not.)
  check(list[0].error < 1e-2 * size && Math.abs(miss - list[0].error) < 1e-9 * size,
    `the first timed design (error ${list[0].error}) misses the points at their crank rotations by ${miss}`);
  // A function: its largest structural error is the command's, and it is charted.
  const fn = { "function-expression": "log10(x)", "function-x0": "1", "function-x1": "10", "function-in0": "30",
    "function-in-range": "90", "function-out0": "240", "function-out-range": "90" };
  await page.select("#design-kind", "function");
  for (const [id, text] of Object.entries(fn)) {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.type(text);
  }
  await find(page, check);
  const native = JSON.parse(execFileSync(nativeProgram, ["synthesise", "function", "--function", "log10(x)", "--x", "1,10",
    "--input-start", "30", "--input-range", "90", "--output-start", "240", "--output-range", "90", "--format", "json"]).toString());
  const said = await page.$eval("#design-structural-largest", (e) => e.textContent);
  check(said === String(Number(native.largest_structural_error.toPrecision(6))),
    `the structural error shown is ${said}°, the command's ${native.largest_structural_error}°`);
  const drawn = await page.$eval("#design-structural canvas", (c) => {
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) if (d[i] < 40 && Math.abs(d[i + 1] - 0x72) < 40 && d[i + 2] > 140) ++n;
    return { n, width: c.width };
  });
  check(drawn.n > drawn.width / 2, `the structural error chart draws ${drawn.n} pixels of its curve`);
  await closeStudio(context, page);
  // Pose fields, on a desktop and on a phone: headed, and a pose's numbers shown whole.
  for (const { width, height } of kScreens.slice(0, 2)) {
    const phone = await openStudio(context, { width, height });
    await phone.click("#mode-design");
    await phone.waitForFunction(() => document.body.dataset.mode === "design");
    await typePoses(phone, [[4.5e-8, -123.456789, 30]]);
    await phone.click("#pose-add");  // the list drawn again from the poses
    const fields = await phone.$$eval("#pose-list li:first-child input", (es) => es.map((e) => ({ value: e.value, clipped: e.scrollWidth > e.clientWidth })));
    check(fields.map((f) => f.value).join() === "4.5e-8,-123.456789,30", `${width} px: the first pose shows ${fields.map((f) => f.value)}`);
    check(fields.every((f) => !f.clipped), `${width} px: a pose field is clipped: ${JSON.stringify(fields)}`);
    const heads = await phone.$$eval("#pose-head span", (es) => es.map((e) => e.textContent).filter(Boolean));
    check(heads.join() === "x,y,angle (deg)", `${width} px: the pose fields are headed ${heads}`);
    await closeStudio(context, phone);
  }
}

// The pose fields of the page, as numbers.
function poseFields(page) {
  return page.$$eval("#pose-list li", (items) => items.map((li) => [...li.querySelectorAll("input")].map((e) => Number(e.value))));
}

// The task kept: three poses and the candidate chosen from them are saved (the file named after
// the design's type), and the file and the shared address open with the task and the design
// again; the command reads the same file (its CSV is the page's, its --poses the same task);
// moving a pose is undone and redone; Copy link copies the address; a timed path's points keep
// their crank rotations through a save.
async function kept(context, { openStudio, closeStudio, check, nativeProgram, downloaded, nativeCsv }) {
  const fs = require("fs"), path = require("path");
  await context.browser.defaultBrowserContext().overridePermissions(context.origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  const page = await openStudio(context);
  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  await typePoses(page, kPoses);
  await find(page, check);
  await page.click("#candidates li:nth-child(2) button");
  const native = nativeCandidates(nativeProgram, ["motion", ...kPoses.flatMap((p) => ["--pose", p.join()])]);
  const shown = await page.evaluate(() => window.torvekStudio.linkage());
  check(shown.name === native[1].grashof, `the name is "${shown.name}", not the design's type ${native[1].grashof}`);
  const saved = await downloaded(context, page, "#save");
  check(saved.name === `${native[1].grashof}.json`, `the file is named ${saved.name}`);
  const file = JSON.parse(saved.data.toString());
  check(JSON.stringify(file.task) === JSON.stringify({ poses: kPoses.map((p) => ({ point: [p[0], p[1]], angle: p[2] })), candidate: 2 }),
    `the file's task is ${JSON.stringify(file.task)}`);
  // The command takes the file: its CSV is the page's, and its poses are the task's.
  await page.click("#mode-analyse");  // the exports are the analysis's
  check((await downloaded(context, page, "#export-csv")).data.equals(nativeCsv(file)), "the CSV is not the command's of the saved file");
  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  const where = path.join(context.work, saved.name);
  fs.writeFileSync(where, saved.data);
  const again = nativeCandidates(nativeProgram, ["motion", "--poses", where]);
  check(Math.hypot(again[1].a0x - file.linkage.a0[0], again[1].a0y - file.linkage.a0[1]) < 1e-9,
    "the command's second design from the file's poses is not the file's linkage");
  // Opened from the file and from the shared address: the same task and design.
  await page.click("#share");
  const fragment = page.url().slice(page.url().indexOf("#"));
  for (const how of ["file", "address"]) {
    const other = await openStudio(context, how === "address" ? { fragment } : {});
    if (how === "file") {
      const [chooser] = await Promise.all([other.waitForFileChooser(), other.click("#open")]);
      await chooser.accept([where]);
      await other.waitForFunction(() => / opened$/.test(document.getElementById("status").textContent), { timeout: 5000 });
    }
    await other.click("#mode-design");
    await other.waitForFunction(() => document.body.dataset.mode === "design");
    const opened = await other.evaluate(() => window.torvekStudio.linkage());
    check(JSON.stringify(opened) === JSON.stringify(file), `opened from the ${how}: ${JSON.stringify(opened)}`);
    check(JSON.stringify(await poseFields(other)) === JSON.stringify(kPoses), `opened from the ${how}, the poses are ${JSON.stringify(await poseFields(other))}`);
    check(/candidate 2/.test(await other.$eval("#design-status", (e) => e.textContent)), `opened from the ${how}, the chosen candidate is not said`);
    await closeStudio(context, other);
  }
  // (The other pages took the downloads with them: this one sends them to the folder again.)
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: context.downloads, eventsEnabled: true });
  // A pose moved by the mouse is undone and redone.
  const base = await page.evaluate(() => window.torvekStudio.clientOverlay("pose:1:base"));
  await drag(page, base, { x: base.x + 40, y: base.y + 25 });
  const moved = await poseFields(page);
  check(moved[1][0] > kPoses[1][0] && moved[1][1] < kPoses[1][1], `the pose did not move: ${JSON.stringify(moved)}`);
  await page.click("#undo");
  check(JSON.stringify(await poseFields(page)) === JSON.stringify(kPoses), `undo left the poses at ${JSON.stringify(await poseFields(page))}`);
  await page.click("#redo");
  check(JSON.stringify(await poseFields(page)) === JSON.stringify(moved), "redo did not move the pose again");
  // Copy link: the address, with this linkage, on the clipboard.
  await page.click("#copy-link");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  check(copied === page.url() && /#linkage=/.test(copied), `Copy link copied "${copied.slice(0, 80)}", the address is ${page.url().slice(0, 80)}`);
  // A timed path's points through a save, and an old file's task of poses as it was.
  const timed = { torvek: 1, linkage: { a0: [0, 0], a1: [1, 0], b0: [4, 0], b1: [4, 3], p1: [3, 4] },
    task: { points: [{ point: [3, 4], crank: 0 }, { point: [3.4, 3.9], crank: 20 }, { point: [3.5, 3.7], crank: 40 }], closed: true } };
  await page.evaluate((l) => window.torvekStudio.load(l), timed);
  check(await page.$eval("#design-kind", (e) => e.value) === "path" && await page.$eval("#path-closed", (e) => e.checked),
    "a file's path task is not shown as a closed path");
  const back = JSON.parse((await downloaded(context, page, "#save")).data.toString());
  check(JSON.stringify(back.task) === JSON.stringify(timed.task), `the path task was saved as ${JSON.stringify(back.task)}`);
  await closeStudio(context, page);
}

module.exports = { modes, candidates, tasks, kept, typePoses, find, cards };
