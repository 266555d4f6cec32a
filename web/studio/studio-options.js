// The studio's fields from the commands' tables of options (the core module's studio_options).
// A field names its option, data-option="analyse --step" or "synthesise --time"; from the
// option's row it takes its description (the help line), placeholder, default, bounds and, for
// a choice, its words. A value typed is checked by the row through the module, so that a field
// refuses what the command refuses, in the command's words.
//
// An empty field is the option not given: a field marked data-optional then has no value
// (null), any other takes the row's default, and one without a default is refused as the
// command refuses an empty value.

const kNumeric = new Set(["number", "count", "seconds", "step", "positive"]);

export class OptionFields {
  constructor(core) {
    this.core = core;
    this.tables = core.options();
  }

  row(command, name) {
    const row = (this.tables[command] || []).find((r) => r.name === name);
    if (!row) throw new Error(`torvek ${command} has no option ${name}`);
    return row;
  }

  // The command, the option's name and its row of a field.
  optionOf(field) {
    const [command, name] = field.dataset.option.split(" ");
    return { command, name, row: this.row(command, name) };
  }

  // Every field under root that names an option, set up from its row.
  configure(root) {
    for (const field of root.querySelectorAll("[data-option]")) this.configureField(field);
  }

  configureField(field) {
    const { row } = this.optionOf(field);
    const described = row.default != null ? `${row.help} (default ${row.default})` : row.help;
    field.title = described;
    const label = field.closest("label");
    if (label) label.title = described;
    if (field.tagName === "SELECT") {
      // The words are the row's; a word keeps the page's description of it where it has one.
      const shown = new Map([...field.options].map((o) => [o.value, o.textContent]));
      field.replaceChildren(...row.words.map((w) => new Option(shown.get(w) ?? w, w)));
      if (row.default != null) field.value = row.default;
      return;
    }
    if (field.type === "checkbox") {
      field.defaultChecked = false;  // a flag not given
      return;
    }
    if (row.placeholder && !field.placeholder) field.placeholder = row.placeholder;
    if (field.type === "number") {
      field.step = row.kind === "count" ? "1" : "any";
      if (row.least != null && row.kind === "count") field.min = String(row.least);
      if (row.most != null && row.kind === "count") field.max = String(row.most);
    }
    if (row.default != null && !("optional" in field.dataset)) field.defaultValue = row.default;
  }

  // The refusal of a text by the option's row ("" when the command takes it).
  check(command, name, text) {
    return this.core.checkOption(command, name, text);
  }

  // A field's value as its option takes it: {value} (a number, a word or text, true or false
  // for a flag, null for an optional field left empty), or {refusal} in the command's words.
  // An empty field that takes the row's default shows it.
  read(field) {
    const { command, name, row } = this.optionOf(field);
    if (field.type === "checkbox") return { value: field.checked };
    let text = field.value;
    if (text === "" && !(field.validity && field.validity.badInput)) {
      if ("optional" in field.dataset) return { value: null };
      if (row.default != null) {
        text = row.default;
        field.value = text;
      }
    }
    const refusal = this.check(command, name, text);
    if (refusal) return { refusal };
    return { value: kNumeric.has(row.kind) ? Number(text) : text };
  }

  // The values of fields read in turn: {values: [...]} or the first {refusal, field}.
  readAll(fields) {
    const values = [];
    for (const field of fields) {
      const r = this.read(field);
      if ("refusal" in r) return { refusal: r.refusal, field };
      values.push(r.value);
    }
    return { values };
  }
}
