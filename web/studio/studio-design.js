// The studio's design panels: motion (2 to 5 poses, placed and turned by dragging their arrows
// in the view or typed), path (points clicked in the view or pasted as CSV) and function
// (angle pairs, or a function y(x) at Chebyshev points). The synthesis core runs in a worker;
// the candidates are listed with their facts and defects, and one click shows one. The task's
// fields are those of `torvek synthesise`'s table of options (studio-options.js), and refuse in
// its words; as the command does, the designs with a defect are left out unless asked for.

const $ = (id) => document.getElementById(id);

export class Design {
  // view: the View; show(candidate): loads a candidate into the studio; fields: the page's
  // OptionFields; edited(): called when the task has changed (a target moved, added, removed,
  // a candidate chosen), for the document to take it (task()) and undo to cover it.
  constructor(view, show, fields, edited = () => {}) {
    this.view = view;
    this.show = show;
    this.fields = fields;
    this.edited = () => {};
    this.chosen = 0;  // the rank of the candidate shown, 0 when none
    this.searched = null;  // the function task last searched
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
    // The constraints are open beside the task on a desktop, folded away on a phone.
    $("design-constraints").open = !window.matchMedia("(max-width: 760px)").matches;
    this.kindChanged();
    this.edited = edited;
  }

  kind() {
    return $("design-kind").value;
  }

  kindChanged() {
    this.showFields();
    if (this.kind() !== "path" && this.view.clickAdds) this.toggleClicking();
    this.changed();
  }

  // The fields of the task chosen: its targets', and the constraints its options' rows are for.
  showFields() {
    for (const k of ["motion", "path", "function"]) $(`design-${k}`).hidden = this.kind() !== k;
    for (const field of this.constraintFields(false)) {
      const hidden = !this.forTask(field);
      field.hidden = hidden;
      for (const label of field.labels) label.hidden = hidden;
    }
  }

  // Whether a field's option is for the task chosen (its row's group, or every task).
  forTask(field) {
    const { row } = this.fields.optionOf(field);
    return !row.group || row.group.split(",").includes(this.kind());
  }

  // The fields of the constraints and the fixed frame (those of the task chosen, unless `all`).
  constraintFields(onlyTheTasks = true) {
    const fields = [...$("design-constraints").querySelectorAll("[data-option]")];
    return onlyTheTasks ? fields.filter((f) => this.forTask(f)) : fields;
  }

