// The studio's case "fields" (run by studio.js): its fields are the commands' options, each
// set up from its row of the table of options and refusing a value in the command's words,
// compared with the native program's refusals and CSV.
"use strict";

const { execFileSync } = require("child_process");

// The command's refusal of a command line (its one line on stderr, status 64).
function nativeRefusal(nativeProgram, args) {
  try {
    execFileSync(nativeProgram, args, { stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    return { status: error.status, text: error.stderr.toString().trimEnd() };
  }
  return { status: 0, text: "" };
}

// A field's text replaced as a user types it, and committed with Enter.
async function typeInto(page, id, text) {
  await page.click(`#${id}`, { clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (text) await page.keyboard.type(text);
  await page.keyboard.press("Enter");
}

// Values typed in the studio's fields and the same value on the command line: the studio
// refuses each with the command's words. `kind` opens the design task the field belongs to
// (the refusal is then said when the designs are asked for), `before` is typed first.
const kRefusals = [
  { id: "step", text: "0", args: ["analyse", "--step", "0"] },
  { id: "doc-unit", text: "a,b", args: ["analyse", "--unit", "a,b"] },
  { id: "len-crank", text: "-2", args: ["analyse", "--lengths", "LENGTHS"], lengths: true },
  { id: "path-seconds", kind: "path", text: "0", args: ["synthesise", "path", "--time", "0"] },
  { id: "path-seconds", kind: "path", text: "90000", args: ["synthesise", "path", "--time", "90000"] },
  { id: "design-keep", kind: "motion", text: "0", args: ["synthesise", "motion", "--keep", "0"] },
  { id: "function-points", kind: "function", before: ["function-expression", "log10(x)"], text: "1001",
    args: ["synthesise", "function", "--points", "1001"] },
  { id: "function-points", kind: "function", before: ["function-expression", "log10(x)"], text: "1e9",
    args: ["synthesise", "function", "--points", "1e9"] },
  { id: "function-ground", kind: "function", text: "0", args: ["synthesise", "function", "--ground-length", "0"] },
  { id: "function-pairs", kind: "function", text: "30,60\n45", args: ["synthesise", "function", "--pair", "45"],
    line: 2 },
];

// The fields are the commands' options: each takes its description, words, bounds and
// default from its row of the table, refuses a value with the command's own words, and an
// empty field is the option not given, as the command takes it.
async function fields(context, { openStudio, closeStudio, check, downloaded, nativeCsv, nativeProgram }) {
  const page = await openStudio(context);
  const fields = await page.evaluate(() => {
    const tables = window.torvekStudio.options();
    return [...document.querySelectorAll("[data-option]")].map((e) => {
      const [command, name] = e.dataset.option.split(" ");
      return { id: e.id, tag: e.tagName, type: e.type, title: e.title, min: e.min, max: e.max, step: e.step,
        value: e.value, checked: e.checked, design: !!e.closest("#panel-design"),
        words: e.tagName === "SELECT" ? [...e.options].map((o) => o.value) : null,
        row: tables[command].find((r) => r.name === name) || null, option: e.dataset.option };
    });
  });
  check(fields.length >= 15, `only ${fields.length} fields name an option`);
  for (const f of fields) {
    check(f.row, `${f.id}: no row ${f.option}`);
    check(f.title.startsWith(f.row.help), `${f.id}: described as "${f.title}", not by its help line "${f.row.help}"`);
    if (f.row.words) check(JSON.stringify(f.words) === JSON.stringify(f.row.words), `${f.id} offers ${f.words}, not ${f.row.words}`);
    if (f.row.kind === "count") {
      check(f.min === String(f.row.least) && f.max === String(f.row.most) && f.step === "1",
        `${f.id}: bounds ${f.min}..${f.max} step ${f.step}, not the row's ${f.row.least}..${f.row.most}`);
    }
    // The design's fields start at the command's defaults (the motion's show the document).
    if (f.design && f.type === "checkbox") check(!f.checked, `${f.id}: a flag not given is on`);
    else if (f.design && f.row.default != null) check(f.value === f.row.default, `${f.id} starts at ${f.value}, not the default ${f.row.default}`);
  }
  // The choices are the words the command takes, in its order.
  const driverWords = nativeRefusal(nativeProgram, ["analyse", "--driver", "x"]).text.match(/wants (.*), not/)[1];
  const driver = fields.find((f) => f.id === "driver");
  check(driverWords === driver.words.slice(0, -1).join(", ") + " or " + driver.words.at(-1),
    `the driver's words ${driver.words} are not the command's "${driverWords}"`);
  for (const r of kRefusals) {
    const shown = await page.evaluate(() => window.torvekStudio.linkage());
    let args = r.args;
    if (r.lengths) {
      const l = await page.$$eval(".lengths [data-length]", (es) => Object.fromEntries(es.map((e) => [e.dataset.length, e.value])));
      args = args.map((a) => (a === "LENGTHS" ? [l.ground, r.text, l.coupler, l.rocker].join(",") : a));
    }
    const native = nativeRefusal(nativeProgram, args);
    check(native.status === 64, `${args.join(" ")} was not refused (${native.status})`);
    let said;
    // The design's fields are in the Design mode, the linkage's in Analyse.
    await page.click(r.kind ? "#mode-design" : "#mode-analyse");
    await page.waitForFunction((m) => document.body.dataset.mode === m, {}, r.kind ? "design" : "analyse");
    const old = await page.$eval(`#${r.id}`, (e) => e.value);
    if (r.kind) {
      await page.select("#design-kind", r.kind);
      if (r.before) await typeInto(page, r.before[0], r.before[1]);
      if (r.id === "function-pairs") {
        await page.$eval("#function-pairs", (e, t) => { e.value = t; }, r.text);
      } else {
        await typeInto(page, r.id, r.text);
      }
      await page.click("#design-find");
      said = await page.$eval("#design-status", (e) => e.textContent);
      if (r.before) await typeInto(page, r.before[0], "");
    } else {
      await typeInto(page, r.id, r.text);
      said = await page.$eval("#status", (e) => e.textContent);
    }
    const want = native.text.replace(/^torvek \w+: /, "");
    const prefix = r.line ? `line ${r.line}: ` : "";
    check(said === prefix + want, `${r.id} "${r.text}" is refused as "${said}", the command says "${prefix}${want}"`);
    if (r.id !== "function-pairs") {
      check(await page.$eval(`#${r.id}`, (e) => e.classList.contains("refused")), `${r.id} is not marked as refused`);
    }
    const after = await page.evaluate(() => window.torvekStudio.linkage());
    check(JSON.stringify(after) === JSON.stringify(shown), `a refused ${r.id} changed the linkage`);
    // The field as it was, for the next case.
    await page.$eval(`#${r.id}`, (e, v) => { e.value = v; e.classList.remove("refused"); }, old);
    await page.evaluate(() => window.torvekStudio.load(window.torvekStudio.linkage()));
  }
  await page.click("#mode-analyse");
  // An empty step is the option not given: the row's default, which is the command's.
  const step = fields.find((f) => f.id === "step").row;
  await typeInto(page, "step", "");
  check(await page.$eval("#step", (e) => e.value) === step.default, `an empty step shows ${await page.$eval("#step", (e) => e.value)}`);
  const shown = await page.evaluate(() => window.torvekStudio.linkage());
  check(shown.motion.step === Number(step.default), `an empty step gave the step ${shown.motion.step}`);
  const withoutStep = { ...shown, motion: { ...shown.motion } };
  delete withoutStep.motion.step;
  const csv = await downloaded(context, page, "#export-csv");
  check(csv.data.equals(nativeCsv(withoutStep)), "the CSV of an empty step is not the command's without --step");
  // A range typed is the command's --range; emptied again, the range is not given.
  await typeInto(page, "range", "90");
  const ranged = await page.evaluate(() => window.torvekStudio.linkage());
  check(ranged.motion.range === 90, `the range typed gave ${JSON.stringify(ranged.motion)}`);
  check((await downloaded(context, page, "#export-csv")).data.equals(nativeCsv(ranged)), "the CSV of a range of 90 is not the command's");
  await typeInto(page, "range", "");
  const whole = await page.evaluate(() => window.torvekStudio.linkage());
  check(whole.motion.range === undefined, `an empty range gave ${JSON.stringify(whole.motion)}`);
  await closeStudio(context, page);
}

module.exports = { fields };
