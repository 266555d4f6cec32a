// TORVEK Studio: the page's wiring. One document (studio-model.js) is solved by the analysis
// core (studio-core.js) at every change and shown by the view, the fields, the facts and the
// charts; every change can be undone; the document goes to and from the linkage file, the
// address's fragment and window.torvekStudio. The fields of the motion, the unit, the lengths'
// angles and the design's task are set up from the commands' tables of options and refuse in
// the commands' words (studio-options.js).
import { StudioCore, F, Text } from "./studio-core.js";
import { OptionFields } from "./studio-options.js";
import { View } from "./studio-view.js";
import { Charts } from "./studio-charts.js";
import { Panels } from "./studio-panels.js";
import {
  kPoints, defaultDocument, clone, lengthsOf, pointsFromLengths, linkageFileText, fromLinkageFile,
  toFragment, fromFragment, LinkageFileError,
} from "./studio-model.js";

const $ = (id) => document.getElementById(id);

const studio = {
  core: null,
  fields: null,  // the fields' options (OptionFields)
  doc: defaultDocument(),
  result: null,
  index: 0,       // the shown position
  preview: null,  // a position shown while a chart is hovered
  past: [],
  future: [],
  playing: false,
};

function status(text) {
  if ($("status").textContent !== (text || "")) $("status").textContent = text || "";
}

function linkageOf(doc) {
  const p = doc.points;
  return { a0: p.a0, a1: p.a1, b0: p.b0, b1: p.b1, p1: p.p, couplerPointGiven: doc.couplerPointGiven,
    fromLengths: doc.fromLengths && doc.opened };
}

let lastSolve = null;  // the result of the module's last solve, whose texts it writes

// Solves a document; the result, or null with the reason shown.
function solve(doc) {
  studio.core.unit(doc.unit || "");
  const r = studio.core.solve(linkageOf(doc), doc.motion);
  lastSolve = r.ok ? r : null;
  if (!r.ok) {
    status(r.reason);
    return null;
  }
  r.fieldCount = studio.core.fieldCount;
  return r;
}

// Makes a document the shown one if it can be solved; false (and nothing changed) if not.
// While a pivot is dragged (`dragging`), the panels follow at their own pace (render).
function adopt(doc, { remember = true, index = 0, dragging = false } = {}) {
  const r = solve(doc);
  if (!r) return false;
  if (remember) remember_();
  studio.doc = doc;
  studio.result = r;
  studio.index = Math.min(index, r.count - 1);
  status(r.facts.stop ? studio.core.text(Text.stop) : "");
  render({ dragging });
  return true;
}

function remember_() {
  studio.past.push(JSON.stringify(studio.doc));
  if (studio.past.length > 500) studio.past.shift();
  studio.future = [];
}

function undo() {
  if (!studio.past.length) return;
  studio.future.push(JSON.stringify(studio.doc));
  adopt(JSON.parse(studio.past.pop()), { remember: false });
  showTask();
}

function redo() {
  if (!studio.future.length) return;
  studio.past.push(JSON.stringify(studio.doc));
  adopt(JSON.parse(studio.future.pop()), { remember: false });
  showTask();
}

// The document's task shown in the design's panel, when it is not the one there (the panel's
// module fetched first when the document has a task).
function showTask() {
  if (!design) {
    if (studio.doc.task) designPanel().then(showTask);
    return;
  }
  if (JSON.stringify(design.task()) !== JSON.stringify(studio.doc.task ?? null)) design.load(studio.doc.task);
}

// The design's panel: its module (studio-design.js) fetched the first time it is needed, for
// the Design mode or a document with a task, so that the page's start does not wait for it.
let designLoading = null;
function designPanel() {
  designLoading ??= import("./studio-design.js").then(({ Design }) => {
    design = new Design(view, showCandidate, studio.fields, taskEdited);
    return design;
  });
  return designLoading;
}

// The design's task edited: the document takes it, and it can be undone.
function taskEdited() {
  const task = design.task();
  if (JSON.stringify(task) === JSON.stringify(studio.doc.task ?? null)) return;
  const next = clone(studio.doc);
  next.task = task;
  adopt(next, { index: studio.index });
}

// --- Showing ----------------------------------------------------------------------------------

let view, charts, panels, design = null;

// While a pivot is dragged the view follows every frame, and the panels and charts (whose
// layout and drawing cost a slow device more than a frame) at most every kPanelsEvery ms and
// when the drag ends.
const kPanelsEvery = 100;
let panelsShown = -Infinity, panelsLater = null;