  // The targets have changed: drawn and listed again, and (unless `notify` is false, as when a
  // task is loaded) the document told.
  changed(notify = true) {
    if (notify) this.chosen = 0;
    // Only the chosen task's targets are drawn.
    this.view.overlay.poses = this.kind() === "motion" ? this.poses : [];
    this.view.overlay.points = this.kind() === "path" ? this.points : [];
    this.renderPoses();
    $("path-count").textContent = `${this.points.length} point${this.points.length === 1 ? "" : "s"}`;
    this.view.draw();
    if (notify) this.edited();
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
        input.value = digits(q[key], 9);
        input.setAttribute("aria-label", `pose ${i + 1} ${label}`);
        input.addEventListener("change", () => {
          const v = Number(input.value);
          if (!Number.isFinite(v) || input.value.trim() === "") return;
          // The list stays as it is under the user's hands (the focus moves on in it).
          q[key] = v;
          this.chosen = 0;
          this.view.draw();
          this.edited();
        });
        li.append(input);
      }
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "✕";
      remove.title = `Remove pose ${i + 1}`;
      remove.setAttribute("aria-label", `remove pose ${i + 1}`);
      remove.addEventListener("click", () => { this.poses.splice(i, 1); this.changed(); });
      li.append(remove);
      list.append(li);
    });
    $("pose-add").disabled = this.poses.length >= 5;
    $("pose-head").hidden = !this.poses.length;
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
    this.changed();
  }

  // The task as the linkage file's "task" part: the chosen kind's targets (null when it has
  // none) and the rank of the candidate shown.
  task() {
    const kind = this.kind();
    let task = null;
    if (kind === "motion" && this.poses.length) {
      task = { poses: this.poses.map((q) => ({ point: [q.x, q.y], angle: q.angle })) };
    } else if (kind === "path" && this.points.length) {
      task = { points: this.points.map((p) => (p.crank == null ? { point: [p.x, p.y] } : { point: [p.x, p.y], crank: p.crank })) };
      if ($("path-closed").checked) task.closed = true;
    } else if (kind === "function" && this.searched && this.searched.inputStart != null && this.searched.outputStart != null) {
      // (A start searched for is the task's once the search has found it.)
      // The function's fields are read as a task when its designs are asked for.
      const f = this.searched;
      task = f.expression ? { function: { expression: f.expression, x: [f.x0, f.x1], points: f.points,
        input: [f.inputStart, f.inputRange], output: [f.outputStart, f.outputRange] } } : { pairs: f.pairs };
    }
    if (task && this.chosen) task.candidate = this.chosen;
    return task;
  }

  // A task (the linkage file's "task" part, or null) made the shown one: its kind, targets and
  // fields; the candidates of another task go.
  load(task) {
    const t = task || {};
    const kind = t.poses ? "motion" : t.points ? "path" : t.pairs || t.function ? "function" : this.kind();
    $("design-kind").value = kind;
    this.poses.splice(0, this.poses.length, ...(t.poses || []).map((q) => ({ x: q.point[0], y: q.point[1], angle: q.angle })));
    this.points.splice(0, this.points.length, ...(t.points || []).map((p) =>
      (p.crank == null ? { x: p.point[0], y: p.point[1] } : { x: p.point[0], y: p.point[1], crank: p.crank })));
    $("path-closed").checked = !!t.closed;
    if (t.pairs) $("function-pairs").value = t.pairs.map((p) => p.join(",")).join("\n");
    const f = t.function;
    $("function-expression").value = f ? f.expression : "";
    this.searched = t.pairs ? { pairs: t.pairs } : f ? { expression: f.expression, x0: f.x[0], x1: f.x[1], points: f.points,
      inputStart: f.input[0], inputRange: f.input[1], outputStart: f.output[0], outputRange: f.output[1] } : null;
    if (f) {
      [["function-x0", f.x[0]], ["function-x1", f.x[1]], ["function-points", f.points], ["function-in0", f.input[0]],
        ["function-in-range", f.input[1]], ["function-out0", f.output[0]], ["function-out-range", f.output[1]]]
        .forEach(([id, v]) => { $(id).value = String(v); });
    }
    this.showFields();
    this.list([]);
    this.chosen = t.candidate || 0;
    $("design-status").textContent = this.chosen ? `Shown: candidate ${this.chosen} of this task` : "";
    this.changed(false);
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
    // A third column is the crank's rotation from the first point: a timed path.
    this.points.splice(0, this.points.length, ...rows.map((c) => (c.length > 2 ? { x: c[0], y: c[1], crank: c[2] } : { x: c[0], y: c[1] })));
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

  // The function's task: typed "in,out" lines, or y(x) (compiled in the worker) with its range,
  // precision points and angles, as the command's --function takes them.
  functionTask() {
    const expression = $("function-expression").value.trim();
    const ground = this.value("function-ground");
    if (!expression) return { pairs: this.rows($("function-pairs").value, "--pair"), ground };
    const range = `${$("function-x0").value},${$("function-x1").value}`;
    const refusal = this.fields.check("synthesise", "--x", range);
    if (refusal) throw new Error(refusal);
    const [x0, x1] = range.split(",").map(Number);
    return { expression, x0, x1, points: this.value("function-points"), inputStart: this.value("function-in0"),
      inputRange: this.value("function-in-range"), outputStart: this.value("function-out0"),
      outputRange: this.value("function-out-range"), ground };
  }

  request() {
    const kind = this.kind();
    this.shown = { keep: this.value("design-keep"), keepDefective: this.value("design-keep-defective") };
    const { held, given } = this.constraints();
    let task;
    if (kind === "motion") {
      task = { kind, poses: this.poses.map((q) => [q.x, q.y, q.angle]) };
    } else if (kind === "path") {
      task = { kind, points: this.points.map((p) => (p.crank == null ? [p.x, p.y] : [p.x, p.y, p.crank])), closed: this.value("path-closed"),
        seconds: this.value("path-seconds"), crankAngles: this.value("path-crank-angles") };
    } else {
      task = { kind, ...this.functionTask(), fit: this.value("function-fit") };
      if (task.expression) {
        given.push(["--function", task.expression], ["--x", `${task.x0},${task.x1}`], ["--input-range", String(task.inputRange)],
          ["--output-range", String(task.outputRange)]);
        if (task.inputStart != null) given.push(["--input-start", String(task.inputStart)]);
        if (task.outputStart != null) given.push(["--output-start", String(task.outputStart)]);
      }
    }
    // Options that need others or exclude them are refused as the command refuses them.
    const refusal = this.fields.core.checkSynthesise(kind, given);
    if (refusal) throw new Error(refusal);
    return { ...task, ...held };
  }

  // The constraints and the fixed frame of the task chosen: `held` as the design module takes
  // them ({constraints: {type, minTransmission, lengthRange, maxRatio, fixedRegion,
  // couplerRegion}, a0, b0, groundAngle}, each left out when its field is empty) and `given`,
  // the options given as [option, text]. Throws the command's refusal of a value.
  constraints() {
    const v = {};
    const given = [];
    for (const field of this.constraintFields()) {
      const { name } = this.fields.optionOf(field);
      const value = this.value(field.id);
      if (value == null) continue;
      v[name] = value;
      given.push([name, String(value)]);
    }
    const numbers = (text) => (text == null ? undefined : text.split(",").map(Number));
    const constraints = { type: v["--type"], minTransmission: v["--min-transmission"], lengthRange: numbers(v["--length-range"]),
      maxRatio: v["--max-ratio"], fixedRegion: numbers(v["--fixed-region"]), couplerRegion: numbers(v["--coupler-region"]) };
    return { held: { constraints, a0: numbers(v["--a0"]), b0: numbers(v["--b0"]), groundAngle: v["--ground-angle"] }, given };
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
    this.chosen = 0;
    if (request.kind === "function") this.searched = request;
    this.edited();  // the task searched is the document's (a function's once its starts are known)
    const id = ++this.job;
    this.list([]);  // the last task's candidates go with it
    this.structural(null);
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
    this.structural(m.structural);
    if (m.ok && m.found && this.searched && (this.searched.inputStart == null || this.searched.outputStart == null)) {
      // The starts the search found are the task's: the same design comes out of them again.
      this.searched.inputStart ??= m.found.inputStart;
      this.searched.outputStart ??= m.found.outputStart;
      this.edited();
    }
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

  // A function's structural error over x (the follower's direction against the function's, in
  // degrees), as the command reports it: its largest and a chart of it, the zero line in it.
  structural(s) {
    const figure = $("design-structural");
    figure.hidden = !s;
    if (!s) return;
    $("design-structural-largest").textContent = digits(s.largest);
    const canvas = figure.querySelector("canvas");
    const { width, height } = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(width * dpr);
    canvas.height = Math.round(height * dpr);
    const ctx = canvas.getContext("2d");
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    const [x0, x1] = [s.samples[0][0], s.samples.at(-1)[0]];
    const top = Math.max(s.largest, 1e-12);
    const X = (x) => 44 + ((x - x0) / (x1 - x0 || 1)) * (width - 52), Y = (e) => height / 2 - (e / top) * (height / 2 - 14);
    ctx.font = "12px system-ui, sans-serif";
    ctx.fillStyle = "#222";
    ctx.textAlign = "right";
    for (const e of [top, 0, -top]) ctx.fillText(String(Number(e.toPrecision(3))), 40, Y(e) + 4);
    ctx.textAlign = "left";
    ctx.fillText(`x ${digits(x0)}`, 44, height - 1);
    ctx.textAlign = "right";
    ctx.fillText(digits(x1), width - 8, height - 1);
    ctx.strokeStyle = "#bbb";
    ctx.beginPath(); ctx.moveTo(44, Y(0)); ctx.lineTo(width - 8, Y(0)); ctx.stroke();
    ctx.strokeStyle = "#0072B2";
    ctx.lineWidth = 1.6;
    ctx.beginPath();
    s.samples.forEach(([x, e], i) => (i ? ctx.lineTo(X(x), Y(e)) : ctx.moveTo(X(x), Y(e))));
    ctx.stroke();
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
    Object.assign(b.dataset, { rank: i + 1, error: c.error ?? Infinity, transmission: c.transmission, defect: c.defect,
      grashof: c.grashof, driver: c.driver, linkage: JSON.stringify(l) });
    b.addEventListener("click", () => {
      for (const other of $("candidates").querySelectorAll("button")) other.setAttribute("aria-pressed", String(other === b));
      this.chosen = i + 1;
      this.show(c);
    });
    li.append(b);
    return li;
  }
}

// A number with n significant digits, as short as it reads (4.5e-8, not 0).
export function digits(v, n = 6) {
  return Number.isFinite(v) ? String(Number(v.toPrecision(n))) : String(v);
}
