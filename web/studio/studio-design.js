// The studio's design panels: motion (2 to 5 poses, placed and turned by dragging their arrows
// in the view or typed), path (points clicked in the view or pasted as CSV) and function
// (angle pairs, or a function y(x) at Chebyshev points). The synthesis core runs in a worker;
// the candidates are listed with their facts and defects, and one click shows one. The task's
// fields are those of `torvek synthesise`'s table of options (studio-options.js), and refuse in
// its words; as the command does, the designs with a defect are left out unless asked for.

const $ = (id) => document.getElementById(id);

export class Design {
  // view: the View; show(candidate): loads a candidate into the studio; fields: the page's
  // OptionFields.
  constructor(view, show, fields) {
    this.view = view;
    this.show = show;
    this.fields = fields;
    this.shown = { keep: 10, keepDefective: false };
    this.poses = view.overlay.poses;
    this.points = view.overlay.points;
    this.worker = null;
    this.job = 0;
    this.candidates = [];
    $("design-kind").addEventListener("change", () => this.kindChanged());
    $("pose-add").addEventListener("click", () => this.addPose());
    $("path-click").addEventListener("click", () => this.toggleClicking());
    $("path-use").addEventListener("click", () => this.pasteCsv());
    $("path-clear").addEventListener("click", () => { this.points.length = 0; this.changed(); });
    $("design-find").addEventListener("click", () => this.find());
    $("design-stop").addEventListener("click", () => this.stop());
    this.kindChanged();
  }

  kind() {
    return $("design-kind").value;
  }

  kindChanged() {
    for (const k of ["motion", "path", "function"]) $(`design-${k}`).hidden = this.kind() !== k;
    if (this.kind() !== "path" && this.view.clickAdds) this.toggleClicking();
    this.changed();
  }

  changed() {
    // Only the chosen task's targets are drawn.
    this.view.overlay.poses = this.kind() === "motion" ? this.poses : [];
    this.view.overlay.points = this.kind() === "path" ? this.points : [];
    this.renderPoses();
    $("path-count").textContent = `${this.points.length} point${this.points.length === 1 ? "" : "s"}`;
    this.view.draw();
  }

  // A new pose near the view's middle, a little apart from the last one.
  addPose() {
    if (this.poses.length >= 5) return;
    const w = this.view.toWorld(this.view.width / 2, this.view.height / 2);
    const step = 60 / this.view.scale;
    const n = this.poses.length;
    this.poses.push({ x: w.x + (n - 2) * step, y: w.y + ((n % 2) - 0.5) * step, angle: 20 * n });
    this.changed();
  }

  renderPoses() {
    const list = $("pose-list");
    list.textContent = "";
    this.poses.forEach((q, i) => {
      const li = document.createElement("li");
      for (const [key, label] of [["x", "x"], ["y", "y"], ["angle", "angle (deg)"]]) {
        const input = document.createElement("input");
        input.type = "number";
        input.step = "any";
        input.value = String(Number(q[key].toFixed(6)));
        input.setAttribute("aria-label", `pose ${i + 1} ${label}`);
        input.addEventListener("change", () => {
          const v = Number(input.value);
          if (Number.isFinite(v) && input.value.trim() !== "") { q[key] = v; this.view.draw(); }
        });
        li.append(input);
      }
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "Remove";
      remove.setAttribute("aria-label", `remove pose ${i + 1}`);
      remove.addEventListener("click", () => { this.poses.splice(i, 1); this.changed(); });
      li.append(remove);
      list.append(li);
    });
    $("pose-add").disabled = this.poses.length >= 5;
  }

  // A pose's base or tip dragged in the view ("pose:I:base" or "pose:I:tip").
  drag(name, point) {
    const [, index, part] = name.split(":");
    const q = this.poses[Number(index)];
    if (!q) return;
    if (part === "base") {
      q.x = point.x;
      q.y = point.y;
    } else {
      q.angle = (Math.atan2(point.y - q.y, point.x - q.x) * 180) / Math.PI;
    }
    this.view.draw();
  }

  dropped() {
    this.renderPoses();
  }

  toggleClicking() {
    const on = !this.view.clickAdds;
    this.view.clickAdds = on ? (p) => { this.points.push(p); this.changed(); } : null;
    $("path-click").setAttribute("aria-pressed", String(on));
    $("path-click").textContent = on ? "Stop adding points" : "Add points by clicking the view";
  }