function render({ dragging = false } = {}) {
  view.set(studio.doc, studio.result, studio.preview ?? studio.index);
  const wait = panelsShown + kPanelsEvery - performance.now();
  if (dragging && wait > 0) {
    panelsLater ??= setTimeout(renderPanels, wait);
    return;
  }
  renderPanels();
}

function renderPanels() {
  clearTimeout(panelsLater);
  panelsLater = null;
  panelsShown = performance.now();
  const index = studio.preview ?? studio.index;
  charts.set(studio.result, index, studio.doc.unit);
  panels.show(studio, index);
}

// The table's facts and summary of the shown result (the module solved again for the shown
// document when another solve came since).
function tableFacts() {
  if (lastSolve !== studio.result) {
    solve(studio.doc);
    lastSolve = studio.result;
  }
  return studio.core.text(Text.facts);
}

// --- Editing ----------------------------------------------------------------------------------

// The shown position becomes the first one, so that a linkage moved along its motion is edited
// where it stands.
function fromShownPosition() {
  if (studio.index === 0 || !studio.result) return studio.doc;
  const doc = clone(studio.doc);
  const f = studio.result.fields, k = studio.index * studio.result.fieldCount;
  doc.points.a1 = { x: f[k + F.ax], y: f[k + F.ay] };
  doc.points.b1 = { x: f[k + F.bx], y: f[k + F.by] };
  doc.points.p = { x: f[k + F.px], y: f[k + F.py] };
  return doc;
}

let dragStart = null;

// A changed copy: no longer the file as opened.
function edited(doc) {
  const next = clone(doc);
  next.opened = false;
  return next;
}

function movePoint(doc, name, point) {
  const next = edited(doc);
  next.points[name] = { x: point.x, y: point.y };
  if (name === "p") next.couplerPointGiven = true;
  return next;
}

function snap(point) {
  const step = view.gridStep();
  return { x: Math.round(point.x / step) * step, y: Math.round(point.y / step) * step };
}

// A drag's moves are taken at the display's pace: the last one asked for is solved and drawn
// at the next frame, and one still waiting when the drag ends is taken then.
let moveLater = null, moveFrame = 0;

function takeMove() {
  cancelAnimationFrame(moveFrame);
  const move = moveLater;
  moveLater = null;
  if (!move) return;
  // A pivot's move that is refused leaves the linkage where it last assembled.
  if (move.name.includes(":")) design.drag(move.name, move.target);
  else adopt(movePoint(studio.doc, move.name, move.target), { remember: false, dragging: true });
}

const dragEvents = {
  pick(name) {
    if (name.includes(":")) return;
    stopPlaying();
    dragStart = JSON.stringify(studio.doc);
    const doc = fromShownPosition();
    if (doc !== studio.doc) adopt(doc, { remember: false });
  },
  move(name, point, snapping) {
    if (!moveLater) moveFrame = requestAnimationFrame(takeMove);
    moveLater = { name, target: snapping ? snap(point) : point };
  },
  drop(name) {
    takeMove();
    if (name.includes(":")) return design.dropped();
    if (dragStart !== null && dragStart !== JSON.stringify(studio.doc)) {
      studio.past.push(dragStart);
      studio.future = [];
    }
    if (dragStart !== null) render();
    dragStart = null;
  },
  nudge(name, dx, dy, fine, snapping) {
    stopPlaying();
    if (name.includes(":")) return nudgeTarget(name, dx, dy, fine, snapping);
    const base = fromShownPosition();
    const step = view.gridStep() / (fine ? 10 : 1);
    const p = base.points[name];
    let target = { x: p.x + dx * step, y: p.y + dy * step };
    if (snapping) target = snap(target);
    const before = JSON.stringify(studio.doc);
    if (adopt(movePoint(base, name, target), { remember: false })) {
      studio.past.push(before);
      studio.future = [];
      render();
    }
  },
};

// A pose's handle moved from the keyboard: its base by the grid's step as a pivot's (a tenth
// with Alt or Ctrl, Shift snapping), its tip turned by 5 degrees (1 with Alt or Ctrl), left and
// up anticlockwise; each key one step of undo, as a drag is.
function nudgeTarget(name, dx, dy, fine, snapping) {
  const [, index, part] = name.split(":");
  const pose = view.overlay.poses[Number(index)];
  if (!pose || !design) return;
  if (part === "base") {
    const step = view.gridStep() / (fine ? 10 : 1);
    const target = { x: pose.x + dx * step, y: pose.y + dy * step };
    design.drag(name, snapping ? snap(target) : target);
  } else {
    const angle = pose.angle + (dx < 0 || dy > 0 ? 1 : -1) * (fine ? 1 : 5);
    pose.angle = angle > 180 ? angle - 360 : angle <= -180 ? angle + 360 : angle;
  }
  design.dropped();
}

