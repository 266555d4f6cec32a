// The studio's cases "pace" and "poses" (run by studio.js). "pace": a drag that comes faster
// than a slow device draws (4x CPU throttling) shows, while it goes on and when it ends, what the
// same linkage shows when opened afresh: the fields, the readout, the facts, the command line
// and the charts. "poses": the design's poses reached and moved from the keyboard as the
// pivots are, each key one step of undo.
'use strict';

const {recordCanvases, drawn} = require('./studio-charts.js');

// What the panels and charts show: the texts by element, the fields' values, the charts'
// strokes and texts.
async function shown(page) {
  const charts = await drawn(page);
  delete charts.view;
  return page.evaluate((charts) => {
    const text = (id) => document.getElementById(id).textContent;
    const fields =
        [...document.querySelectorAll('.panels input, .motion input, .motion select')].map(
            (e) => `${e.id}=${e.type === 'checkbox' ? e.checked : e.value}`);
    return {
      facts: text('facts'),
      readout: text('readout'),
      command: text('command-line'),
      fields,
      charts: JSON.stringify(charts)
    };
  }, charts);
}

async function pace(context, {openStudio, closeStudio, check}) {
  const page = await openStudio(context);
  await recordCanvases(page);
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: 4});
  const [a0, a1] = await page.evaluate(
      () => [window.torvekStudio.clientPoint('a0'), window.torvekStudio.clientPoint('a1')]);
  const radius = Math.hypot(a1.x - a0.x, a1.y - a0.y), from = Math.atan2(a1.y - a0.y, a1.x - a0.x);
  const at = (degrees) => ({
    x: a0.x + radius * Math.cos(from - (degrees * Math.PI) / 180),
    y: a0.y + radius * Math.sin(from - (degrees * Math.PI) / 180)
  });
  await page.mouse.move(a1.x, a1.y);
  await page.mouse.down();
  for (let d = 1; d <= 100; ++d) await page.mouse.move(at(d).x, at(d).y);
  // Still held: the view follows at the next frame, and the panels catch up with it.
  await page.evaluate(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const held = await page.evaluate(() => window.torvekStudio.clientPoint('a1'));
  check(
      Math.hypot(held.x - at(100).x, held.y - at(100).y) < 1,
      `A1 is drawn at ${held.x},${held.y} while held at ${at(100).x},${at(100).y}`);
  await page
      .waitForFunction(
          () => {
            const a1 = window.torvekStudio.linkage().linkage.a1;
            return Math.abs(Number(document.getElementById('a1-x').value) - a1[0]) < 1e-6 &&
                Math.abs(Number(document.getElementById('a1-y').value) - a1[1]) < 1e-6;
          },
          {timeout: 5000})
      .catch(() => check(false, 'the A1 fields did not catch up with a drag held still'));
  for (let d = 101; d <= 140; ++d) await page.mouse.move(at(d).x, at(d).y);
  await page.mouse.up();
  await cdp.send('Emulation.setCPUThrottlingRate', {rate: 1});
  const dropped = await shown(page);
  const linkage = await page.evaluate(() => window.torvekStudio.linkage());
  const moved = Math.hypot(linkage.linkage.a1[0] - 1, linkage.linkage.a1[1]);
  check(moved > 0.5, `A1 was dragged by ${moved} only`);
  // The same linkage opened afresh: every panel and chart as the drag left them.
  await page.evaluate((l) => window.torvekStudio.load(l), linkage);
  const fresh = await shown(page);
  for (const key of Object.keys(fresh)) {
    check(
        JSON.stringify(dropped[key]) === JSON.stringify(fresh[key]),
        `after the drag, the ${key} differ from the same linkage's opened afresh:\n${
            JSON.stringify(dropped[key]).slice(0, 400)}\n---\n${
            JSON.stringify(fresh[key]).slice(0, 400)}`);
  }
  check(fresh.charts.length > 1000, `the charts drew ${fresh.charts.length} bytes of records only`);
  await closeStudio(context, page);
}

// The first pose's base and tip handles, in turn, as Tab reaches them: their names and focus.
async function tabTo(page, check, name) {
  for (let i = 0; i < 80; ++i) {
    await page.keyboard.press('Tab');
    const focus = await page.evaluate(() => {
      const e = document.activeElement;
      const style = getComputedStyle(e);
      return {
        target: e.dataset.target || null,
        label: e.getAttribute('aria-label'),
        outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2
      };
    });
    if (focus.target !== name) continue;
    check(focus.outline, `the focus on ${name} is not visible`);
    check(focus.label && /arrow keys/.test(focus.label), `${name} is labelled "${focus.label}"`);
    return;
  }
  check(false, `Tab never reached ${name}`);
}