  pasteCsv() {
    let rows;
    try {
      rows = this.rows($("path-csv").value, "--point");
    } catch (error) {
      $("design-status").textContent = error.message;
      return;
    }
    $("design-status").textContent = "";
    this.points.splice(0, this.points.length, ...rows.map((c) => ({ x: c[0], y: c[1] })));
    this.changed();
  }

  // The lines of a text as values of a repeated option (--pair, --point), each checked by its
  // row: cells between commas, semicolons, tabs or spaces; blank lines, lines starting with #
  // and a first line that does not start with a number (a header) are left out, as the
  // command's files of rows are read. Throws the row's refusal of a line.
  rows(text, option) {
    const rows = [];
    text.split(/\r?\n/).forEach((line, n) => {
      const cells = line.trim().split(/[,;\t ]+/).filter((c) => c !== "");
      if (!cells.length || cells[0].startsWith("#") || (n === 0 && !/^[-+.\d]/.test(cells[0]))) return;
      const value = cells.join(",");
      const refusal = this.fields.check("synthesise", option, value);
      if (refusal) throw new Error(`line ${n + 1}: ${refusal}`);
      rows.push(cells.map(Number));
    });
    return rows;
  }

  // A field's value as its option takes it; throws the option's refusal.
  value(id) {
    const r = this.fields.read($(id));
    if ("refusal" in r) {
      $(id).classList.add("refused");
      throw new Error(r.refusal);
    }
    $(id).classList.remove("refused");
    return r.value;
  }

  // The function's pairs: typed "in,out" lines, or y(x) at Chebyshev points mapped on the ranges
  // (with the angles they were mapped from, which the design checks as the command does).
  functionPairs() {
    const expression = $("function-expression").value.trim();
    if (!expression) return { pairs: this.rows($("function-pairs").value, "--pair") };
    const f = compile(expression);
    const range = `${$("function-x0").value},${$("function-x1").value}`;
    const refusal = this.fields.check("synthesise", "--x", range);
    if (refusal) throw new Error(refusal);
    const [x0, x1] = range.split(",").map(Number);
    const n = this.value("function-points");
    const in0 = this.value("function-in0"), inRange = this.value("function-in-range");
    const out0 = this.value("function-out0"), outRange = this.value("function-out-range");
    const y0 = f(x0), y1 = f(x1);
    if (![y0, y1].every(Number.isFinite) || x0 === x1 || y0 === y1) {
      throw new Error("the function wants finite numbers, x0 and x1 apart, and y(x0) and y(x1) apart");
    }
    const pairs = [];
    for (let k = 1; k <= n; ++k) {
      const x = (x0 + x1) / 2 - ((x1 - x0) / 2) * Math.cos(((2 * k - 1) * Math.PI) / (2 * n));
      pairs.push([in0 + (inRange * (x - x0)) / (x1 - x0), out0 + (outRange * (f(x) - y0)) / (y1 - y0)]);
    }
    return { pairs, inputStart: in0, inputRange: inRange, outputStart: out0, outputRange: outRange };
  }

  request() {
    const kind = this.kind();
    this.shown = { keep: this.value("design-keep"), keepDefective: this.value("design-keep-defective") };
    if (kind === "motion") return { kind, poses: this.poses.map((q) => [q.x, q.y, q.angle]) };
    if (kind === "path") {
      return { kind, points: this.points.map((p) => [p.x, p.y]), closed: this.value("path-closed"),
        seconds: this.value("path-seconds") };
    }
    return { kind, ...this.functionPairs(), ground: this.value("function-ground") };
  }

  find() {
    let request;
    try {
      request = this.request();
    } catch (error) {
      $("design-status").textContent = error.message;
      return;
    }
    if (!this.worker) {
      this.worker = new Worker("studio-design-worker.js");
      this.worker.onmessage = (e) => this.answer(e.data);
    }
    const id = ++this.job;
    this.list([]);  // the last task's candidates go with it
    $("design-find").disabled = true;
    $("design-stop").disabled = false;
    $("design-progress").hidden = request.kind !== "path";
    $("design-progress").value = 0;
    $("design-status").textContent = "Searching…";
    this.worker.postMessage({ id, request });
  }

  stop() {
    if (this.worker) this.worker.postMessage({ stop: true });
  }

