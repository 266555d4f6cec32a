// The studio's view: the linkage at the shown position, its coupler plate and P, the coupler
// curve, the fixed and moving centrodes, the limit positions, the transmission angle at B and a
// grid with its scale, on a canvas; zoom, pan and fit; the pivots dragged with any pointer and
// moved from the keyboard through one focusable handle each, and so are the design's poses
// (a handle on each pose's base and one on its arrow's tip) while they are edited.
import { F } from "./studio-core.js";

// Okabe and Ito's colours, told apart with every common colour-vision deficiency; the curves
// differ in dash as well.
export const kColours = {
  ground: "#000000", crank: "#0072B2", coupler: "#009E73", rocker: "#D55E00", p: "#CC79A7",
  curve: "#CC79A7", fixedCentrode: "#E69F00", movingCentrode: "#56B4E9", limit: "#7f7f7f",
  grid: "#e4e4e4", gridMajor: "#c8c8c8", text: "#222222", transmission: "#0072B2",
};

const kHandleLabels = { a0: "A0", a1: "A1", b0: "B0", b1: "B1", p: "P" };

// The size of the canvases' text and marks against the page's: 1 up to a root font of 16 px,
// growing with it beyond (the root font grows with the window's width, to 22 px at 4K).
let uiScaleNow = null;
window.addEventListener("resize", () => { uiScaleNow = null; });
export function uiScale() {
  if (uiScaleNow === null) {
    const root = parseFloat(getComputedStyle(document.documentElement).fontSize);
    uiScaleNow = Number.isFinite(root) ? Math.max(1, root / 16) : 1;
  }
  return uiScaleNow;
}

export class View {
  // host: the element holding the canvas and the handles; events: {pick(name), move(name,
  // point, snap), drop(name), nudge(name, dx, dy, fine)}.
  constructor(host, events) {
    this.host = host;
    this.events = events;
    this.canvas = host.querySelector("canvas");
    this.ctx = this.canvas.getContext("2d");
    this.scale = 60;  // css px per unit
    this.origin = { x: 200, y: 200 };  // css px of the world's (0, 0)
    this.layers = { curve: true, fixedCentrode: true, movingCentrode: true, limits: true, transmission: true, grid: true };
    this.doc = null;
    this.result = null;
    this.index = 0;
    this.pointers = new Map();
    // The design's targets drawn over the linkage: poses as arrows, path points as dots.
    this.overlay = { poses: [], points: [] };
    this.clickAdds = null;  // a function of a world point while clicks add path points
    this.editTargets = false;  // the targets can be grabbed (the studio's Design mode)
    this.drag = null;
    this.handles = {};
    for (const name of Object.keys(kHandleLabels)) {
      const b = this.handle();
      b.dataset.point = name;
      b.addEventListener("keydown", (e) => this.onHandleKey(e, name));
      this.handles[name] = b;
    }
    this.targetHandles = [];  // made as poses come, kept (hidden) when they go
    this.canvasBox = null;  // the canvas's place on the page, read once per drag
    window.addEventListener("scroll", () => { this.canvasBox = null; }, { capture: true, passive: true });
    this.canvas.addEventListener("pointerdown", (e) => this.onDown(e));
    this.canvas.addEventListener("pointermove", (e) => this.onMove(e));
    this.canvas.addEventListener("pointerup", (e) => this.onUp(e));
    this.canvas.addEventListener("pointercancel", (e) => this.onUp(e));
    this.canvas.addEventListener("wheel", (e) => this.onWheel(e), { passive: false });
    new ResizeObserver(() => this.resize()).observe(host);
    this.resize();
  }

  // A focusable handle over the canvas; its focus ring is drawn in the view as well.
  handle() {
    const b = document.createElement("button");
    b.className = "handle";
    b.type = "button";
    b.addEventListener("focus", () => this.draw());
    b.addEventListener("blur", () => this.draw());
    this.host.appendChild(b);
    return b;
  }