const poseOf = (page, i) => page.evaluate((i) => {
  const pose = window.torvekStudio.linkage().task.poses[i];
  return {x: pose.point[0], y: pose.point[1], angle: pose.angle};
}, i);

async function poses(context, {openStudio, closeStudio, check}) {
  const page = await openStudio(context);
  await page.click('#mode-design');
  await page.waitForFunction(() => document.body.dataset.mode === 'design');
  for (let i = 0; i < 2; ++i) await page.click('#pose-add');
  const start = await poseOf(page, 1);
  const drawnAt = await page.evaluate(() => window.torvekStudio.clientOverlay('pose:1:base'));
  await page.focus('#view-canvas');
  await tabTo(page, check, 'pose:1:base');
  const step = await page.evaluate(() => Number(document.querySelector('#view').dataset.gridStep));
  // Each row: the keys pressed on a handle and where they must leave the second pose.
  const kMoves = [
    {keys: ['ArrowRight', 'ArrowRight', 'ArrowUp'], x: 2 * step, y: step, angle: 0},
    {keys: ['ArrowDown'], fine: true, x: 2 * step, y: 0.9 * step, angle: 0},
    {tab: 'pose:1:tip', keys: ['ArrowLeft', 'ArrowUp'], x: 2 * step, y: 0.9 * step, angle: 10},
    {keys: ['ArrowRight'], fine: true, x: 2 * step, y: 0.9 * step, angle: 9},
  ];
  let presses = 0;
  for (const m of kMoves) {
    if (m.tab) await tabTo(page, check, m.tab);
    if (m.fine) await page.keyboard.down('Control');
    for (const key of m.keys) await page.keyboard.press(key), ++presses;
    if (m.fine) await page.keyboard.up('Control');
    const pose = await poseOf(page, 1);
    const want = {x: start.x + m.x, y: start.y + m.y, angle: start.angle + m.angle};
    check(
        Math.abs(pose.x - want.x) < 1e-9 && Math.abs(pose.y - want.y) < 1e-9 &&
            Math.abs(pose.angle - want.angle) < 1e-9,
        `after ${m.keys} the pose is ${JSON.stringify(pose)}, not ${JSON.stringify(want)}`);
    const field = await page.$$eval(
        '#pose-list li',
        (items) => [...items[1].querySelectorAll('input')].map((e) => Number(e.value)));
    check(
        Math.abs(field[0] - want.x) < 1e-6 && Math.abs(field[2] - want.angle) < 1e-6,
        `the pose's fields show ${field}`);
  }
  // The view draws the pose where the keys took it: two grid steps right, 0.9 of one up.
  const now = await page.evaluate(() => window.torvekStudio.clientOverlay('pose:1:base'));
  const scale = await page.evaluate(() => {
    const a = window.torvekStudio.clientPoint('a0'), b = window.torvekStudio.clientPoint('b0');
    const l = window.torvekStudio.linkage().linkage;
    return Math.hypot(b.x - a.x, b.y - a.y) / Math.hypot(l.b0[0] - l.a0[0], l.b0[1] - l.a0[1]);
  });
  check(
      Math.abs(now.x - drawnAt.x - 2 * step * scale) < 0.01 &&
          Math.abs(now.y - drawnAt.y + 0.9 * step * scale) < 0.01,
      `the pose is drawn at ${now.x},${now.y}, from ${drawnAt.x},${drawnAt.y}`);
  // Every key one step of undo, back to where the pose was placed; redo gives the first back.
  for (let i = 0; i < presses; ++i) {
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyZ');
    await page.keyboard.up('Control');
  }
  const undone = await poseOf(page, 1);
  check(
      JSON.stringify(undone) === JSON.stringify(start),
      `undo ${presses} times left the pose at ${JSON.stringify(undone)}, not ${
          JSON.stringify(start)}`);
  await page.click('#redo');
  const redone = await poseOf(page, 1);
  check(
      Math.abs(redone.x - start.x - step) < 1e-9 && redone.y === start.y,
      `redo gave the pose at ${JSON.stringify(redone)}`);
  await closeStudio(context, page);
}

module.exports = {
  pace,
  poses
};
