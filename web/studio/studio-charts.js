// The analysis charts against the driver's travel, each on a canvas of its own, with a cursor
// at the shown position; hovering a chart shows that position, a click or the arrow keys keep it.
// A change is drawn at the next frame, once however often it came, and only on the charts in
// sight: one scrolled into sight (or shown again) is drawn then. Their sizes come from their
// resize observations, so that drawing never asks the page for its layout.
import { F } from "./studio-core.js";
import { kColours, uiScale } from "./studio-view.js";

export const kCharts = [
  // Directions are given in (-180, 180]: their lines are broken where they wrap round.
  { id: "angles", title: "Link directions", unit: "deg", wraps: true, series: [
    ["crank", F.crank, kColours.crank], ["coupler", F.coupler, kColours.coupler], ["rocker", F.rocker, kColours.rocker]] },
  { id: "transmission", title: "Transmission angle at B", unit: "deg", series: [["transmission", F.transmission, kColours.transmission]] },
  { id: "velocities", title: "Angular velocities", unit: "rad/s", series: [
    ["crank", F.crankVelocity, kColours.crank], ["coupler", F.couplerVelocity, kColours.coupler], ["rocker", F.rockerVelocity, kColours.rocker]] },
  { id: "accelerations", title: "Angular accelerations", unit: "rad/s²", series: [
    ["crank", F.crankAcceleration, kColours.crank], ["coupler", F.couplerAcceleration, kColours.coupler], ["rocker", F.rockerAcceleration, kColours.rocker]] },
  { id: "pspeed", title: "Speed of P", unit: "length/s", series: [["P", F.pSpeed, kColours.p]] },
];

const kDash = [[], [6, 3], [2, 2]];

export class Charts {
  // host: the element to fill; events: {preview(index or null), choose(index)}.
  constructor(host, events) {
    this.events = events;
    this.items = kCharts.map((chart) => {
      const figure = document.createElement("figure");
      figure.className = "chart";
      const caption = document.createElement("figcaption");
      caption.textContent = `${chart.title} (${chart.unit})`;
      const canvas = document.createElement("canvas");
      canvas.tabIndex = 0;
      canvas.setAttribute("role", "slider");
      canvas.setAttribute("aria-label", `${chart.title} against the driver's travel: arrow keys choose the position`);
      figure.append(caption, canvas);
      host.appendChild(figure);
      const item = { chart, canvas, caption, ctx: canvas.getContext("2d"), width: 0, height: 0, inSight: false, stale: true };
      canvas.addEventListener("pointermove", (e) => this.events.preview(this.indexAt(item, e)));
      canvas.addEventListener("pointerleave", () => this.events.preview(null));
      canvas.addEventListener("pointerdown", (e) => this.events.choose(this.indexAt(item, e)));
      canvas.addEventListener("keydown", (e) => {
        const step = { ArrowLeft: -1, ArrowRight: 1, PageDown: -10, PageUp: 10 }[e.key];
        if (step === undefined) return;
        e.preventDefault();
        this.events.choose(Math.max(0, Math.min(this.count - 1, this.index + step)));
      });
      return item;
    });
    // Each canvas's size and whether it is in sight, as the page reports them.
    const byCanvas = new Map(this.items.map((item) => [item.canvas, item]));
    const sizes = new ResizeObserver((entries) => {
      for (const entry of entries) {
        const item = byCanvas.get(entry.target);
        item.width = entry.contentRect.width;
        item.height = entry.contentRect.height;
        item.stale = true;
      }
      this.drawStale();
    });
    const sight = new IntersectionObserver((entries) => {
      for (const entry of entries) byCanvas.get(entry.target).inSight = entry.isIntersecting;
      this.drawStale();
    });
    for (const item of this.items) {
      sizes.observe(item.canvas);
      sight.observe(item.canvas);
    }
    this.result = null;
    this.index = 0;
    this.count = 0;
    this.frameAsked = false;
  }

  // A new result or shown position: every chart is out of date, drawn at the next frame.
  set(result, index, unit) {
    this.result = result;
    this.index = index;
    this.count = result && result.ok ? result.count : 0;
    this.unit = unit;
    for (const item of this.items) {
      item.stale = true;
      const { title, unit: chartUnit } = item.chart;
      const caption = `${title} (${chartUnit === "length/s" ? `${unit || "length"}/s` : chartUnit})`;
      if (item.caption.textContent !== caption) item.caption.textContent = caption;
    }
    if (this.frameAsked) return;
    this.frameAsked = true;
    requestAnimationFrame(() => {
      this.frameAsked = false;
      this.drawStale();
    });
  }

