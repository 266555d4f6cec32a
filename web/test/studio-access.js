// The studio's case "access" (run by studio.js), measured from the computed styles and from
// what the canvases draw: all text, the status line's refusals among it, at least 4.5:1 against
// what is behind it; on a phone (360 x 640) no text under 12 px and no control under 24 px,
// the canvases' text included, with every panel open; at 4K the view's labels, pivot marks and
// keyboard handles and the charts' text as large against the page's text as at 1280 x 800.
'use strict';

const {recordCanvases, drawn} = require('./studio-charts.js');

// Runs in the page: the elements shown now, with their computed sizes, their text's colour
// and size and the colour behind them (the backgrounds under them laid over white, the text's
// alpha times every opacity above it).
function measurePage() {
  const rgba = (text) => {
    const m = text.match(/rgba?\(([^)]*)\)/);
    const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return [r, g, b, a];
  };
  const over =
      (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
  const behind = (e) => {
    const layers = [];
    for (let p = e; p; p = p.parentElement) {
      const c = rgba(getComputedStyle(p).backgroundColor);
      if (c[3] > 0) layers.push(c);
      if (c[3] >= 1) break;
    }
    return layers.reduceRight((under, top) => over(top, under), [255, 255, 255, 1]);
  };
  const shown = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility === 'visible' &&
        !e.closest('[hidden]');
  };
  const name = (e) =>
      e.id || (e.dataset && e.dataset.point ? `handle ${e.dataset.point}` : '') ||
      `${e.tagName.toLowerCase()} "${
          (e.textContent || e.getAttribute('aria-label') || '').trim().slice(0, 30)}"`;
  const texts = [];
  const withText = [...document.querySelectorAll('body *')].filter(
      (e) => [...e.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim()) ||
          (e.matches('input:not([type=checkbox]):not([type=range]), select, textarea') && e.value));
  for (const e of withText) {
    if (!shown(e) || e.tagName === 'OPTION' || e.closest(':disabled')) continue;
    const style = getComputedStyle(e);
    let opacity = 1;
    for (let p = e; p; p = p.parentElement) opacity *= Number(getComputedStyle(p).opacity);
    const colour = rgba(style.color);
    colour[3] *= opacity;
    const back = behind(e);
    texts.push({name: name(e), size: parseFloat(style.fontSize), colour: over(colour, back), back});
  }
  const controls = [
    ...document.querySelectorAll(
        'button, input:not([type=hidden]):not([type=file]), select, textarea, summary, a[href], [tabindex]:not([tabindex=\'-1\'])')
  ].filter(shown).map((e) => {
    const r = e.getBoundingClientRect();
    return {name: name(e), width: r.width, height: r.height};
  });
  return {root: parseFloat(getComputedStyle(document.documentElement).fontSize), texts, controls};
}

