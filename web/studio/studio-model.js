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
    motion: { driver: "crank", step: 1, throughLimits: true, range: null },
  };
}

export function clone(doc) {
  return JSON.parse(JSON.stringify(doc));
}

const dist = (p, q) => Math.hypot(q.x - p.x, q.y - p.y);
const deg = (r) => (r * 180) / Math.PI;
const rad = (d) => (d * Math.PI) / 180;

// Which of the two assemblies of the dyad A1-B1-B0: +1 when B1 lies to the left of A1->B0.
export function assemblyOf(points) {
  const { a1, b0, b1 } = points;
  const cross = (b0.x - a1.x) * (b1.y - a1.y) - (b0.y - a1.y) * (b1.x - a1.x);
  return cross >= 0 ? 1 : -1;
}

export function lengthsOf(points) {
  const { a0, a1, b0, b1 } = points;
  return {
    ground: dist(a0, b0), crank: dist(a0, a1), coupler: dist(a1, b1), rocker: dist(b0, b1),
    groundAngle: deg(Math.atan2(b0.y - a0.y, b0.x - a0.x)),
    crankAngle: deg(Math.atan2(a1.y - a0.y, a1.x - a0.x)),
    assembly: assemblyOf(points),
  };
}

// P in the coupler's own frame (along A1B1 and across it), so that it follows A1 and B1.
function couplerFrame(points) {
  const { a1, b1, p } = points;
  const ux = b1.x - a1.x, uy = b1.y - a1.y;
  const l2 = ux * ux + uy * uy || 1;
  return { u: ((p.x - a1.x) * ux + (p.y - a1.y) * uy) / l2, v: ((p.y - a1.y) * ux - (p.x - a1.x) * uy) / l2 };
}

function fromCouplerFrame(a1, b1, f) {
  const ux = b1.x - a1.x, uy = b1.y - a1.y;
  return { x: a1.x + f.u * ux - f.v * uy, y: a1.y + f.u * uy + f.v * ux };
}

// The points of lengths {ground, crank, coupler, rocker, groundAngle, crankAngle, assembly},
// A0 where it is and P carried with the coupler; null when they do not assemble.
export function pointsFromLengths(points, l) {
  const values = [l.ground, l.crank, l.coupler, l.rocker, l.groundAngle, l.crankAngle];
  if (!values.every(Number.isFinite) || l.ground <= 0 || l.crank <= 0 || l.coupler <= 0 || l.rocker <= 0) return null;
  const a0 = { ...points.a0 };
  const b0 = { x: a0.x + l.ground * Math.cos(rad(l.groundAngle)), y: a0.y + l.ground * Math.sin(rad(l.groundAngle)) };
  const a1 = { x: a0.x + l.crank * Math.cos(rad(l.crankAngle)), y: a0.y + l.crank * Math.sin(rad(l.crankAngle)) };
  const d = dist(a1, b0);
  if (d === 0 || d > l.coupler + l.rocker || d < Math.abs(l.coupler - l.rocker)) return null;
  // Along A1->B0 by a, across by h, on the assembly's side.
  const a = (l.coupler * l.coupler - l.rocker * l.rocker + d * d) / (2 * d);
  const h = Math.sqrt(Math.max(0, l.coupler * l.coupler - a * a));
  const ex = (b0.x - a1.x) / d, ey = (b0.y - a1.y) / d;
  const s = l.assembly >= 0 ? 1 : -1;
  const b1 = { x: a1.x + a * ex - s * h * ey, y: a1.y + a * ey + s * h * ex };
  const frame = couplerFrame(points);
  return { a0, a1, b0, b1, p: fromCouplerFrame(a1, b1, frame) };
}

// --- The linkage file -----------------------------------------------------------------------

const kDriverNames = ["coupler", "crank", "rocker"];

