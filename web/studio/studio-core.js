// The studio's link to its WebAssembly module (studio-core.wasm, loaded by studio-core-wasm.js):
// a linkage and a motion in, the positions, the facts and the writers' texts out.

// The fields of one position in the module's memory, in its order (web/studio/studio_core.cpp).
export const F = Object.freeze({
  travel: 0, driver: 1, branch: 2, crank: 3, coupler: 4, rocker: 5, ax: 6, ay: 7, bx: 8, by: 9,
  px: 10, py: 11, centre: 12, cx: 13, cy: 14, mx: 15, my: 16, transmission: 17,
  crankVelocity: 18, couplerVelocity: 19, rockerVelocity: 20, crankAcceleration: 21,
  couplerAcceleration: 22, rockerAcceleration: 23, pvx: 24, pvy: 25, pSpeed: 26, pax: 27,
  pay: 28, pAcceleration: 29,
});

// The texts of a solve by name: the formats of the command's registry of writers, and the
// studio's own (the reason a solve failed, the table's facts and summary, the stop at a limit).
export const Text = Object.freeze({
  reason: "reason", facts: "table-facts", csv: "csv", json: "json", plot: "plot",
  factsCsv: "facts", stop: "stop", charts: "charts", dxf: "dxf",
});

const kDrivers = { coupler: 0, crank: 1, rocker: 2 };

// The facts block: lengths, condition, the two limits, the summary.
function readFacts(f) {
  const limit = (at) => f[at] ? {
    driverAngle: f[at + 1], absoluteAngle: f[at + 2], stretched: f[at + 3] === 1,
    a: { x: f[at + 4], y: f[at + 5] }, b: { x: f[at + 6], y: f[at + 7] }, p: { x: f[at + 8], y: f[at + 9] },
  } : null;
  return {
    lengths: { ground: f[0], crank: f[1], coupler: f[2], rocker: f[3] },
    condition: ["Grashof", "change point", "non-Grashof"][f[4]],
    driverTurnsFully: f[5] === 1,
    circuitDegrees: f[6],
    forwardLimit: limit(7),
    backwardLimit: limit(17),
    positions: f[27],
    stop: f[28] ? { step: f[29], stepAngle: f[30], limitAngle: f[31] } : null,
    smallestTransmission: { angle: f[32], travel: f[33], driverAngle: f[34] },
    largestTransmission: { angle: f[35], travel: f[36], driverAngle: f[37] },
  };
}

export class StudioCore {
  constructor(module) {
    this.m = module;
    this.fieldCount = module._studio_fields();
  }

  static async load(base = "") {
    // eslint-disable-next-line no-undef
    const module = await createStudioCore({ locateFile: (name) => base + name });
    return new StudioCore(module);
  }

  // Solves a linkage {a0,a1,b0,b1,p1: {x,y}, couplerPointGiven} under a motion {driver, step,
  // range (or null for the whole circuit through limits), throughLimits, speed, acceleration}.
  // Returns {ok, reason, count, fields (Float64Array, fieldCount per position), facts}.
  solve(linkage, motion) {
    const m = this.m;
    const at = m._studio_input() >> 3;
    const values = [linkage.a0.x, linkage.a0.y, linkage.a1.x, linkage.a1.y, linkage.b0.x,
      linkage.b0.y, linkage.b1.x, linkage.b1.y, linkage.p1.x, linkage.p1.y, motion.step,
      motion.range ?? 360, motion.speed ?? 1, motion.acceleration ?? 0];
    m.HEAPF64.set(values, at);
    const flags = kDrivers[motion.driver] | (motion.throughLimits ? 4 : 0) |
      (motion.range != null ? 8 : 0) | (linkage.couplerPointGiven ? 16 : 0) | (linkage.fromLengths ? 32 : 0);
    const count = m._studio_solve(flags);
    if (count < 0) return { ok: false, reason: this.text(Text.reason), count: 0 };
    const n = count * this.fieldCount;
    const fields = m.HEAPF64.slice(m._studio_positions() >> 3, (m._studio_positions() >> 3) + n);
    const facts = readFacts(m.HEAPF64.subarray(m._studio_facts() >> 3, (m._studio_facts() >> 3) + 38));
    return { ok: true, count, fields, facts: { ...facts } };
  }

  // A text of the last solve (Text.*), as the command's writers write it.
  text(name) {
    const m = this.m;
    const size = m.lengthBytesUTF8(name) + 1;
    const at = m._malloc(size);
    try {
      m.stringToUTF8(name, at, size);
      return m.UTF8ToString(m._studio_text(at));
    } finally {
      m._free(at);
    }
  }

  // Calls a function of the module that takes a text and answers JSON.
  call(name, text) {
    const m = this.m;
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    try {
      m.stringToUTF8(text, at, size);
      return JSON.parse(m.UTF8ToString(m[`_studio_${name}`](at)));
    } finally {
      m._free(at);
    }
  }

  // The tables of options of `torvek analyse` and `torvek synthesise`: {analyse: [row, ...],
  // synthesise: [...]}, each row {name, kind, placeholder, default, group, help, repeats, and
  // least/most or words where it has them}.
  options() {
    return JSON.parse(this.m.UTF8ToString(this.m._studio_options()));
  }

  // A field's text checked by its option's row, as the command line checks it: "" when it is
  // taken, else the command's refusal.
  checkOption(command, option, text) {
    const m = this.m;
    const texts = [command, option, text].map((t) => {
      const size = m.lengthBytesUTF8(t) + 1;
      const at = m._malloc(size);
      m.stringToUTF8(t, at, size);
      return at;
    });
    try {
      return m.UTF8ToString(m._studio_option_check(...texts));
    } finally {
      for (const at of texts) m._free(at);
    }
  }

  // A design task's options ([[option, text], ...]) read by their rows and then together, as
  // the command line reads them: "" when taken, else the command's refusal.
  checkSynthesise(task, options) {
    return this.call("synthesise_check", JSON.stringify({ task, options })).refusal;
  }

  unit(name) {
    const m = this.m;
    const size = m.lengthBytesUTF8(name) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(name, at, size);
    m._studio_unit(at);
    m._free(at);
  }

  // A linkage file's text read by the program's own reader (reports/linkage_file.h).
  open(text) {
    return this.call("open", text);
  }

  // The page's document written as a linkage file by the program's own writer.
  write(page) {
    return this.call("write", JSON.stringify(page));
  }

  // The first position of four lengths, as `torvek analyse --lengths` gives it.
  lengths(request) {
    return this.call("lengths", JSON.stringify(request));
  }

  couplerFrame(points) {
    return this.call("coupler_frame", JSON.stringify(points));
  }
}