function onPointField(e) {
  const input = e.target;
  const value = Number(input.value);
  if (input.value.trim() === "" || !Number.isFinite(value)) {
    input.classList.add("refused");
    status(`${input.getAttribute("aria-label")} wants a number`);
    return;
  }
  const doc = fromShownPosition();
  const next = movePoint(doc, input.dataset.point, { ...doc.points[input.dataset.point], [input.dataset.axis]: value });
  if (!adopt(next)) input.classList.add("refused");
}

// A field refused: marked, and the refusal said.
function refuse(input, refusal) {
  input.classList.add("refused");
  status(refusal);
}

const kLengths = ["ground", "crank", "coupler", "rocker"];

function onLengthField(e) {
  const input = e.target;
  const key = input.dataset.length;
  const doc = fromShownPosition();
  const l = lengthsOf(doc.points);
  if (kLengths.includes(key)) {
    // The four lengths are one option's value, checked as `--lengths G,C,C,R` of the fields.
    const typed = kLengths.map((k) => $(`len-${k}`).value).join(",");
    const refusal = studio.fields.check("analyse", "--lengths", typed);
    if (refusal) return refuse(input, refusal);
    l[key] = Number(input.value);
  } else {
    const r = studio.fields.read(input);
    if ("refusal" in r) return refuse(input, r.refusal);
    l[key] = r.value;
  }
  const closed = pointsFromLengths(studio.core, doc.points, l);
  if (!closed.points) {
    input.classList.add("refused");
    status(`${input.labels[0].textContent} ${input.value}: ${closed.problem}`);
    return;
  }
  const next = edited(doc);
  next.points = closed.points;
  if (!adopt(next)) input.classList.add("refused");
}

const kMotionFields = ["driver", "step", "range", "speed-w", "acceleration-e", "through-limits"];

function onMotionField() {
  const r = studio.fields.readAll(kMotionFields.map($));
  if (r.refusal) return refuse(r.field, r.refusal);
  for (const id of kMotionFields) $(id).classList.remove("refused");
  const [driver, step, range, speed, acceleration, throughLimits] = r.values;
  const next = edited(studio.doc);
  Object.assign(next.motion, { driver, step, range, speed, acceleration, throughLimits });
  if (!adopt(next)) panels.fields(studio.doc);
}

function onDocumentText(e) {
  const key = { "doc-name": "name", "doc-unit": "unit", "doc-notes": "notes" }[e.target.id];
  if (studio.doc[key] === e.target.value) return;
  const next = clone(studio.doc);
  next[key] = e.target.value;
  if (key === "unit") {
    const r = studio.fields.read(e.target);
    if ("refusal" in r) return refuse(e.target, r.refusal);
    e.target.classList.remove("refused");
  }
  adopt(next, { index: studio.index });
}

// --- Motion -----------------------------------------------------------------------------------

let lastFrame = 0, travelled = 0;

function showIndex(index) {
  studio.index = index;
  render();
}

function play() {
  if (!studio.result) return;
  studio.playing = true;
  $("play").textContent = "Pause";
  $("play").setAttribute("aria-pressed", "true");
  lastFrame = performance.now();
  travelled = studio.result.fields[studio.index * studio.result.fieldCount + F.travel];
  requestAnimationFrame(tick);
}

function stopPlaying() {
  studio.playing = false;
  $("play").textContent = "Play";
  $("play").setAttribute("aria-pressed", "false");
}

function tick(now) {
  if (!studio.playing) return;
  const r = studio.result;
  const speed = Number($("speed").value);
  travelled += (speed * (now - lastFrame)) / 1000;
  lastFrame = now;
  const total = r.fields[(r.count - 1) * r.fieldCount + F.travel];
  if (total > 0) travelled %= total;
  const step = Math.abs(studio.doc.motion.step);
  showIndex(Math.min(r.count - 1, Math.round(travelled / step)));
  requestAnimationFrame(tick);
}

// --- Files, the address and exports ------------------------------------------------------------