export function toLinkageFile(doc) {
  const pt = (p) => [p.x, p.y];
  const file = {
    format: "torvek-linkage",
    version: 1,
    name: doc.name,
    notes: doc.notes,
    unit: doc.unit,
    points: { a0: pt(doc.points.a0), a1: pt(doc.points.a1), b0: pt(doc.points.b0), b1: pt(doc.points.b1) },
    motion: { driver: doc.motion.driver, step: doc.motion.step, through_limits: doc.motion.throughLimits },
  };
  if (doc.couplerPointGiven) file.coupler_point = pt(doc.points.p);
  if (doc.motion.range != null) file.motion.range = doc.motion.range;
  return file;
}

export class LinkageFileError extends Error {}

// A linkage file's JSON (text or object) as a document; LinkageFileError names the field.
export function fromLinkageFile(input) {
  let file = input;
  if (typeof input === "string") {
    try {
      file = JSON.parse(input);
    } catch (error) {
      throw new LinkageFileError(`not JSON: ${error.message}`);
    }
  }
  if (!file || typeof file !== "object" || Array.isArray(file)) throw new LinkageFileError("not a linkage: an object was expected");
  const point = (value, field) => {
    if (!Array.isArray(value) || value.length !== 2 || !value.every((v) => typeof v === "number" && Number.isFinite(v))) {
      throw new LinkageFileError(`${field}: two finite numbers [x, y] were expected`);
    }
    return { x: value[0], y: value[1] };
  };
  const text = (value, field, fallback) => {
    if (value === undefined) return fallback;
    if (typeof value !== "string") throw new LinkageFileError(`${field}: a text was expected`);
    return value;
  };
  const points = file.points;
  if (!points || typeof points !== "object") throw new LinkageFileError("points: the four pivots a0, a1, b0, b1 are missing");
  const doc = defaultDocument();
  doc.name = text(file.name, "name", "");
  doc.notes = text(file.notes, "notes", "");
  doc.unit = text(file.unit, "unit", "");
  for (const name of ["a0", "a1", "b0", "b1"]) doc.points[name] = point(points[name], `points.${name}`);
  doc.couplerPointGiven = file.coupler_point !== undefined;
  doc.points.p = doc.couplerPointGiven ? point(file.coupler_point, "coupler_point")
    : { x: (doc.points.a1.x + doc.points.b1.x) / 2, y: (doc.points.a1.y + doc.points.b1.y) / 2 };
  const motion = file.motion ?? {};
  if (motion.driver !== undefined && !kDriverNames.includes(motion.driver)) {
    throw new LinkageFileError("motion.driver: coupler, crank or rocker was expected");
  }
  doc.motion.driver = motion.driver ?? "crank";
  const num = (value, field, fallback) => {
    if (value === undefined) return fallback;
    if (typeof value !== "number" || !Number.isFinite(value)) throw new LinkageFileError(`${field}: a finite number was expected`);
    return value;
  };
  doc.motion.step = num(motion.step, "motion.step", 1);
  if (doc.motion.step === 0) throw new LinkageFileError("motion.step: must not be zero");
  doc.motion.range = num(motion.range, "motion.range", null);
  if (motion.through_limits !== undefined && typeof motion.through_limits !== "boolean") {
    throw new LinkageFileError("motion.through_limits: true or false was expected");
  }
  doc.motion.throughLimits = motion.through_limits ?? true;
  return doc;
}

// --- The address fragment: #linkage=<the linkage file's JSON, percent-encoded> ---------------

export function toFragment(doc) {
  return "#linkage=" + encodeURIComponent(JSON.stringify(toLinkageFile(doc)));
}

export function fromFragment(hash) {
  const m = /^#?linkage=(.*)$/s.exec(hash || "");
  if (!m) return null;
  let text;
  try {
    text = decodeURIComponent(m[1]);
  } catch {
    throw new LinkageFileError("the address's linkage is not percent-encoded text");
  }
  return fromLinkageFile(text);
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
  if (doc.motion.throughLimits) args.push("--through-limits");
  return args;
}