  answer(m) {
    if (m.id !== this.job) return;
    if (m.progress) {
      const p = m.progress;
      $("design-progress").max = p.budget;
      $("design-progress").value = p.seconds;
      $("design-status").textContent = `Searching: ${p.starts} starts, ${p.found} designs` +
        (p.best != null ? `, the best within ${p.best.toPrecision(3)}` : "") + ` (${p.seconds.toFixed(1)} s)`;
      return;
    }
    $("design-find").disabled = false;
    $("design-stop").disabled = true;
    $("design-progress").hidden = true;
    if (!m.ok) {
      $("design-status").textContent = m.error;
      this.list([]);
      return;
    }
    // As the command shows them: without a defect unless asked for, at most --keep of them.
    const { keep, keepDefective } = this.shown;
    const sound = keepDefective ? m.candidates : m.candidates.filter((c) => !c.defect);
    const left = m.candidates.length - sound.length;
    const shown = sound.slice(0, keep);
    $("design-status").textContent = `${shown.length} candidate${shown.length === 1 ? "" : "s"}` +
      (m.stopped ? " (stopped)" : "") + `: ${m.method}` +
      (left ? `; ${left} with a defect left out` : "");
    this.list(shown);
  }

  // The candidates as cards: rank, type and driver, the four lengths, the pivots, the smallest
  // transmission angle, the error and the defect; one click shows one, and marks it.
  list(candidates) {
    this.candidates = candidates;
    $("candidates").replaceChildren(...candidates.map((c, i) => this.card(c, i)));
  }

  card(c, i) {
    const l = c.linkage;
    const d = (p, q) => digits(Math.hypot(p[0] - q[0], p[1] - q[1]));
    const at = (p) => `(${digits(p[0])}, ${digits(p[1])})`;
    const lines = [
      `${i + 1}. ${c.grashof}, driven by the ${c.driver}${c.turnsFully ? " (turns fully)" : ""}`,
      `ground ${d(l.a0, l.b0)}, crank ${d(l.a0, l.a1)}, coupler ${d(l.a1, l.b1)}, rocker ${d(l.b0, l.b1)}`,
      `A0 ${at(l.a0)} B0 ${at(l.b0)} A1 ${at(l.a1)} B1 ${at(l.b1)}`,
      `transmission ≥ ${(c.transmission ?? 0).toFixed(1)}°, error ${c.error == null ? "∞" : c.error.toPrecision(3)}, ` +
        (c.defect || "no defect"),
    ];
    const li = document.createElement("li");
    const b = document.createElement("button");
    b.type = "button";
    b.className = "candidate";
    b.setAttribute("aria-pressed", "false");
    b.replaceChildren(...lines.map((text) => Object.assign(document.createElement("span"), { textContent: text })));
    Object.assign(b.dataset, { rank: i + 1, error: c.error ?? Infinity, transmission: c.transmission, defect: c.defect });
    b.addEventListener("click", () => {
      for (const other of $("candidates").querySelectorAll("button")) other.setAttribute("aria-pressed", String(other === b));
      this.show(c);
    });
    li.append(b);
    return li;
  }
}

// A number with six significant digits, as short as it reads (4.5e-8, not 0).
export function digits(v) {
  return Number.isFinite(v) ? String(Number(v.toPrecision(6))) : String(v);
}

// y(x) from a formula of x, numbers, + - * / ^, parentheses and Math's functions and constants.
export function compile(expression) {
  const names = new Set(["sin", "cos", "tan", "asin", "acos", "atan", "exp", "log", "log10", "sqrt", "abs", "pow", "PI", "E", "x"]);
  const tokens = expression.match(/[A-Za-z_][A-Za-z0-9_]*|\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+|\*\*|[-+*/^(),]|\s+|./g) || [];
  let js = "";
  for (const t of tokens) {
    if (/^\s+$/.test(t)) continue;
    if (/^[A-Za-z_]/.test(t)) {
      if (!names.has(t)) throw new Error(`the function knows no "${t}"`);
      js += t === "x" ? "x" : `Math.${t}`;
    } else if (/^[\d.]/.test(t) || "+-*/(),".includes(t) || t === "**") {
      js += t;
    } else if (t === "^") {
      js += "**";
    } else {
      throw new Error(`the function cannot read "${t}"`);
    }
  }
  // Only the tokens above reach it: numbers, x, Math's names and operators.
  const f = new Function("x", `"use strict"; return (${js});`);
  return (x) => Number(f(x));
}
