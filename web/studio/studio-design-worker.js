// The studio's designs, off the page's thread: the synthesis core in a module of the worker's
// own (studio-design-wasm), fetched only when a design is first asked for. A motion or function task is one call; a path search runs in slices of a quarter of a
// second, each a search of its own seed, with its progress posted between slices and a stop
// taken there.
/* global createStudioDesign */
"use strict";
importScripts("studio-design-wasm.js");

let module = null;
let stopped = false;
const ready = createStudioDesign().then((m) => { module = m; });

// A call of the module: a request as JSON in, its answer as JSON out.
function call(entry, request) {
  const text = JSON.stringify(request);
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  const answer = JSON.parse(module.UTF8ToString(entry(at)));
  module._free(at);
  return answer;
}

function design(request) {
  return call(module._studio_design, request);
}

// The candidates of the slices ranked by the core, as the command ranks one search's.
function rank(candidates, points) {
  const r = call(module._studio_design_rank, { points, candidates: candidates.map((c) =>
    ({ defect: c.defect, error: c.error ?? Number.MAX_VALUE, transmission: c.transmission ?? 0 })) });
  if (!r.ok) throw new Error(r.error);
  const ranked = r.order.map((i) => candidates[i]);
  candidates.splice(0, candidates.length, ...ranked);
}

async function search(id, request) {
  const started = performance.now();
  const budget = (request.seconds ?? 5) * 1000;
  const found = [];
  let starts = 0, method = "", leftOut = "";
  for (let seed = 1; !stopped && performance.now() - started < budget; ++seed) {
    const r = design({ ...request, seconds: 0.25, seed, keep: 3 });
    if (!r.ok) return postMessage({ id, done: true, ok: false, error: r.error });
    method = r.method;
    starts += r.starts;
    leftOut ||= r.leftOut;
    for (const c of r.candidates) {
      const same = found.some((k) => Math.hypot(k.linkage.a0[0] - c.linkage.a0[0], k.linkage.a0[1] - c.linkage.a0[1]) +
        Math.hypot(k.linkage.b0[0] - c.linkage.b0[0], k.linkage.b0[1] - c.linkage.b0[1]) < 1e-6);
      if (!same) found.push(c);
    }
    rank(found, request.points);
    postMessage({ id, progress: { seconds: (performance.now() - started) / 1000, budget: budget / 1000, starts,
      best: found.length ? found[0].error : null, found: found.length } });
    // Messages (a stop) are taken here, between slices.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  // As the command: a search whose every design lies out of range is refused with the reason.
  if (!found.length && leftOut) return postMessage({ id, done: true, ok: false, error: leftOut });
  postMessage({ id, done: true, ok: true, method, starts, stopped, candidates: found });
}

// y(x) from a formula of x, numbers, + - * / ^, parentheses and Math's functions and constants.
function compile(expression) {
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

onmessage = async (e) => {
  await ready;
  const { id, request, stop } = e.data;
  if (stop) { stopped = true; return; }
  stopped = false;
  if (request.kind === "path") return search(id, request);
  let r;
  try {
    if (request.expression) module.functionValue = compile(request.expression);
    r = design(request);
  } catch (error) {
    r = { ok: false, error: error.message };
  }
  postMessage({ id, done: true, ...r });
};