  resize() {
    const r = this.host.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    this.width = Math.max(1, r.width);
    this.height = Math.max(1, r.height);
    this.canvas.width = Math.round(this.width * dpr);
    this.canvas.height = Math.round(this.height * dpr);
    this.dpr = dpr;
    if (!this.fitted && this.doc) this.fit();
    this.draw();
  }

  toScreen(p) {
    return { x: this.origin.x + p.x * this.scale, y: this.origin.y - p.y * this.scale };
  }

  toWorld(x, y) {
    return { x: (x - this.origin.x) / this.scale, y: (this.origin.y - y) / this.scale };
  }

  // The grid's step in world units: 1, 2 or 5 times a power of ten, some 40 px or more apart.
  gridStep() {
    const raw = 40 / this.scale;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    const f = raw / power;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * power;
  }

  // The shown position's points.
  shown() {
    const pts = this.doc.points;
    const r = this.result;
    if (!r || !r.ok || this.index === 0) return { a0: pts.a0, b0: pts.b0, a1: pts.a1, b1: pts.b1, p: pts.p };
    const f = r.fields, n = r.fieldCount, i = this.index * n;
    return { a0: pts.a0, b0: pts.b0, a1: { x: f[i + F.ax], y: f[i + F.ay] }, b1: { x: f[i + F.bx], y: f[i + F.by] },
      p: { x: f[i + F.px], y: f[i + F.py] } };
  }

  set(doc, result, index) {
    this.doc = doc;
    this.result = result;
    this.index = Math.max(0, Math.min(index, result && result.ok ? result.count - 1 : 0));
    if (!this.fitted) this.fit();
    this.draw();
  }