function luminance([r, g, b]) {
  const lin = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

const px = (font) => Number(font.match(/([\d.]+)px/)[1]);

// Every panel opened as a user opens it, then each design task shown in turn; `measure` is
// called on each state.
async function everyState(page, measure) {
  for (const id of await page.$$eval('details:not([open])', (all) => all.map((d) => d.id))) {
    if (await page.$eval(`#${id} > summary`, (s) => s.getBoundingClientRect().height > 0))
      await page.click(`#${id} > summary`);
  }
  await measure('every panel open');
  const kinds = await page.$$eval('#design-kind option', (all) => all.map((o) => o.value));
  for (const kind of kinds.slice(1)) {
    await page.select('#design-kind', kind);
    await measure(`the ${kind} task`);
  }
}

// The status line made to say a refusal: a crank too long to assemble typed.
async function refuse(page, check) {
  await page.click('#len-crank', {clickCount: 3});
  await page.keyboard.type('40');
  await page.keyboard.press('Enter');
  check(
      /cannot close/.test(await page.$eval('#status', (e) => e.textContent)),
      'the refusal is not said');
}

// The view's pivot labels, marks and handles, and the charts' text, in css px.
async function canvasSizes(page) {
  const record = await drawn(page);
  const canvas = await page.$eval('#view-canvas', (e) => e.getBoundingClientRect().toJSON());
  const labels = record.view.texts.filter((t) => ['A0', 'A1', 'B0', 'B1', 'P'].includes(t.text))
                     .map((t) => px(t.font));
  const marks = [];
  for (const name of ['a0', 'a1', 'b0', 'b1']) {
    const at = await page.evaluate((n) => window.torvekStudio.clientPoint(n), name);
    const arcs = record.view.arcs.filter(
        (a) => Math.hypot(a.x + canvas.left - at.x, a.y + canvas.top - at.y) < 0.5);
    if (arcs.length) marks.push(Math.min(...arcs.map((a) => a.r)));
  }
  const handles = await page.$$eval(
      '.view .handle', (all) => all.map((e) => Math.min(e.offsetWidth, e.offsetHeight)));
  const chartText = Object.entries(record)
                        .filter(([k, v]) => k !== 'view' && v)
                        .flatMap(([, v]) => v.texts.map((t) => px(t.font)));
  const all = Object.values(record).filter(Boolean).flatMap(
      (v) => v.texts.map((t) => ({text: t.text, size: px(t.font)})));
  return {labels, marks, handles, chartText, all};
}

async function access(context, {openStudio, closeStudio, check}) {
  // Contrast, with the status line saying a refusal, on a desktop and on a phone.
  for (const [width, height] of [[1280, 800], [360, 640]]) {
    const page = await openStudio(context, {width, height});
    await refuse(page, check);
    const seen = new Set();
    await everyState(page, async (state) => {
      const {texts} = await page.evaluate(measurePage);
      for (const t of texts) seen.add(t.name);
      const low = texts.map((t) => ({...t, ratio: contrast(t.colour, t.back)}))
                      .filter((t) => t.ratio < 4.5);
      check(
          low.length === 0,
          `${width}x${height}, ${state}: text under 4.5:1: ${
              low.map((t) => `${t.name} ${t.ratio.toFixed(2)}:1`).join(', ')}`);
    });
    check(
        seen.has('status') && seen.size > 40,
        `${width}x${height}: the contrast was measured on ${seen.size} texts only`);
    await closeStudio(context, page);
  }

  // A phone: the smallest text and control, the page's and the canvases'.
  {
    const page = await openStudio(context, {width: 360, height: 640});
    await recordCanvases(page);
    await page.evaluate(() => window.torvekStudio.load(window.torvekStudio.linkage()));
    let measured = 0;
    await everyState(page, async (state) => {
      const {texts, controls} = await page.evaluate(measurePage);
      measured += controls.length;
      const small = texts.filter((t) => t.size < 12 - 1e-9);
      check(
          small.length === 0,
          `360x640, ${state}: text under 12 px: ${
              small.map((t) => `${t.name} ${t.size}px`).join(', ')}`);
      const tiny = controls.filter((c) => c.height < 24 - 1e-9 || c.width < 24 - 1e-9);
      check(
          tiny.length === 0,
          `360x640, ${state}: ${tiny.length} controls under 24 px: ${
              tiny.map((c) => `${c.name} ${c.width.toFixed(1)}x${c.height.toFixed(1)}`)
                  .join(', ')}`);
    });
    check(measured > 100, `360x640: only ${measured} controls measured`);
    const {all} = await canvasSizes(page);
    const small = all.filter((t) => t.size < 12);
    check(
        all.length > 10 && small.length === 0,
        `360x640: canvas text under 12 px: ${JSON.stringify(small)} (of ${all.length})`);
    await closeStudio(context, page);
  }

  // 4K against a desktop: the canvases' text and marks keep their size against the page's text.
  const sized = {};
  for (const [width, height] of [[1280, 800], [3840, 2160]]) {
    const page = await openStudio(context, {width, height});
    await recordCanvases(page);
    await page.evaluate(() => window.torvekStudio.load(window.torvekStudio.linkage()));
    const {root} = await page.evaluate(measurePage);
    const s = await canvasSizes(page);
    check(
        s.labels.length === 5 && s.marks.length === 4 && s.handles.length === 5 &&
            s.chartText.length > 0,
        `${width}x${height}: found ${s.labels.length} labels, ${s.marks.length} pivot marks, ${
            s.handles.length} handles, ${s.chartText.length} chart texts`);
    const least = (values) => Math.min(...values) / root;
    sized[width] = {
      root,
      labels: least(s.labels),
      marks: least(s.marks),
      handles: least(s.handles),
      charts: least(s.chartText)
    };
    await closeStudio(context, page);
  }
  const [desk, big] = [sized[1280], sized[3840]];
  check(
      big.root > 1.3 * desk.root,
      `the page's text is ${big.root} px at 4K and ${desk.root} px at 1280 wide`);
  for (const what of ['labels', 'marks', 'handles', 'charts']) {
    const kept = big[what] / desk[what];
    check(
        kept > 0.9 && kept < 1.1,
        `at 4K the ${what} are ${
            kept.toFixed(2)} times as large against the page's text as at 1280 wide`);
  }
}

module.exports = {access};
