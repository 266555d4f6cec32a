// The studio's panels beside the view: the fields of the points, lengths and motion, the shown
// position's readout, the facts as the command's table words them, the undo buttons and the
// command line. Each is written only when its text changes, so that showing a document again
// costs the page no layout where nothing changed.
import {F} from './studio-core.js';
import {analyseArguments, lengthsOf} from './studio-model.js';
import {fmt} from './studio-view.js';

const $ = (id) => document.getElementById(id);

// A text put in an element when it is not the one there.
function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// A field shows a value unless it is under the user's hands.
function setField(input, value) {
  if (document.activeElement === input) return;
  const text = typeof value === 'number' ? fmt(value) : String(value);
  if (input.value !== text) input.value = text;
  if (input.classList.contains('refused')) input.classList.remove('refused');
}

export class Panels {
  // tableFacts(): the text of the command's table without its rows, for the shown result.
  constructor(tableFacts) {
    this.tableFacts = tableFacts;
    this.factsOf = null;  // the result whose facts are shown
  }

  // Everything shown for the studio's state at a position (the shown one, or one previewed).
  show(studio, index) {
    const r = studio.result, doc = studio.doc;
    this.fields(doc);
    this.motion(studio, index);
    // The facts are those of the solve, the same at every position of it.
    if (this.factsOf !== r) {
      this.factsOf = r;
      setText($('facts'), r ? factsOfTable(this.tableFacts()) : '');
    }
    if ($('undo').disabled !== !studio.past.length) $('undo').disabled = !studio.past.length;
    if ($('redo').disabled !== !studio.future.length) $('redo').disabled = !studio.future.length;
    setText(
        $('command-line'), 'torvek analyse ' + analyseArguments(doc).join(' ') + ' --format csv');
  }

  fields(doc) {
    for (const input of document.querySelectorAll('input[data-point]')) {
      setField(input, doc.points[input.dataset.point][input.dataset.axis]);
    }
    const l = lengthsOf(doc.points);
    for (const input of document.querySelectorAll('[data-length]'))
      setField(input, l[input.dataset.length]);
    setField($('doc-name'), doc.name);
    setField($('doc-unit'), doc.unit);
    setField($('doc-notes'), doc.notes);
    setField($('driver'), doc.motion.driver);
    setField($('step'), doc.motion.step);
    setField($('range'), doc.motion.range ?? '');
    setField($('speed-w'), doc.motion.speed);
    setField($('acceleration-e'), doc.motion.acceleration);
    if ($('through-limits').checked !== doc.motion.throughLimits)
      $('through-limits').checked = doc.motion.throughLimits;
    for (const e of document.querySelectorAll('.unit-name'))
      setText(e, doc.unit || 'the unit of the coordinates');
  }

  motion(studio, index) {
    const r = studio.result;
    const slider = $('travel');
    if (!r) return;
    const max = String(r.count - 1);
    if (slider.max !== max) slider.max = max;
    if ((document.activeElement !== slider || studio.playing) &&
        slider.value !== String(studio.index))
      slider.value = String(studio.index);
    const f = r.fields, k = index * r.fieldCount;
    const v = (field) => fmt(f[k + field]);
    const pt = (x, y) => `(${v(x)}, ${v(y)})`;
    const text = `travel ${v(F.travel)}°  driver ${v(F.driver)}°  branch ${
                     f[k + F.branch] > 0 ? '+1' : '-1'}\n` +
        `crank ${v(F.crank)}°  coupler ${v(F.coupler)}°  rocker ${v(F.rocker)}°  transmission ${
                     v(F.transmission)}°\n` +
        `A ${pt(F.ax, F.ay)}  B ${pt(F.bx, F.by)}  P ${pt(F.px, F.py)}\n` +
        `ω crank ${v(F.crankVelocity)}  coupler ${v(F.couplerVelocity)}  rocker ${
                     v(F.rockerVelocity)} rad/s  ` +
        `P speed ${v(F.pSpeed)} ${studio.doc.unit || ''}/s`;
    setText($('readout'), text);
    const valueText = `travel ${v(F.travel)} degrees`;
    if (slider.getAttribute('aria-valuetext') !== valueText)
      slider.setAttribute('aria-valuetext', valueText);
  }
}

// The facts as the command's table words them: its lines above the rows and below them.
function factsOfTable(text) {
  const head = text.slice(0, text.indexOf('\n\n'));
  const tail = text.slice(text.lastIndexOf('\n\n') + 2).trimEnd();
  return tail ? `${head}\n\n${tail}` : head;
}