  // The linkage, its curve and its fixed centrode (within reason) fill the view.
  fit() {
    if (!this.doc) return;
    const pts = Object.values(this.doc.points);
    const r = this.result;
    const box = { x0: Infinity, x1: -Infinity, y0: Infinity, y1: -Infinity };
    const take = (p) => {
      if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) return;
      box.x0 = Math.min(box.x0, p.x); box.x1 = Math.max(box.x1, p.x);
      box.y0 = Math.min(box.y0, p.y); box.y1 = Math.max(box.y1, p.y);
    };
    pts.forEach(take);
    if (r && r.ok) {
      for (let i = 0; i < r.count; ++i) {
        const k = i * r.fieldCount;
        take({ x: r.fields[k + F.px], y: r.fields[k + F.py] });
        take({ x: r.fields[k + F.ax], y: r.fields[k + F.ay] });
        take({ x: r.fields[k + F.bx], y: r.fields[k + F.by] });
      }
    }
    const w = Math.max(box.x1 - box.x0, 1e-9), h = Math.max(box.y1 - box.y0, 1e-9);
    const margin = 36;
    this.scale = Math.min((this.width - 2 * margin) / w, (this.height - 2 * margin) / h);
    if (!Number.isFinite(this.scale) || this.scale <= 0) this.scale = 50;
    this.origin = { x: this.width / 2 - ((box.x0 + box.x1) / 2) * this.scale, y: this.height / 2 + ((box.y0 + box.y1) / 2) * this.scale };
    this.fitted = this.width > 1;
    this.draw();
  }

  zoomAt(x, y, factor) {
    const before = this.toWorld(x, y);
    this.scale = Math.min(1e9, Math.max(1e-6, this.scale * factor));
    this.origin.x = x - before.x * this.scale;
    this.origin.y = y + before.y * this.scale;
    this.draw();
  }

  pan(dx, dy) {
    this.origin.x += dx;
    this.origin.y += dy;
    this.draw();
  }

  // Where a point of the linkage is on the page (client coordinates), as it is drawn now.
  clientPoint(name) {
    const p = this.shown()[name];
    if (!p) return null;
    const s = this.toScreen(p);
    const r = this.canvas.getBoundingClientRect();
    return { x: r.left + s.x, y: r.top + s.y };
  }

  // --- Pointers -----------------------------------------------------------------------------

  // A pointer's place in the canvas. While a drag goes on, the canvas's place on the page is
  // the one read when it began (the page does not move under a drag, but asking it each move
  // would lay the page out again each move).
  local(e) {
    const r = this.drag && this.canvasBox ? this.canvasBox : this.canvas.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  }

  // The handle under a pointer: while the targets are edited (editTargets), a target within
  // reach wins over the pivots it lies on; else the nearest pivot, P last.
  hit(x, y, pointerType) {
    const reach = pointerType === "touch" ? 24 : 12;
    let best = null, bestD = reach;
    const nearest = (name, p) => {
      const s = this.toScreen(p);
      const d = Math.hypot(s.x - x, s.y - y);
      if (d < bestD) { best = name; bestD = d; }
    };
    if (this.editTargets) for (const [name, p] of this.overlayHandles()) nearest(name, p);
    if (best) return best;
    const shown = this.shown();
    // P last, so that a pivot under P is still found first when they coincide.
    for (const name of ["a0", "b0", "a1", "b1", "p"]) nearest(name, shown[name]);
    return best;
  }

  // The poses' bases and arrow tips ("pose:I:base", "pose:I:tip") in world coordinates.
  overlayHandles() {
    const out = [];
    const length = 40 / this.scale;
    this.overlay.poses.forEach((q, i) => {
      out.push([`pose:${i}:base`, { x: q.x, y: q.y }]);
      out.push([`pose:${i}:tip`, this.poseTip(q, length)]);
    });
    return out;
  }

  poseTip(q, length = 40 / this.scale) {
    const a = (q.angle * Math.PI) / 180;
    return { x: q.x + length * Math.cos(a), y: q.y + length * Math.sin(a) };
  }

  onDown(e) {
    this.canvasBox = this.canvas.getBoundingClientRect();
    const at = this.local(e);
    this.pointers.set(e.pointerId, at);
    this.canvas.setPointerCapture(e.pointerId);
    if (this.pointers.size === 2) {
      // Two fingers: pinch and pan; a drag in progress ends.
      if (this.drag && this.drag.name) this.events.drop(this.drag.name);
      const [p, q] = [...this.pointers.values()];
      this.drag = { pinch: true, distance: Math.hypot(p.x - q.x, p.y - q.y), centre: { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 } };
      return;
    }
    if (this.pointers.size > 2) return;
    const name = this.hit(at.x, at.y, e.pointerType);
    if (name && name.includes(":")) {
      this.drag = { name, pointerId: e.pointerId, offset: { x: 0, y: 0 } };
      this.events.pick(name);
    } else if (name) {
      const s = this.toScreen(this.shown()[name]);
      this.drag = { name, pointerId: e.pointerId, offset: { x: s.x - at.x, y: s.y - at.y } };
      this.events.pick(name);
      this.handles[name].focus({ preventScroll: true });
    } else if (this.clickAdds) {
      this.clickAdds(this.toWorld(at.x, at.y));
    } else {
      this.drag = { panFrom: at, pointerId: e.pointerId };
      this.canvas.focus({ preventScroll: true });
    }
    e.preventDefault();
  }

  onMove(e) {
    const at = this.local(e);
    if (this.pointers.has(e.pointerId)) this.pointers.set(e.pointerId, at);
    const d = this.drag;
    if (!d) {
      this.canvas.style.cursor = this.hit(at.x, at.y, e.pointerType) ? "grab" : "default";
      return;
    }
    if (d.pinch) {
      if (this.pointers.size < 2) return;
      const [p, q] = [...this.pointers.values()];
      const distance = Math.hypot(p.x - q.x, p.y - q.y);
      const centre = { x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 };
      this.origin.x += centre.x - d.centre.x;
      this.origin.y += centre.y - d.centre.y;
      if (d.distance > 0 && distance > 0) this.zoomAt(centre.x, centre.y, distance / d.distance);
      d.distance = distance;
      d.centre = centre;
      this.draw();
      return;
    }
    if (e.pointerId !== d.pointerId) return;
    if (d.name) {
      const w = this.toWorld(at.x + d.offset.x, at.y + d.offset.y);
      this.events.move(d.name, w, e.shiftKey, e.timeStamp);
    } else if (d.panFrom) {
      this.pan(at.x - d.panFrom.x, at.y - d.panFrom.y);
      d.panFrom = at;
    }
  }

  onUp(e) {
    this.pointers.delete(e.pointerId);
    const d = this.drag;
    if (d && d.name && e.pointerId === d.pointerId) this.events.drop(d.name);
    if (!d || d.pinch ? this.pointers.size === 0 : e.pointerId === d.pointerId) this.drag = null;
  }

  onWheel(e) {
    e.preventDefault();
    const at = this.local(e);
    this.zoomAt(at.x, at.y, Math.exp(-e.deltaY * (e.deltaMode === 1 ? 0.05 : 0.0015)));
  }

  onHandleKey(e, name = e.currentTarget.dataset.target) {
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] };
    const m = moves[e.key];
    if (!m) return;
    e.preventDefault();
    e.stopPropagation();
    this.events.nudge(name, m[0], m[1], e.altKey || e.ctrlKey, e.shiftKey);
  }

  // --- Drawing ------------------------------------------------------------------------------

  draw() {
    const ctx = this.ctx;
    if (!ctx) return;
    ctx.setTransform(this.dpr, 0, 0, this.dpr, 0, 0);
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, this.width, this.height);
    if (!this.doc) return;
    // The snapping step, for the keyboard's help and for tests.
    const gridStep = String(this.gridStep());
    if (this.host.dataset.gridStep !== gridStep) this.host.dataset.gridStep = gridStep;
    if (this.layers.grid) this.drawGrid();
    const r = this.result;
    if (r && r.ok) {
      const n = r.fieldCount, f = r.fields;
      if (this.layers.fixedCentrode) this.drawCurve(f, n, r.count, F.cx, F.cy, kColours.fixedCentrode, [6, 4], 1.5);
      if (this.layers.movingCentrode) this.drawMovingCentrode(f, n, r.count);
      if (this.layers.curve) this.drawCurve(f, n, r.count, F.px, F.py, kColours.curve, [], 2);
      if (this.layers.limits) {
        for (const limit of [r.facts.forwardLimit, r.facts.backwardLimit]) if (limit) this.drawLimit(limit);
      }
    }
    const s = this.shown();
    this.drawOverlay();
    this.drawLinkage(s);
    if (this.layers.transmission) this.drawTransmission(s);
    this.placeHandles(s);
  }

  drawGrid() {
    const ctx = this.ctx, step = this.gridStep();
    const w0 = this.toWorld(0, this.height), w1 = this.toWorld(this.width, 0);
    ctx.lineWidth = 1;
    for (const major of [false, true]) {
      ctx.strokeStyle = major ? kColours.gridMajor : kColours.grid;
      ctx.beginPath();
      const k = major ? 5 : 1;
      for (let i = Math.ceil(w0.x / (step * k)); i * step * k <= w1.x; ++i) {
        const x = Math.round(this.toScreen({ x: i * step * k, y: 0 }).x) + 0.5;
        ctx.moveTo(x, 0); ctx.lineTo(x, this.height);
      }
      for (let i = Math.ceil(w0.y / (step * k)); i * step * k <= w1.y; ++i) {
        const y = Math.round(this.toScreen({ x: 0, y: i * step * k }).y) + 0.5;
        ctx.moveTo(0, y); ctx.lineTo(this.width, y);
      }
      ctx.stroke();
    }
    // The scale: one grid step as a bar with its length.
    const px = step * this.scale;
    const x = 12, y = this.height - 14;
    ctx.strokeStyle = kColours.text;
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(x, y - 4); ctx.lineTo(x, y); ctx.lineTo(x + px, y); ctx.lineTo(x + px, y - 4);
    ctx.stroke();
    ctx.fillStyle = kColours.text;
    ctx.font = `${12 * uiScale()}px system-ui, sans-serif`;
    ctx.fillText(`${Number(step.toPrecision(3))} ${this.doc.unit || ""}`.trim(), x + px + 6, y + 1);
  }

  // A curve through the positions' points, broken where a point is missing or far outside the
  // view (a centrode goes to infinity where the crank and rocker are parallel).
  drawCurve(f, n, count, fx, fy, colour, dash, width) {
    const ctx = this.ctx;
    const far = 4 * Math.max(this.width, this.height);
    ctx.strokeStyle = colour;
    ctx.lineWidth = width;
    ctx.setLineDash(dash);
    ctx.beginPath();
    let pen = false;
    for (let i = 0; i < count; ++i) {
      const x = this.origin.x + f[i * n + fx] * this.scale, y = this.origin.y - f[i * n + fy] * this.scale;
      if (!Number.isFinite(x) || !Number.isFinite(y) || Math.abs(x) > far || Math.abs(y) > far) {
        pen = false;
        continue;
      }
      if (pen) ctx.lineTo(x, y); else ctx.moveTo(x, y);
      pen = true;
    }
    ctx.stroke();
    ctx.setLineDash([]);
  }

  // The moving centrode is kept with the coupler in its first position; drawn on the coupler as
  // it stands now, it rolls on the fixed one.
  drawMovingCentrode(f, n, count) {
    const pts = this.doc.points, s = this.shown();
    const u0 = Math.atan2(pts.b1.y - pts.a1.y, pts.b1.x - pts.a1.x);
    const u1 = Math.atan2(s.b1.y - s.a1.y, s.b1.x - s.a1.x);
    const c = Math.cos(u1 - u0), sn = Math.sin(u1 - u0);
    const moved = new Float64Array(count * 2);
    for (let i = 0; i < count; ++i) {
      const x = f[i * n + F.mx] - pts.a1.x, y = f[i * n + F.my] - pts.a1.y;
      moved[2 * i] = s.a1.x + c * x - sn * y;
      moved[2 * i + 1] = s.a1.y + sn * x + c * y;
    }
    this.drawCurve(moved, 2, count, 0, 1, kColours.movingCentrode, [2, 3], 1.5);
  }

  drawOverlay() {
    const ctx = this.ctx;
    ctx.lineWidth = 2.5;
    this.overlay.poses.forEach((q, i) => {
      const b = this.toScreen(q), t = this.toScreen(this.poseTip(q));
      ctx.strokeStyle = ctx.fillStyle = "#0072B2";
      ctx.beginPath(); ctx.moveTo(b.x, b.y); ctx.lineTo(t.x, t.y); ctx.stroke();
      const a = Math.atan2(t.y - b.y, t.x - b.x);
      ctx.beginPath();
      ctx.moveTo(t.x + 3 * Math.cos(a), t.y + 3 * Math.sin(a));
      ctx.lineTo(t.x - 10 * Math.cos(a - 0.45), t.y - 10 * Math.sin(a - 0.45));
      ctx.lineTo(t.x - 10 * Math.cos(a + 0.45), t.y - 10 * Math.sin(a + 0.45));
      ctx.closePath(); ctx.fill();
      ctx.beginPath(); ctx.arc(b.x, b.y, 5, 0, 2 * Math.PI); ctx.fill();
      ctx.font = `bold ${12 * uiScale()}px system-ui, sans-serif`;
      ctx.fillText(`${i + 1}`, b.x - 14, b.y + 16);
    });
    const focused = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.target : null;
    const ring = this.editTargets && focused && this.overlayHandles().find(([name]) => name === focused);
    if (ring) {
      const q = this.toScreen(ring[1]);
      ctx.beginPath();
      ctx.arc(q.x, q.y, 12 * uiScale(), 0, 2 * Math.PI);
      ctx.lineWidth = 2;
      ctx.strokeStyle = "#0072B2";
      ctx.stroke();
    }
    ctx.fillStyle = "#D55E00";
    this.overlay.points.forEach((p, i) => {
      const q = this.toScreen(p);
      ctx.beginPath(); ctx.rect(q.x - 4, q.y - 4, 8, 8); ctx.fill();
      ctx.font = `${12 * uiScale()}px system-ui, sans-serif`;
      ctx.fillText(`${i + 1}`, q.x + 6, q.y + 12);
    });
  }

  // Where a pose's base or tip is on the page (client coordinates).
  clientOverlay(name) {
    const found = this.overlayHandles().find(([n]) => n === name);
    if (!found) return null;
    const s = this.toScreen(found[1]);
    const r = this.canvas.getBoundingClientRect();
    return { x: r.left + s.x, y: r.top + s.y };
  }

  drawLimit(limit) {
    const ctx = this.ctx, pts = this.doc.points;
    const a0 = this.toScreen(pts.a0), b0 = this.toScreen(pts.b0);
    const a = this.toScreen(limit.a), b = this.toScreen(limit.b), p = this.toScreen(limit.p);
    ctx.strokeStyle = kColours.limit;
    ctx.lineWidth = 1.5;
    ctx.setLineDash([5, 4]);
    ctx.beginPath();
    ctx.moveTo(a0.x, a0.y); ctx.lineTo(a.x, a.y); ctx.lineTo(b.x, b.y); ctx.lineTo(b0.x, b0.y);
    ctx.moveTo(a.x, a.y); ctx.lineTo(p.x, p.y); ctx.lineTo(b.x, b.y);
    ctx.stroke();
    ctx.setLineDash([]);
  }

  drawLinkage(s) {
    const ctx = this.ctx;
    const a0 = this.toScreen(s.a0), b0 = this.toScreen(s.b0), a = this.toScreen(s.a1), b = this.toScreen(s.b1), p = this.toScreen(s.p);
    // The ground, hatched under each fixed pivot.
    ctx.strokeStyle = kColours.ground;
    ctx.lineWidth = 1.5;
    ctx.setLineDash([8, 3, 2, 3]);
    ctx.beginPath(); ctx.moveTo(a0.x, a0.y); ctx.lineTo(b0.x, b0.y); ctx.stroke();
    ctx.setLineDash([]);
    for (const g of [a0, b0]) {
      ctx.beginPath();
      ctx.moveTo(g.x, g.y); ctx.lineTo(g.x - 9, g.y + 14); ctx.lineTo(g.x + 9, g.y + 14); ctx.closePath();
      ctx.stroke();
      for (let k = -9; k < 9; k += 4.5) { ctx.moveTo(g.x + k, g.y + 14); ctx.lineTo(g.x + k - 4, g.y + 19); }
      ctx.stroke();
    }
    // The coupler plate A B P.
    ctx.fillStyle = "rgba(0, 158, 115, 0.18)";
    ctx.strokeStyle = kColours.coupler;
    ctx.lineWidth = 3;
    ctx.beginPath(); ctx.moveTo(a.x, a.y); ctx.lineTo(b.x, b.y); ctx.lineTo(p.x, p.y); ctx.closePath();
    ctx.fill();
    ctx.stroke();
    ctx.lineWidth = 4;
    ctx.strokeStyle = kColours.crank;
    ctx.beginPath(); ctx.moveTo(a0.x, a0.y); ctx.lineTo(a.x, a.y); ctx.stroke();
    ctx.strokeStyle = kColours.rocker;
    ctx.beginPath(); ctx.moveTo(b0.x, b0.y); ctx.lineTo(b.x, b.y); ctx.stroke();
    const k = uiScale();
    ctx.font = `bold ${13 * k}px system-ui, sans-serif`;
    const focused = document.activeElement && document.activeElement.dataset ? document.activeElement.dataset.point : null;
    for (const [name, q] of [["a0", a0], ["b0", b0], ["a1", a], ["b1", b], ["p", p]]) {
      ctx.beginPath();
      ctx.arc(q.x, q.y, (name === "p" ? 5 : 6) * k, 0, 2 * Math.PI);
      ctx.fillStyle = "#ffffff";
      ctx.fill();
      ctx.lineWidth = 2.5;
      ctx.strokeStyle = name === "p" ? kColours.p : kColours.ground;
      ctx.stroke();
      if (name === focused) {
        ctx.beginPath();
        ctx.arc(q.x, q.y, 12 * k, 0, 2 * Math.PI);
        ctx.lineWidth = 2;
        ctx.strokeStyle = "#0072B2";
        ctx.stroke();
      }
      ctx.fillStyle = kColours.text;
      ctx.fillText(kHandleLabels[name], q.x + 9 * k, q.y - 9 * k);
    }
  }

  // The transmission angle at B: between B->A and B->B0, as an arc with its value.
  drawTransmission(s) {
    const r = this.result;
    if (!r || !r.ok) return;
    const mu = r.fields[this.index * r.fieldCount + F.transmission];
    const b = this.toScreen(s.b1), a = this.toScreen(s.a1), b0 = this.toScreen(s.b0);
    const t1 = Math.atan2(a.y - b.y, a.x - b.x), t2 = Math.atan2(b0.y - b.y, b0.x - b.x);
    let d = t2 - t1;
    while (d > Math.PI) d -= 2 * Math.PI;
    while (d < -Math.PI) d += 2 * Math.PI;
    const ctx = this.ctx;
    ctx.strokeStyle = kColours.transmission;
    ctx.lineWidth = 1.5;
    ctx.beginPath();
    const k = uiScale();
    ctx.arc(b.x, b.y, 26 * k, t1, t1 + d, d < 0);
    ctx.stroke();
    const m = t1 + d / 2;
    ctx.fillStyle = kColours.transmission;
    ctx.font = `${12 * k}px system-ui, sans-serif`;
    ctx.fillText(`μ ${mu.toFixed(1)}°`, b.x + 32 * k * Math.cos(m) - 14 * k, b.y + 32 * k * Math.sin(m) + 4 * k);
  }

  placeHandles(s) {
    const unit = this.doc.unit ? ` ${this.doc.unit}` : "";
    for (const [name, b] of Object.entries(this.handles)) {
      this.placeHandle(b, s[name], `${kHandleLabels[name]} at ${fmt(s[name].x)}, ${fmt(s[name].y)}${unit}: arrow keys move it`);
    }
    // The poses' handles, while they can be edited: the base's arrows move the pose as a
    // pivot's do, the tip's turn it.
    const targets = this.editTargets ? this.overlayHandles() : [];
    while (this.targetHandles.length < targets.length) {
      const b = this.handle();
      b.addEventListener("keydown", (e) => this.onHandleKey(e));
      this.targetHandles.push(b);
    }
    this.targetHandles.forEach((b, k) => {
      b.hidden = k >= targets.length;
      if (b.hidden) return;
      const [name, p] = targets[k];
      const [, i, part] = name.split(":");
      const q = this.overlay.poses[Number(i)];
      if (b.dataset.target !== name) b.dataset.target = name;
      this.placeHandle(b, p, part === "base"
        ? `pose ${Number(i) + 1} at ${fmt(q.x)}, ${fmt(q.y)}${unit}: arrow keys move it`
        : `pose ${Number(i) + 1} at ${fmt(q.angle)} degrees: arrow keys turn it, left and up anticlockwise`);
    });
  }

  // A handle put over its point (hidden when the point is out of the view), with its label.
  placeHandle(b, point, label) {
    const size = 24 * uiScale();  // a target of 24 px or more round the point's mark
    const q = this.toScreen(point);
    const inside = q.x >= -20 && q.y >= -20 && q.x <= this.width + 20 && q.y <= this.height + 20;
    if (b.style.width !== `${size}px`) b.style.width = b.style.height = `${size}px`;
    b.style.transform = `translate(${q.x - size / 2}px, ${q.y - size / 2}px)`;
    b.style.visibility = inside ? "visible" : "hidden";
    if (b.getAttribute("aria-label") !== label) b.setAttribute("aria-label", label);
  }
}

export function fmt(v) {
  if (!Number.isFinite(v)) return String(v);
  const t = Number(v.toFixed(6));
  return String(Object.is(t, -0) ? 0 : t);
}