  // The charts in sight that are out of date drawn; the others wait until they come in sight.
  drawStale() {
    for (const item of this.items) {
      if (item.stale && item.inSight && item.width > 0) this.drawOne(item);
    }
  }

  // The plot's box in the canvas, with room for the labels' text (font: its size in css px).
  frame(item) {
    const k = uiScale(), font = 12 * k;
    return { left: 48 * k, right: item.width - 8 * k, top: 6 * k, bottom: item.height - 1.6 * font, width: item.width,
      height: item.height, font };
  }

  indexAt(item, e) {
    if (!this.count) return 0;
    const fr = this.frame(item);
    const f = this.result.fields, n = this.result.fieldCount;
    const last = f[(this.count - 1) * n + F.travel] || 1;
    const travel = ((e.offsetX - fr.left) / (fr.right - fr.left)) * last;
    // The position nearest that travel (the travels grow).
    let lo = 0, hi = this.count - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (f[mid * n + F.travel] < travel) lo = mid + 1; else hi = mid;
    }
    if (lo > 0 && travel - f[(lo - 1) * n + F.travel] < f[lo * n + F.travel] - travel) --lo;
    return lo;
  }

  drawOne(item) {
    const { canvas, ctx, chart } = item;
    item.stale = false;
    const rect = { width: item.width, height: item.height };
    const dpr = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(rect.width * dpr) || canvas.height !== Math.round(rect.height * dpr)) {
      canvas.width = Math.round(rect.width * dpr);
      canvas.height = Math.round(rect.height * dpr);
    }
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, rect.width, rect.height);
    if (!this.count || rect.width < 60) return;
    const f = this.result.fields, n = this.result.fieldCount, count = this.count;
    const fr = this.frame(item);
    let lo = Infinity, hi = -Infinity;
    for (const [, field] of chart.series) {
      for (let i = 0; i < count; ++i) {
        const v = f[i * n + field];
        if (Number.isFinite(v)) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
      }
    }
    if (!(hi >= lo)) return;
    if (hi - lo < 1e-9) { lo -= 1; hi += 1; }
    const last = f[(count - 1) * n + F.travel] || 1;
    const X = (t) => fr.left + (t / last) * (fr.right - fr.left);
    const Y = (v) => fr.bottom - ((v - lo) / (hi - lo)) * (fr.bottom - fr.top);
    ctx.strokeStyle = "#bbb";
    ctx.lineWidth = 1;
    ctx.strokeRect(fr.left + 0.5, fr.top + 0.5, fr.right - fr.left, fr.bottom - fr.top);
    ctx.fillStyle = kColours.text;
    ctx.font = `${fr.font}px system-ui, sans-serif`;
    ctx.textAlign = "right";
    ctx.fillText(short(hi), fr.left - 4, fr.top + 0.8 * fr.font);
    ctx.fillText(short(lo), fr.left - 4, fr.bottom);
    ctx.textAlign = "left";
    ctx.fillText("0", fr.left, fr.bottom + 1.2 * fr.font);
    ctx.textAlign = "right";
    ctx.fillText(`${short(last)}° travel`, fr.right, fr.bottom + 1.2 * fr.font);
    ctx.textAlign = "left";
    chart.series.forEach(([, field, colour], k) => {
      ctx.strokeStyle = colour;
      ctx.lineWidth = 1.6;
      ctx.setLineDash(kDash[k]);
      ctx.beginPath();
      let pen = false;
      for (let i = 0; i < count; ++i) {
        const v = f[i * n + field];
        // A direction that wraps round jumps by more than 180 (the shorter way round is taken).
        const prev = i > 0 ? f[(i - 1) * n + field] : v;
        if (!Number.isFinite(v) || (chart.wraps && Math.abs(v - prev) > 180)) pen = false;
        if (!Number.isFinite(v)) continue;
        const x = X(f[i * n + F.travel]), y = Y(v);
        if (pen) ctx.lineTo(x, y); else ctx.moveTo(x, y);
        pen = true;
      }
      ctx.stroke();
      ctx.setLineDash([]);
    });
    // The cursor and the values there.
    const i = Math.min(this.index, count - 1);
    const x = X(f[i * n + F.travel]);
    ctx.strokeStyle = "#000";
    ctx.lineWidth = 1;
    ctx.beginPath(); ctx.moveTo(x + 0.5, fr.top); ctx.lineTo(x + 0.5, fr.bottom); ctx.stroke();
    const values = chart.series.map(([name, field]) => `${name} ${short(f[i * n + field])}`).join("  ");
    ctx.fillStyle = kColours.text;
    ctx.fillText(values, fr.left + 4, fr.top + fr.font);
  }
}

function short(v) {
  if (!Number.isFinite(v)) return "–";
  return String(Number(v.toPrecision(4)));
}