function download(name, type, data) {
  const url = URL.createObjectURL(data instanceof Blob ? data : new Blob([data], { type }));
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function baseName() {
  return (studio.doc.name || "linkage").replace(/[^A-Za-z0-9._-]+/g, "-").replace(/^-+|-+$/g, "") || "linkage";
}

function linkageJson() {
  return linkageFileText(studio.core, studio.doc);
}

function load(input, { remember = true } = {}) {
  const doc = fromLinkageFile(studio.core, input);
  const r = solve(doc);
  if (!r) throw new LinkageFileError(studio.core.text(Text.reason));
  if (remember) remember_();
  studio.doc = doc;
  studio.result = r;
  studio.index = 0;
  status(r.facts.stop ? studio.core.text(Text.stop) : "");
  view.fitted = false;
  render();
  view.fit();
  showTask();
  return true;
}

async function openFile(file) {
  try {
    load(await file.text());
    status(`${file.name} opened`);
  } catch (error) {
    status(`${file.name}: ${error.message}`);
  }
}

function share() {
  const address = location.href.replace(/#.*$/, "") + toFragment(studio.core, studio.doc);
  history.replaceState(null, "", address);
  status("The address now holds this linkage: copy it from the address bar to share it.");
  return address;
}

// Share, and the address copied to the clipboard where the browser lets the page write it.
async function copyLink() {
  const address = share();
  try {
    await navigator.clipboard.writeText(address);
    status("The link to this linkage is copied: paste it to share it.");
  } catch {
    status("The address now holds this linkage, but the browser did not let it be copied: copy it from the address bar.");
  }
}

function readFragment() {
  if (!location.hash) return false;
  try {
    const m = /^#linkage=(.*)$/s.exec(location.hash);
    if (!m) return false;
    if (!fromFragment(studio.core, location.hash)) return false;
    load(decodeURIComponent(m[1]), { remember: studio.result !== null });
    return true;
  } catch (error) {
    status(`The address's linkage: ${error.message}`);
    return false;
  }
}

function exportText(which) {
  // The writers work on the last solve, which is the shown document's.
  solve(studio.doc);
  return studio.core.text(which);
}

// A design's candidate shown: its linkage in its first position, its coupler point and driver.
function showCandidate(c) {
  const pt = (v) => ({ x: v[0], y: v[1] });
  const next = edited(studio.doc);
  next.points = { a0: pt(c.linkage.a0), a1: pt(c.linkage.a1), b0: pt(c.linkage.b0), b1: pt(c.linkage.b1), p: pt(c.linkage.p1) };
  next.couplerPointGiven = true;
  next.fromLengths = false;
  next.motion.driver = c.driver;
  next.task = design.task();
  // The name follows the design's type while it is one the studio gave.
  if (!studio.doc.name || studio.doc.name === defaultDocument().name || studio.doc.name === studio.typeName) {
    next.name = studio.typeName = c.grashof;
  }
  if (adopt(next)) {
    view.fit();
    status(`Candidate shown: ${c.grashof}${c.defect ? `, ${c.defect}` : ""}`);
  }
}

// Analyse or Design: the page's two modes. In Design the task's targets can be grabbed in the
// view, and its fields and candidates stand beside it (under it, on a phone).
async function setMode(mode) {
  if (mode === "design") await designPanel();
  document.body.dataset.mode = mode;
  for (const m of ["analyse", "design"]) $(`mode-${m}`).setAttribute("aria-pressed", String(m === mode));
  view.editTargets = mode === "design";
  if (mode !== "design" && view.clickAdds) design.toggleClicking();
  // The view may change size (on a phone): it is fitted again to its new size.
  const { width, height } = view;
  requestAnimationFrame(() => {
    view.resize();
    if (view.width !== width || view.height !== height) view.fit();
  });
}

// --- Keyboard ---------------------------------------------------------------------------------

function typing(target) {
  return target && (target.tagName === "INPUT" || target.tagName === "TEXTAREA" || target.tagName === "SELECT");
}

function onKey(e) {
  const ctrl = e.ctrlKey || e.metaKey;
  if (ctrl && !e.altKey) {
    const k = e.key.toLowerCase();
    if (k === "z" && !e.shiftKey && !typing(e.target)) { e.preventDefault(); undo(); return; }
    if (((k === "z" && e.shiftKey) || k === "y") && !typing(e.target)) { e.preventDefault(); redo(); return; }
    if (k === "s") { e.preventDefault(); download(`${baseName()}.json`, "application/json", linkageJson()); return; }
    if (k === "o") { e.preventDefault(); $("open-file").click(); return; }
    return;
  }
  if (typing(e.target)) return;
  if (e.key === " " && e.target.tagName !== "BUTTON" && e.target.tagName !== "A") {
    e.preventDefault();
    if (studio.playing) stopPlaying(); else play();
    return;
  }
  if (e.target === view.canvas) {
    const pan = { ArrowLeft: [40, 0], ArrowRight: [-40, 0], ArrowUp: [0, 40], ArrowDown: [0, -40] }[e.key];
    if (pan) { e.preventDefault(); view.pan(pan[0], pan[1]); return; }
    if (e.key === "+" || e.key === "=") { view.zoomAt(view.width / 2, view.height / 2, 1.25); return; }
    if (e.key === "-") { view.zoomAt(view.width / 2, view.height / 2, 0.8); return; }
  }
  if ((e.key === "f" || e.key === "F") && (e.target === view.canvas || e.target.classList.contains("handle"))) view.fit();
}

// --- Start ------------------------------------------------------------------------------------

async function start() {
  view = new View($("view"), dragEvents);
  panels = new Panels(tableFacts);
  charts = new Charts($("charts"), {
    preview(index) {
      studio.preview = index;
      render();
    },
    choose(index) {
      stopPlaying();
      studio.preview = null;
      showIndex(index);
    },
  });
  for (const input of document.querySelectorAll("input[data-point]")) input.addEventListener("change", onPointField);
  for (const input of document.querySelectorAll("[data-length]")) input.addEventListener("change", onLengthField);
  for (const id of kMotionFields) $(id).addEventListener("change", onMotionField);
  for (const id of ["doc-name", "doc-unit", "doc-notes"]) $(id).addEventListener("change", onDocumentText);
  for (const name of ["curve", "fixedCentrode", "movingCentrode", "limits", "transmission", "grid"]) {
    $(`layer-${name}`).addEventListener("change", (e) => { view.layers[name] = e.target.checked; view.draw(); });
  }
  $("fit").addEventListener("click", () => view.fit());
  for (const mode of ["analyse", "design"]) $(`mode-${mode}`).addEventListener("click", () => setMode(mode));
  $("travel").addEventListener("input", (e) => { stopPlaying(); showIndex(Number(e.target.value)); });
  $("play").addEventListener("click", () => (studio.playing ? stopPlaying() : play()));
  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("open").addEventListener("click", () => $("open-file").click());
  $("open-file").addEventListener("change", (e) => { if (e.target.files[0]) openFile(e.target.files[0]); e.target.value = ""; });
  $("save").addEventListener("click", () => download(`${baseName()}.json`, "application/json", linkageJson()));
  $("share").addEventListener("click", share);
  $("copy-link").addEventListener("click", copyLink);
  $("export-csv").addEventListener("click", () => download(`${baseName()}.csv`, "text/csv", exportText(Text.csv)));
  $("export-plot").addEventListener("click", () => download(`${baseName()}-plot.svg`, "image/svg+xml", exportText(Text.plot)));
  $("export-charts").addEventListener("click", () => download(`${baseName()}-charts.svg`, "image/svg+xml", exportText(Text.charts)));
  $("export-dxf").addEventListener("click", () => download(`${baseName()}.dxf`, "image/vnd.dxf", exportText(Text.dxf)));
  $("export-png").addEventListener("click", () => view.canvas.toBlob((blob) => download(`${baseName()}-view.png`, "image/png", blob)));
  document.addEventListener("keydown", onKey);
  window.addEventListener("hashchange", readFragment);
  const view_ = $("view");
  view_.addEventListener("dragover", (e) => e.preventDefault());
  view_.addEventListener("drop", (e) => { e.preventDefault(); if (e.dataTransfer.files[0]) openFile(e.dataTransfer.files[0]); });

  studio.core = await StudioCore.load();
  studio.fields = new OptionFields(studio.core);
  studio.fields.configure(document);
  if (!readFragment()) {
    // The default linkage, with the reason a refused address's linkage was not shown kept in view.
    const refusal = $("status").textContent;
    adopt(studio.doc, { remember: false });
    if (refusal) status(refusal);
  }
  view.fit();
  if (designLoading) await designLoading;  // a task in the address is shown before the page is ready
  document.body.dataset.ready = "true";
}

// The page's small API, for embedding and for tests.
const ready = start();
window.torvekStudio = {
  ready,
  // What is shown, as the linkage file's JSON (an object).
  linkage: () => JSON.parse(linkageJson()),
  // Shows a linkage (the linkage file's JSON, as text or object); throws with the reason.
  load: (json) => load(json),
  // Where a pivot or P ("a0", "a1", "b0", "b1", "p") is on the page, in client coordinates.
  clientPoint: (name) => {
    if (!kPoints.includes(name)) throw new Error(`no point "${name}": a0, a1, b0, b1 or p`);
    return view.clientPoint(name);
  },
  // Where a design's pose handle ("pose:I:base", "pose:I:tip") is, in client coordinates.
  clientOverlay: (name) => view.clientOverlay(name),
  // The commands' tables of options that the fields are set up from: {analyse, synthesise}.
  options: () => studio.fields.tables,
};
