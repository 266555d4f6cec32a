// The studio's case "wrap" (run by studio.js): the chart of the link directions breaks a
// direction's line exactly where it wraps round from +180 to -180 (or back), and nowhere else;
// the charts of rates are never broken, however far they jump between two positions. What the
// charts draw is read from the canvases' own drawing calls (recordCanvases, also used by the
// "access" case), what they should draw from the command's CSV of the same linkage.
'use strict';

// Runs in the page: every 2-D context keeps, on its canvas, what its last drawing did (a
// drawing starts with a fill of the whole canvas from 0,0): the lines stroked as runs of
// points, the texts with their fonts, the arcs.
function installRecorder() {
  const proto = CanvasRenderingContext2D.prototype;
  if (proto.recorded) return;
  proto.recorded = true;
  const fresh = () => ({strokes: [], texts: [], arcs: [], path: []});
  const logOf = (ctx) => ctx.canvas.drawn || (ctx.canvas.drawn = fresh());
  const spy = (name, record) => {
    const original = proto[name];
    proto[name] = function(...args) {
      record(this, logOf(this), args);
      return original.apply(this, args);
    };
  };
  spy('fillRect', (ctx, log, [x, y]) => {
    if (x === 0 && y === 0) ctx.canvas.drawn = fresh();
  });
  spy('beginPath', (ctx, log) => {
    log.path = [];
  });
  spy('moveTo', (ctx, log, [x, y]) => {
    log.path.push([[x, y]]);
  });
  spy('lineTo', (ctx, log, [x, y]) => {
    if (!log.path.length) log.path.push([]);
    log.path[log.path.length - 1].push([x, y]);
  });
  spy('arc', (ctx, log, [x, y, r]) => {
    log.arcs.push({x, y, r});
  });
  spy('stroke', (ctx, log) => {
    log.strokes.push({colour: ctx.strokeStyle, runs: log.path.map((run) => run.slice())});
  });
  spy('fillText', (ctx, log, [text, x, y]) => {
    log.texts.push({text: String(text), font: ctx.font, x, y});
  });
}

async function recordCanvases(page) { await page.evaluate(installRecorder); }

