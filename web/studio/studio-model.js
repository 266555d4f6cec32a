// The studio's document: the linkage in its first position, its name, notes and unit, and the
// motion; the lengths with crank angle and assembly worked out from the points and back; the
// linkage file's JSON and the address fragment.

export const kPoints = ["a0", "a1", "b0", "b1", "p"];

export function defaultDocument() {
  return {
    name: "crank-rocker",
    notes: "",
    unit: "mm",
    points: { a0: { x: 0, y: 0 }, a1: { x: 1, y: 0 }, b0: { x: 4, y: 0 }, b1: { x: 4, y: 3 },
      p: { x: 3, y: 4 } },
    couplerPointGiven: true,
    fromLengths: false,
    opened: false,
    motion: { driver: "crank", step: 1, throughLimits: true, range: null, speed: 1, acceleration: 0 },
    task: null,  // the design's task, as the linkage file's "task" part
  };
}

export function clone(doc) {
  return JSON.parse(JSON.stringify(doc));
}

const dist = (p, q) => Math.hypot(q.x - p.x, q.y - p.y);
const deg = (r) => (r * 180) / Math.PI;

// Which of the two assemblies: open when B1 lies to the left of the line A1->B0 (as the
// command's --assembly names them), crossed when it lies to the right.
export function assemblyOf(points) {
  const { a1, b0, b1 } = points;
  const cross = (b0.x - a1.x) * (b1.y - a1.y) - (b0.y - a1.y) * (b1.x - a1.x);
  return cross >= 0 ? "open" : "crossed";
}

// The lengths form of the points: the four lengths, the ground's direction, the crank's angle
// from the ground line (as the command's --crank-angle) and the assembly.
export function lengthsOf(points) {
  const { a0, a1, b0, b1 } = points;
  const groundAngle = deg(Math.atan2(b0.y - a0.y, b0.x - a0.x));
  let crankAngle = deg(Math.atan2(a1.y - a0.y, a1.x - a0.x)) - groundAngle;
  while (crankAngle > 180) crankAngle -= 360;
  while (crankAngle <= -180) crankAngle += 360;
  return {
    ground: dist(a0, b0), crank: dist(a0, a1), coupler: dist(a1, b1), rocker: dist(b0, b1),
    groundAngle, crankAngle, assembly: assemblyOf(points),
  };
}

// The points of lengths {ground, crank, coupler, rocker, groundAngle, crankAngle, assembly},
// A0 where it is and P carried with the coupler, by the core's own lengths-to-points; or the
// reason they do not close.
export function pointsFromLengths(core, points, l) {
  const frame = core.couplerFrame({ a0: [points.a0.x, points.a0.y], a1: [points.a1.x, points.a1.y],
    b0: [points.b0.x, points.b0.y], b1: [points.b1.x, points.b1.y], p1: [points.p.x, points.p.y] });
  const r = core.lengths({
    lengths: { ground: l.ground, crank: l.crank, coupler: l.coupler, rocker: l.rocker },
    crankAngle: l.crankAngle, assembly: l.assembly, a0: [points.a0.x, points.a0.y],
    groundAngle: l.groundAngle, couplerFrame: frame,
  });
  if (!r.ok) return { problem: r.error };
  const pt = (v) => ({ x: v[0], y: v[1] });
  return { points: { a0: pt(r.points.a0), a1: pt(r.points.a1), b0: pt(r.points.b0), b1: pt(r.points.b1), p: pt(r.p1) } };
}

// --- The linkage file, read and written by the program's own reader and writer (in the module) --

export class LinkageFileError extends Error {}

// The page's document as the module's writer takes it.
function pageDocument(doc) {
  const pt = (p) => [p.x, p.y];
  return {
    keep: doc.opened === true, name: doc.name, notes: doc.notes, unit: doc.unit,
    points: { a0: pt(doc.points.a0), a1: pt(doc.points.a1), b0: pt(doc.points.b0), b1: pt(doc.points.b1) },
    p1: doc.couplerPointGiven ? pt(doc.points.p) : null,
    motion: doc.motion,
    task: doc.task ?? null,
  };
}

// The document as the text of a linkage file; LinkageFileError says what cannot be written.
export function linkageFileText(core, doc) {
  const r = core.write(pageDocument(doc));
  if (!r.ok) throw new LinkageFileError(r.error);
  return r.text;
}

// A linkage file's text (or its JSON as an object) as a document.
export function fromLinkageFile(core, input) {
  const text = typeof input === "string" ? input : JSON.stringify(input);
  const r = core.open(text);
  if (!r.ok) throw new LinkageFileError(r.error);
  const pt = (v) => ({ x: v[0], y: v[1] });
  return {
    name: r.name, notes: r.notes, unit: r.unit,
    points: { a0: pt(r.points.a0), a1: pt(r.points.a1), b0: pt(r.points.b0), b1: pt(r.points.b1), p: pt(r.p1) },
    couplerPointGiven: r.p1Given,
    fromLengths: r.byLengths,
    opened: true,
    motion: { driver: r.motion.driver, step: r.motion.step, range: r.motion.range, speed: r.motion.speed,
      acceleration: r.motion.acceleration, throughLimits: r.motion.throughLimits },
    task: JSON.parse(r.file).task ?? null,
  };
}

// --- The address fragment: #linkage=<the linkage file's JSON, percent-encoded> ---------------

export function toFragment(core, doc) {
  return "#linkage=" + encodeURIComponent(JSON.stringify(JSON.parse(linkageFileText(core, doc))));
}

export function fromFragment(core, hash) {
  const m = /^#?linkage=(.*)$/s.exec(hash || "");
  if (!m) return null;
  let text;
  try {
    text = decodeURIComponent(m[1]);
  } catch {
    throw new LinkageFileError("the address's linkage is not percent-encoded text");
  }
  return fromLinkageFile(core, text);
}

// The command line of `torvek analyse` that writes what the studio shows.
export function analyseArguments(doc) {
  // The shortest text that reads back as the same double (with the sign of a zero).
  const n = (v) => (Object.is(v, -0) ? "-0" : String(v));
  const p = (q) => `${n(q.x)},${n(q.y)}`;
  const args = ["--a0", p(doc.points.a0), "--a1", p(doc.points.a1), "--b0", p(doc.points.b0), "--b1", p(doc.points.b1)];
  if (doc.couplerPointGiven) args.push("--p1", p(doc.points.p));
  args.push("--driver", doc.motion.driver, "--step", n(doc.motion.step));
  if (doc.motion.range != null) args.push("--range", n(doc.motion.range));
  if (doc.motion.speed !== 1) args.push("--speed", n(doc.motion.speed));
  if (doc.motion.acceleration !== 0) args.push("--acceleration", n(doc.motion.acceleration));
  if (doc.motion.throughLimits) args.push("--through-limits");
  if (doc.unit) args.push("--unit", doc.unit);
  return args;
}
