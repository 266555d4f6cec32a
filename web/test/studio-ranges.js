// The studio's case "ranges" (run by studio.js): numbers past what the commands work in are
// refused by the studio in the commands' words, wherever they come in (a typed pivot, a linkage
// in the address, a design's targets), and a refused address's linkage says why.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

// The command's one line on stderr without its name, and its status.
function refusal(nativeProgram, args) {
  try {
    execFileSync(nativeProgram, args, { stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    return { status: error.status, text: error.stderr.toString().trimEnd().replace(/^torvek \w+: /, "") };
  }
  return { status: 0, text: "" };
}

// `torvek analyse FILE` of a linkage file's JSON.
function analyseRefusal(nativeProgram, linkage) {
  const file = path.join(os.tmpdir(), `torvek-studio-ranges-${process.pid}.json`);
  fs.writeFileSync(file, JSON.stringify(linkage));
  try {
    return refusal(nativeProgram, ["analyse", file]);
  } finally {
    fs.rmSync(file, { force: true });
  }
}

async function typeInto(page, id, text) {
  await page.click(`#${id}`, { clickCount: 3 });
  await page.keyboard.press("Backspace");
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

const kFarLinkage = { torvek: 1, name: "far", linkage: { a0: [1e308, 0], a1: [1, 0], b0: [4, 0], b1: [3, 3] } };

// Design tasks with a target out of range: how the studio is given it, and the command line
// with the same targets (`poses` are the studio's own, read from its fields).
const kDesigns = [
  { kind: "path", csv: "0,0\n1,1\n1e308,0\n3,1",
    args: () => ["path", "--point", "0,0", "--point", "1,1", "--point", "1e308,0", "--point", "3,1"] },
  { kind: "path", csv: "x,y\n0,0\n-1e101,2\n3,1",
    args: () => ["path", "--point", "0,0", "--point", "-1e101,2", "--point", "3,1"] },
  { kind: "motion", poses: [[2, "y", "0.5"], [2, "x", "1e308"]], args: (poses) => ["motion", ...poses.flatMap((p) => ["--pose", p.join()])] },
  { kind: "motion", poses: [[2, "x", "1"], [1, "angle (deg)", "-2e6"]], args: (poses) => ["motion", ...poses.flatMap((p) => ["--pose", p.join()])] },
  { kind: "function", fields: [["function-expression", "x"], ["function-in0", "1e7"]],
    args: () => ["function", "--function", "x", "--x", "1,2", "--input-start", "1e7", "--input-range", "90", "--output-range", "60"] },
  { kind: "function", pairs: "30,60\n45,1e300\n90,95",
    args: () => ["function", "--pair", "30,60", "--pair", "45,1e300", "--pair", "90,95"] },
];

async function designRefusal(page, d) {
  await page.select("#design-kind", d.kind);
  if (d.kind === "motion") {
    while ((await page.$$("#pose-list li")).length < 3) await page.click("#pose-add");
    for (const [n, part, text] of d.poses) await typeInto(page, `pose-list [aria-label="pose ${n} ${part}"]`, text);
  }
  if (d.csv) {
    await page.$eval("#path-csv", (e, t) => { e.value = t; }, d.csv);
    await page.click("#path-use");
  }
  if (d.pairs) await page.$eval("#function-pairs", (e, t) => { e.value = t; }, d.pairs);
  for (const [id, text] of d.fields || []) await typeInto(page, id, text);
  await page.click("#design-find");
  await page.waitForFunction(() => !document.getElementById("design-find").disabled, { timeout: 60000 });
  const said = await page.$eval("#design-status", (e) => e.textContent);
  const listed = (await page.$$("#candidates li")).length;
  const poses = await page.$$eval("#pose-list li", (items) => items.map((li) => [...li.querySelectorAll("input")].map((e) => e.value)));
  for (const [id] of d.fields || []) await page.$eval(`#${id}`, (e) => { e.value = e.defaultValue; });
  return { said, listed, poses };
}

async function ranges(context, { openStudio, closeStudio, check, nativeProgram }) {
  // A linkage out of range in the address at page start: the reason is in the status line, and
  // the page shows its first linkage instead.
  for (const [fragment, native] of [
    [`#linkage=${encodeURIComponent(JSON.stringify(kFarLinkage))}`, analyseRefusal(nativeProgram, kFarLinkage).text],
    ["#linkage=%7B%22torvek%22%3A1%2C", null],
  ]) {
    const page = await openStudio(context, { fragment });
    const said = await page.$eval("#status", (e) => e.textContent);
    if (native) {
      check(/^out of range: A0 at \(1e\+308, 0\)/.test(native), `the command says "${native}"`);
      check(said === `The address's linkage: ${native}`, `the address's linkage is refused as "${said}", the command says "${native}"`);
    } else {
      check(/^The address's linkage: \S/.test(said), `a broken address's linkage is refused as "${said}"`);
    }
    const shown = await page.evaluate(() => window.torvekStudio.linkage());
    check(shown.linkage.a0[0] !== 1e308, "the refused linkage is shown");
    await closeStudio(context, page);
  }

  const page = await openStudio(context);
  // A pivot typed out of range: the analysis's refusal, not "cannot be assembled".
  const shown = await page.evaluate(() => window.torvekStudio.linkage());
  const far = { ...shown, linkage: { ...shown.linkage, b1: [shown.linkage.b1[0], -1e200] } };
  await typeInto(page, "b1-y", "-1e200");
  const native = analyseRefusal(nativeProgram, far);
  check(native.status === 64 && native.text.startsWith("out of range: B1"), `the command says "${native.text}" (${native.status})`);
  const said = await page.$eval("#status", (e) => e.textContent);
  check(said === native.text, `B1 at -1e200 is refused as "${said}", the command says "${native.text}"`);
  check(JSON.stringify(await page.evaluate(() => window.torvekStudio.linkage())) === JSON.stringify(shown), "a refused B1 changed the linkage");

  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  for (const d of kDesigns) {
    const got = await designRefusal(page, d);
    const want = refusal(nativeProgram, ["synthesise", ...d.args(got.poses)]);
    check(want.status === 64 && /out of range/.test(want.text), `synthesise ${d.args(got.poses).join(" ")} says "${want.text}" (${want.status})`);
    check(got.said === want.text, `the studio's ${d.kind} design says "${got.said}", the command "${want.text}"`);
    check(got.listed === 0, `the refused ${d.kind} design lists ${got.listed} candidates`);
  }
  await closeStudio(context, page);
}

module.exports = { ranges };
