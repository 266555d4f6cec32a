// The studio's case "constraints" (run by studio.js): the Design mode's constraints and fixed
// frame are the command's options: the same task with the same constraints gives the command's
// designs, a function's starts left empty are searched as the command searches them, a path's
// frame holds every design, and a value or a pair of options the command refuses is refused in
// its words.
"use strict";

const { execFileSync } = require("child_process");
const { typePoses, find } = require("./studio-design.js");

const kPoses = [[0, 0, 0], [2, 1, 30], [3, 3, 70]];
const poseArgs = () => kPoses.flatMap((p) => ["--pose", p.join()]);

// The command's designs of a task, from its JSON.
function nativeDesigns(nativeProgram, args) {
  return JSON.parse(execFileSync(nativeProgram, ["synthesise", ...args, "--format", "json"], { stdio: ["ignore", "pipe", "pipe"] }).toString());
}

// The command's refusal of a command line: its one line on stderr without its name.
function nativeRefusal(nativeProgram, args) {
  try {
    execFileSync(nativeProgram, ["synthesise", ...args], { stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    return { status: error.status, text: error.stderr.toString().trimEnd().replace(/^torvek synthesise: /, "") };
  }
  return { status: 0, text: "" };
}

// Fields typed as a user types them (a choice picked), each committed with Tab.
async function fill(page, values) {
  for (const [id, text] of Object.entries(values)) {
    if (await page.$eval(`#${id}`, (e) => e.tagName === "SELECT")) {
      await page.select(`#${id}`, text);
      continue;
    }
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.press("Backspace");
    if (text) await page.keyboard.type(text);
    await page.keyboard.press("Tab");
  }
}

// The pivots of the designs the page lists, in the order of its cards.
function shownDesigns(page) {
  return page.$$eval("#candidates button", (bs) => bs.map((b) => ({ ...JSON.parse(b.dataset.linkage), grashof: b.dataset.grashof, driver: b.dataset.driver })));
}

// Values the command refuses, typed into the constraints of a task (`fields`), and the command
// line with them: the page says the command's words when the designs are asked for.
const kRefused = [
  { kind: "motion", fields: { "design-min-transmission": "95" }, args: ["motion", "--min-transmission", "95"] },
  { kind: "motion", fields: { "design-length-range": "5,1" }, args: ["motion", "--length-range", "5,1"] },
  { kind: "motion", fields: { "design-fixed-region": "1,1,0,0" }, args: ["motion", "--fixed-region", "1,1,0,0"] },
  { kind: "motion", fields: { "design-max-ratio": "0.5" }, args: ["motion", "--max-ratio", "0.5"] },
  { kind: "motion", fields: { "design-a0": "1,2,3" }, args: ["motion", "--a0", "1,2,3"] },
  { kind: "path", fields: { "design-coupler-region": "0,0,1" }, args: ["path", "--coupler-region", "0,0,1"] },
  { kind: "path", fields: { "design-a0": "1e300,0" }, args: ["path", "--a0", "1e300,0"] },
  // Two options that exclude each other, and a pivot the task does not take.
  { kind: "path", fields: { "design-b0": "4,0", "design-ground-angle": "10" }, args: ["path", "--b0", "4,0", "--ground-angle", "10"] },
  { kind: "motion", poses: [...kPoses, [4, 4, 100]], fields: { "design-a0": "1,1" },
    args: ["motion", ...[...kPoses, [4, 4, 100]].flatMap((p) => ["--pose", p.join()]), "--a0", "1,1"] },
];

async function constraints(context, { openStudio, closeStudio, check, nativeProgram }) {
  const page = await openStudio(context);
  await page.click("#mode-design");
  await page.waitForFunction(() => document.body.dataset.mode === "design");
  check(await page.$eval("#design-constraints", (e) => e.open), "the constraints are folded away on a desktop");
  // Three poses, a crank-rocker with 30 degrees at least: the command's designs, in its order.
  await typePoses(page, kPoses);
  await fill(page, { "design-type": "crank-rocker", "design-min-transmission": "30" });
  const native = nativeDesigns(nativeProgram, ["motion", ...poseArgs(), "--type", "crank-rocker", "--min-transmission", "30"]);
  check(native.candidates.length > 0, "the command finds no crank-rocker of 30 degrees");
  await find(page, check);
  let shown = await shownDesigns(page);
  check(shown.length === native.candidates.length, `${shown.length} designs shown, the command shows ${native.candidates.length}`);
  shown.forEach((d, i) => {
    const n = native.candidates[i];
    const off = Math.max(...["a0", "a1", "b0", "b1", "p1"].map((k) => Math.hypot(d[k][0] - n[k][0], d[k][1] - n[k][1])));
    check(off < 1e-9 && d.grashof === "crank-rocker" && d.driver === n.driver,
      `design ${i + 1} is ${JSON.stringify(d)}, the command's ${JSON.stringify(n)}`);
  });
  const first = await page.$eval("#candidates li:first-child button", (b) => b.textContent);
  check(first.includes(`transmission ≥ ${native.candidates[0].smallest_transmission.toFixed(1)}°`) && native.candidates[0].smallest_transmission >= 30,
    `the first card says "${first}", the command's first has ${native.candidates[0].smallest_transmission}°`);
  // A function without its starts: searched as the command searches them, and the starts
  // found are the task's.
  await page.select("#design-kind", "function");
  await fill(page, { "design-type": "any", "design-min-transmission": "30", "function-expression": "log10(x)", "function-x0": "1",
    "function-x1": "10", "function-in0": "", "function-in-range": "60", "function-out0": "", "function-out-range": "90" });
  const fn = nativeDesigns(nativeProgram, ["function", "--function", "log10(x)", "--x", "1,10", "--input-range", "60",
    "--output-range", "90", "--min-transmission", "30"]);
  await find(page, check);
  const largest = await page.$eval("#design-structural-largest", (e) => e.textContent);
  check(largest === String(Number(fn.largest_structural_error.toPrecision(6))),
    `the searched function's structural error is ${largest}°, the command's ${fn.largest_structural_error}°`);
  shown = await shownDesigns(page);
  check(Math.hypot(shown[0].b1[0] - fn.candidates[0].b1[0], shown[0].b1[1] - fn.candidates[0].b1[1]) < 1e-9,
    `the searched function's first design ${JSON.stringify(shown[0])} is not the command's ${JSON.stringify(fn.candidates[0])}`);
  const task = (await page.evaluate(() => window.torvekStudio.linkage())).task;
  check(task && task.function && task.function.input.every(Number.isFinite) && task.function.output.every(Number.isFinite),
    `the searched function's task is ${JSON.stringify(task)}`);
  // A path in a fixed frame: A0 at the origin and the ground along +x hold every design.
  await page.select("#design-kind", "path");
  await page.$eval("#path-csv", (e) => { e.value = "3,3,30\n2.759,3.363,45\n2.372,3.663,60\n1.890,3.862,75\n1.355,3.943,90"; });
  await page.click("#path-use");
  await fill(page, { "design-min-transmission": "", "design-a0": "0,0", "design-ground-angle": "0", "path-crank-angles": "absolute",
    "design-type": "crank-rocker", "path-seconds": "2" });
  await find(page, check);
  shown = await shownDesigns(page);
  check(shown.every((d) => d.a0[0] === 0 && d.a0[1] === 0 && Math.abs(d.b0[1]) < 1e-12 * Math.abs(d.b0[0]) && d.b0[0] > 0 && d.grashof === "crank-rocker"),
    `a path design leaves the frame: ${JSON.stringify(shown.map((d) => [d.a0, d.b0, d.grashof]))}`);
  // Each task shows the constraints its options are for, a task opened from a file too.
  const visible = () => page.$$eval("#design-constraints [data-option]", (es) => es.filter((e) => e.offsetParent).map((e) => e.dataset.option.split(" ")[1]));
  const every = ["--type", "--min-transmission", "--length-range", "--max-ratio", "--fixed-region", "--a0"];
  check(JSON.stringify(await visible()) === JSON.stringify([...every.slice(0, 5), "--coupler-region", "--a0", "--b0", "--ground-angle"]),
    `a path shows the constraints ${await visible()}`);
  await page.evaluate((l) => window.torvekStudio.load(l), { torvek: 1, linkage: { a0: [0, 0], a1: [1, 0], b0: [4, 0], b1: [4, 3] },
    task: { poses: kPoses.map((p) => ({ point: [p[0], p[1]], angle: p[2] })) } });
  check(JSON.stringify(await visible()) === JSON.stringify([...every, "--b0"]), `a file's motion task shows the constraints ${await visible()}`);
  await page.select("#design-kind", "function");
  check(JSON.stringify(await visible()) === JSON.stringify([...every, "--ground-angle"]), `a function shows the constraints ${await visible()}`);
  await closeStudio(context, page);
  // Refused values and options, in the command's words.
  for (const r of kRefused) {
    const p = await openStudio(context);
    await p.click("#mode-design");
    await p.waitForFunction(() => document.body.dataset.mode === "design");
    await p.select("#design-kind", r.kind);
    if (r.kind === "motion") await typePoses(p, r.poses || kPoses);
    else await p.$eval("#path-csv", (e) => { e.value = "0,0\n1,0.6\n2,0.9\n3,0.7\n4,0"; }), await p.click("#path-use");
    await fill(p, r.fields);
    const want = nativeRefusal(nativeProgram, r.args);
    check(want.status === 64, `${r.args.join(" ")} ended with ${want.status}`);
    await p.click("#design-find");
    await p.waitForFunction(() => !document.getElementById("design-find").disabled, { timeout: 60000 });
    const said = await p.$eval("#design-status", (e) => e.textContent);
    check(said === want.text, `${JSON.stringify(r.fields)} is refused as "${said}", the command says "${want.text}"`);
    check((await p.$$("#candidates button")).length === 0, `${JSON.stringify(r.fields)}: designs are listed beside the refusal`);
    await closeStudio(context, p);
  }
  // On a phone the constraints are folded away until opened.
  const phone = await openStudio(context, { width: 360, height: 640 });
  await phone.click("#mode-design");
  await phone.waitForFunction(() => document.body.dataset.mode === "design");
  check(!(await phone.$eval("#design-constraints", (e) => e.open)), "the constraints are open on a phone");
  await closeStudio(context, phone);
}

module.exports = { constraints };
