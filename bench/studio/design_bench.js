// The studio's design module timed in headless Chromium: each task below handed to
// studio_design as the design worker hands it, on the page's own thread, and the median of the
// runs printed with what the task gave (candidates, starts, the first one's error), so that two
// builds are seen to design the same. With a second site (the reference: another build, of
// main say), the same tasks on its module in the same run, alternately.
// usage: node bench/studio/design_bench.js BUILD_WEB_DIR/site [REFERENCE_SITE] [RUNS]
// (puppeteer-core from web/test/node_modules: run npm ci there first)
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const puppeteer = require(path.join(__dirname, "..", "..", "web", "test", "node_modules", "puppeteer-core"));

const sites = [process.argv[2] || "build-web/site", process.argv[3]].filter(Boolean).map((s) => path.resolve(s));
const runs = Number(process.argv[4] || 7);

// The tasks: poses for the Burmester search and its approximation, precision pairs, and a path
// whose search ends on its own (its starts do not depend on the time).
const tasks = {
  "motion, 3 poses": { kind: "motion", poses: [[0, 0, 0], [1, 0.5, 20], [2, 0.6, 45]] },
  "motion, 5 poses": { kind: "motion", poses: [[0, 0, 0], [1, 0.5, 20], [2, 0.6, 45], [2.6, 0.2, 70], [3, -0.4, 95]] },
  "function, 3 pairs": { kind: "function", pairs: [[30, 60], [60, 80], [90, 105]] },
  "path, 6 points": { kind: "path", points: [[0, 0], [1, 0.3], [2, 0.2], [2.5, -0.5], [1.5, -1], [0.5, -0.8]], seconds: 2, seed: 1 },
};

function serve(directory) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (name === "/design-bench.html") {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end('<!doctype html><script src="studio-design-wasm.js"></script>');
      return;
    }
    const file = path.join(directory, name);
    if (!file.startsWith(directory) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    const wasm = file.endsWith(".wasm");
    response.writeHead(200, { "Content-Type": wasm ? "application/wasm" : "text/javascript" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// One run of every task on the module of the page; the milliseconds and the answer of each.
function runTasks(page) {
  return page.evaluate(async (tasks) => {
    window.__module = window.__module || (await createStudioDesign());
    const m = window.__module;
    const result = {};
    for (const [name, task] of Object.entries(tasks)) {
      const text = JSON.stringify(task);
      const size = m.lengthBytesUTF8(text) + 1;
      const at = m._malloc(size);
      m.stringToUTF8(text, at, size);
      const began = performance.now();
      const answer = m.UTF8ToString(m._studio_design(at));
      const ms = performance.now() - began;
      m._free(at);
      const a = JSON.parse(answer);
      const first = a.candidates && a.candidates[0];
      result[name] = {
        ms,
        gave: a.ok ? `${a.candidates.length} designs, ${a.starts} starts, first error ${first ? first.error.toPrecision(6) : "-"}` : a.error,
      };
    }
    return result;
  }, tasks);
}

(async () => {
  const browser = await puppeteer.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
  const pages = [];
  const servers = [];
  for (const site of sites) {
    const server = await serve(site);
    servers.push(server);
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/design-bench.html`);
    pages.push(page);
  }
  const times = sites.map(() => ({}));
  const gave = sites.map(() => ({}));
  for (let run = 0; run < runs; run++) {
    for (let s = 0; s < sites.length; s++) {
      const r = await runTasks(pages[s]);
      for (const [name, { ms, gave: g }] of Object.entries(r)) {
        (times[s][name] = times[s][name] || []).push(ms);
        gave[s][name] = g;
      }
    }
  }
  const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
  for (const name of Object.keys(tasks)) {
    const row = sites.map((site, s) => `${median(times[s][name]).toFixed(1)} ms (${s ? "reference" : "this build"})`);
    console.log(`${name}: ${row.join(", ")}; ${gave[0][name]}`);
    if (sites.length > 1 && gave[1][name] !== gave[0][name]) console.log(`  the reference gave: ${gave[1][name]}`);
  }
  await browser.close();
  for (const server of servers) server.close();
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
