// The studio's case "pointer" (run by studio.js): a pivot dragged with the real mouse follows
// the pointer by exactly the pointer's own movement, wherever on the pivot's mark it was
// pressed and whichever position of the travel is shown; Share keeps one linkage in the address.
"use strict";

const kPressedAt = [
  // Where the pivot is pressed, from its centre (pixels), and how far the pointer then moves.
  { name: "b1", off: [0, 0], by: [40, -30] },
  { name: "b1", off: [7, -5], by: [-25, 35] },
  { name: "a1", off: [-6, 8], by: [33, 12] },
  { name: "b0", off: [9, 0], by: [0, -41] },
];

const kTravelShown = [0.25, 0.6];  // the travel slider's place, as a share of its length

// A pivot pressed `off` its centre and moved `by`: the press and every move are whole pixels,
// so the pivot must end exactly `by` from where it was drawn (to rounding of the mapping).
async function dragBy(page, check, name, off, by) {
  const from = await page.evaluate((n) => window.torvekStudio.clientPoint(n), name);
  const press = { x: Math.round(from.x) + off[0], y: Math.round(from.y) + off[1] };
  const box = await page.$eval("#view-canvas", (e) => e.getBoundingClientRect().toJSON());
  for (const p of [press, { x: press.x + by[0], y: press.y + by[1] }]) {
    check(p.x > box.left && p.x < box.right && p.y > box.top && p.y < box.bottom,
      `the drag of ${name} reaches ${p.x},${p.y}, outside the view ${JSON.stringify(box)}`);
  }
  await page.mouse.move(press.x, press.y);
  await page.mouse.down();
  await page.mouse.move(press.x + by[0], press.y + by[1], { steps: 6 });
  await page.mouse.up();
  const to = await page.evaluate((n) => window.torvekStudio.clientPoint(n), name);
  return { from, to };
}

async function pointer(context, { openStudio, closeStudio, check }) {
  const page = await openStudio(context);
  const far = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
  for (const c of kPressedAt) {
    const { from, to } = await dragBy(page, check, c.name, c.off, c.by);
    const moved = { x: to.x - from.x, y: to.y - from.y };
    check(Math.abs(moved.x - c.by[0]) < 1e-6 && Math.abs(moved.y - c.by[1]) < 1e-6,
      `${c.name} pressed ${c.off} off its centre moved by ${moved.x},${moved.y}, the pointer by ${c.by}`);
  }

  // With the travel slider moved, the drag starts from the position shown: the pivot pressed
  // leaves from where it is drawn, and the other moving pivot stays where it is drawn.
  for (const share of kTravelShown) {
    await page.$eval("#travel", (e, s) => {
      e.value = String(Math.round(Number(e.max) * s));
      e.dispatchEvent(new Event("input", { bubbles: true }));
    }, share);
    const index = await page.$eval("#travel", (e) => Number(e.value));
    check(index > 0, `the travel slider did not move (at ${index})`);
    const a1Shown = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
    const { from, to } = await dragBy(page, check, "b1", [4, 3], [18, -22]);
    check(Math.abs(to.x - from.x - 18) < 1e-6 && Math.abs(to.y - from.y + 22) < 1e-6,
      `at travel ${index}, B1 shown at ${from.x},${from.y} was dragged to ${to.x},${to.y}, not 18,-22 on`);
    const a1After = await page.evaluate(() => window.torvekStudio.clientPoint("a1"));
    check(far(a1After, a1Shown) < 1e-6, `at travel ${index}, dragging B1 moved A1 from ${JSON.stringify(a1Shown)} to ${JSON.stringify(a1After)}`);
    check(await page.$eval("#travel", (e) => Number(e.value)) === 0, "the dragged linkage is not shown in its first position");
  }

  // Share, a change, Share again: one linkage in the address, the one shown last.
  await page.click("#share");
  const first = page.url();
  await dragBy(page, check, "b1", [0, 0], [-12, 9]);
  await page.click("#share");
  const address = page.url();
  check(address.split("#linkage=").length === 2, `the address holds ${address.split("#linkage=").length - 1} linkages: ${address}`);
  check(address !== first && address.startsWith(first.slice(0, first.indexOf("#"))), `the second share gave ${address}`);
  const shown = await page.evaluate(() => window.torvekStudio.linkage());
  await closeStudio(context, page);
  const other = await openStudio(context, { fragment: address.slice(address.indexOf("#")) });
  const opened = await other.evaluate(() => window.torvekStudio.linkage());
  check(JSON.stringify(opened) === JSON.stringify(shown),
    `the address shared twice opens ${JSON.stringify(opened)}, not ${JSON.stringify(shown)}`);
  await closeStudio(context, other);
}

module.exports = { pointer };