// What each canvas drew last: the view's as "view", each chart's by its caption's first words.
// The charts draw only in sight: each is scrolled into sight in turn and given two frames (the
// chart and the view redrawn), then the page goes back to where it was.
async function drawn(page) {
  await page.evaluate(async () => {
    const twoFrames = () =>
        new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const [x, y] = [window.scrollX, window.scrollY];
    for (const figure of document.querySelectorAll('#charts figure')) {
      figure.scrollIntoView({block: 'nearest'});
      await twoFrames();
    }
    window.scrollTo(x, y);
    await twoFrames();
  });
  return page.evaluate(() => {
    const out = {view: document.getElementById('view-canvas').drawn || null};
    for (const figure of document.querySelectorAll('#charts figure')) {
      out[figure.querySelector('figcaption').textContent.replace(/ \(.*$/, '')] =
          figure.querySelector('canvas').drawn || null;
    }
    return out;
  });
}

// The worked example's crank-rocker, turned about A0 by some degrees.
function turned(degrees) {
  const c = Math.cos((degrees * Math.PI) / 180), s = Math.sin((degrees * Math.PI) / 180);
  const points = {a0: [0, 0], a1: [1, 0], b0: [4, 0], b1: [4, 3], p1: [3, 4]};
  return Object.fromEntries(
      Object.entries(points).map(([k, [x, y]]) => [k, [c * x - s * y, s * x + c * y]]));
}

// Each case names the least number of wraps its directions must have, so that it keeps
// testing what it is meant to (the places themselves come from the command's CSV).
const kCases = [
  {
    name: 'the coupler pointing along -x, the crank turned once',
    file: {linkage: turned(136.5), motion: {driver: 'crank', step: 1, range: 360}},
    wraps: {crank: 1, coupler: 2}
  },
  // Steps of 175 and 185 degrees in turn: a break at 185 and none at 175 holds the threshold
  // at 180 from both sides; at 3000 rad/s the rates jump by thousands between positions.
  {
    name: 'the crank in steps of 175 degrees',
    file: {linkage: turned(0), motion: {driver: 'crank', step: 175, range: 2800, speed: 3000}},
    wraps: {crank: 8},
    rateJump: 1000
  },
  {
    name: 'the rocker through its limits, swinging across 180',
    file: {linkage: turned(75), motion: {driver: 'rocker', step: 1, through_limits: true}},
    wraps: {crank: 1, rocker: 2},
    rateJump: 1000
  },
];

const kDirections = [['crank', 'crank_deg'], ['coupler', 'coupler_deg'], ['rocker', 'rocker_deg']];
const kRates = [
  ['Angular velocities', ['crank_w', 'coupler_w', 'rocker_w']],
  ['Angular accelerations', ['crank_e', 'coupler_e', 'rocker_e']],
  ['Speed of P', ['pv']],
  ['Transmission angle at B', ['transmission_deg']],
];

// Where a direction's line must start afresh: at the first position and wherever the
// direction, going the shorter way from the position before, passes +-180.
function expectedStarts(values) {
  const starts = [0];
  for (let i = 1; i < values.length; ++i) {
    const turn = ((((values[i] - values[i - 1]) % 360) + 540) % 360) - 180;
    const reached = values[i - 1] + turn;
    if (reached > 180 || reached <= -180) starts.push(i);
  }
  return starts;
}

// The series' strokes of a chart (those through more than two points: not the cursor), each
// as the indices where its runs start, with the number of points drawn.
function seriesDrawn(record) {
  return record.strokes.filter((s) => s.runs.reduce((n, run) => n + run.length, 0) > 2).map((s) => {
    const starts = [];
    let count = 0;
    const xs = [];
    for (const run of s.runs) {
      starts.push(count);
      count += run.length;
      for (const [x] of run) xs.push(x);
    }
    return {starts, count, rising: xs.every((x, i) => i === 0 || x > xs[i - 1])};
  });
}

async function wrap(context, {openStudio, closeStudio, check, nativeCsv, csvRows}) {
  const page = await openStudio(context);
  await recordCanvases(page);
  for (const c of kCases) {
    await page.evaluate(
        (file) => window.torvekStudio.load(file), {torvek: 1, name: c.name, ...c.file});
    const rows = csvRows(nativeCsv(await page.evaluate(() => window.torvekStudio.linkage())));
    const charts = await drawn(page);
    check(charts['Link directions'], `${c.name}: the directions' chart drew nothing`);
    const series = seriesDrawn(charts['Link directions']);
    check(
        series.length === kDirections.length,
        `${c.name}: the directions' chart drew ${series.length} series`);
    kDirections.forEach(([link, column], k) => {
      const want = expectedStarts(rows.map((r) => r[column]));
      check(
          want.length - 1 >= (c.wraps[link] || 0),
          `${c.name}: the ${link} wraps ${want.length - 1} times only`);
      const got = series[k];
      check(
          got.count === rows.length && got.rising,
          `${c.name}: the ${link}'s line has ${got.count} points of ${rows.length}, in order: ${
              got.rising}`);
      check(
          JSON.stringify(got.starts) === JSON.stringify(want),
          `${c.name}: the ${link}'s line starts at positions ${
              got.starts}, its direction wraps before ${want.slice(1)}`);
    });
    let jump = 0;
    for (const [title, columns] of kRates) {
      const lines = seriesDrawn(charts[title]);
      check(lines.length === columns.length, `${c.name}: "${title}" drew ${lines.length} series`);
      columns.forEach((column, k) => {
        const values = rows.map((r) => r[column]);
        for (let i = 1; i < values.length; ++i)
          jump = Math.max(jump, Math.abs(values[i] - values[i - 1]));
        check(
            lines[k].count === rows.length && lines[k].starts.length === 1,
            `${c.name}: the ${column} line is broken at ${lines[k].starts} (${
                lines[k].count} points of ${rows.length})`);
      });
    }
    check(
        jump >= (c.rateJump || 0),
        `${c.name}: the rates jump by ${jump} at most, not ${c.rateJump}`);
  }
  await closeStudio(context, page);
}

module.exports = {
  wrap,
  recordCanvases,
  drawn
};
