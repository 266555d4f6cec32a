// The page around the program: the canvas it draws on, the keys it waits for (a key wait is
// a Promise the next keydown resolves, so a waiting page does no work), the beep, and the end
// of a session with the offer to start again.
"use strict";

(() => {
  const canvas = document.getElementById("screen");
  const statusLine = document.getElementById("status");
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(canvas.width, canvas.height);

  // Whole device pixels per canvas pixel, as large as the window allows.
  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(
      ((window.innerWidth - 16) * ratio) / canvas.width,
      ((window.innerHeight - 96) * ratio) / canvas.height,
    );
    const scale = Math.max(1, Math.floor(room));
    canvas.style.width = `${(canvas.width * scale) / ratio}px`;
    canvas.style.height = `${(canvas.height * scale) / ratio}px`;
  }
  window.addEventListener("resize", fitCanvas);
  fitCanvas();

  // Keys as the program takes them: a PC key as code | scan << 8, a typed character as
  // kTypedCharacter | its code point (the program finds it in code page 437).
  const kTypedCharacter = 1 << 30;
  const kPrintScreen = 1 << 29;
  const kShiftTab = 15 << 8;
  const extendedKeys = {
    ArrowUp: [72, 141], ArrowDown: [80, 145], ArrowLeft: [75, 115], ArrowRight: [77, 116],
    Home: [71, 119], End: [79, 117], PageUp: [73, 132], PageDown: [81, 118],
    Insert: [82, 146], Delete: [83, 147], F11: [133, 137], F12: [134, 138],
  };
  for (let i = 1; i <= 10; ++i) extendedKeys[`F${i}`] = [58 + i, 93 + i];

  function keyNumber(event) {
    const ctrl = event.ctrlKey, alt = event.altKey;
    switch (event.key) {
      case "PrintScreen": return kPrintScreen;
      case "Enter": return alt ? null : 13;
      case "Backspace": return 8;
      case "Tab": return event.shiftKey ? kShiftTab : 9;
      case "Escape": return 27;
      default: break;
    }
    // Ctrl+Alt is how some systems report AltGr, whose letters are text, not control keys.
    const letter = /^Key([A-Z])$/.exec(event.code);
    if (ctrl && !alt && letter) return letter[1].charCodeAt(0) - 64;
    const extended = extendedKeys[event.key];
    if (extended) return (ctrl ? extended[1] : extended[0]) << 8;
    const characters = [...event.key];
    if (characters.length === 1 && !event.metaKey && !(ctrl && !alt)) {
      return kTypedCharacter | characters[0].codePointAt(0);
    }
    return null;
  }

  // The beep: 100 ms of an 800 Hz square wave, once the user has pressed a key (browsers
  // allow sound only after a gesture); beeps beyond two in the queue are dropped.
  let audio = null;
  let beepsEnd = 0;
  function beep() {
    if (audio === null) return;
    const now = audio.currentTime;
    if (beepsEnd > now + 0.2) return;
    const start = Math.max(now, beepsEnd);
    const tone = audio.createOscillator();
    const gain = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 800;
    gain.gain.value = 0.08;
    tone.connect(gain).connect(audio.destination);
    tone.start(start);
    tone.stop(start + 0.1);
    beepsEnd = start + 0.1;
  }

  // The outputs of a session, as downloads: the program writes them into its own in-memory
  // files (--csv, --pictures), and PrintScreen hands over the screen's PNG (and the tables).
  const kCsvFile = "/torvek.csv";
  const kPicturesFolder = "/pictures";

  function download(name, bytes, type) {
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function timeStamp(date) {
    const two = (n) => String(n).padStart(2, "0");
    return `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}-` +
      `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
  }

  const endings = {
    0: "The session has ended.",
    1: "The session ended with a fatal error.",
    2: "The session was broken off with Ctrl+C.",
  };

  // One run of the program: a fresh instance, its key queue and its counters (the waits and
  // the pictures shown, which the browser test reads).
  function startSession() {
    statusLine.textContent = "";
    const session = {
      keys: [],
      waiter: null,
      waiting: false,
      waits: 0,
      presents: 0,
      ended: false,
      exitStatus: null,
      started: performance.now(),
      firstScreenMs: null,
      lastYield: performance.now(),

      // presented: a frame shown before a wait (the short pause of a stop shows one too).
      show(rgba, width, height, presented) {
        if (presented) ++this.presents;
        if (rgba !== null) {
          image.data.set(rgba);
          context.putImageData(image, 0, 0);
        }
        // From the start of the page's navigation, as the browser counts it.
        if (this.firstScreenMs === null) this.firstScreenMs = performance.now();
      },
      nextKey() {
        ++this.waits;
        this.lastYield = performance.now();
        if (this.keys.length > 0) {
          // A key typed ahead is handed over in a task of its own, so that between the keys of
          // a long queue (a paste, a script typed in) the browser paints and takes its events.
          return this.yieldToPage().then(() => {
            if (this.keys.length > 0) return this.keys.shift();
            this.waiting = true;
            return new Promise((resolve) => { this.waiter = resolve; });
          });
        }
        this.waiting = true;
        return new Promise((resolve) => { this.waiter = resolve; });
      },
      pollKey() {
        return this.keys.length > 0 ? this.keys.shift() : -1;
      },
      shouldYield() {
        return performance.now() - this.lastYield > 50;
      },
      yieldToPage() {
        // A message task, not a timer: the page paints and takes its events, unthrottled.
        return new Promise((resolve) => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => { this.lastYield = performance.now(); resolve(); };
          channel.port2.postMessage(0);
        });
      },
      discardKeys() { this.keys.length = 0; },
      beep,
      saved: [],
      savedTables: [],
      // PrintScreen: the screen, and beside it (the same name, .csv) the session's position
      // tables so far, once there is a table (more than the header line).
      saveScreen(png) {
        const name = `torvek-${timeStamp(new Date())}`;
        this.saved.push(png);
        download(`${name}.png`, png, "image/png");
        const tables = this.csv();
        if (tables !== null && tables.indexOf(10) >= 0 && tables.indexOf(10) < tables.length - 1) {
          this.savedTables.push(tables);
          download(`${name}.csv`, tables, "text/csv");
        }
      },
      program: null,
      // The named output file's bytes, or null while it is not there.
      outputFile(name) {
        try {
          return this.program.FS.readFile(name);
        } catch (error) {
          return null;
        }
      },
      csv() {
        return this.outputFile(kCsvFile);
      },
      // The last finished display's picture (png or svg) and its name, or null.
      lastPicture(extension) {
        let names = [];
        try {
          names = this.program.FS.readdir(kPicturesFolder)
            .filter((name) => name.endsWith(`.${extension}`)).sort();
        } catch (error) {
          return null;
        }
        if (names.length === 0) return null;
        const name = names[names.length - 1];
        return { name, bytes: this.outputFile(`${kPicturesFolder}/${name}`) };
      },
      type(number) {
        if (this.ended) return;
        if (this.waiter !== null) {
          const resolve = this.waiter;
          this.waiter = null;
          this.waiting = false;
          resolve(number);
        } else {
          this.keys.push(number);  // typed while the program is busy: kept for it
        }
      },
    };
    window.torvekSession = session;
    createTorvek({
      torvekPage: session,
      arguments: ["--csv", kCsvFile, "--pictures", kPicturesFolder],
      print: () => {},
      printErr: (text) => console.error(text),
      onExit: (status) => endSession(session, status),
      onAbort: (what) => endSession(session, null, what),
    }).then((program) => { session.program = program; });
    canvas.focus();
  }

  function endSession(session, status, what) {
    if (session.ended) return;
    session.ended = true;
    session.exitStatus = status;
    const text = status === null ? `The program stopped: ${what}.`
      : endings[status] || `The session has ended (status ${status}).`;
    statusLine.textContent = `${text} `;
    const again = document.createElement("button");
    again.textContent = "Start again";
    again.addEventListener("click", startSession);
    statusLine.appendChild(again);
    again.focus();
  }

  // The program's exit unwinds out of a resumed key wait as an ExitStatus: that is its end,
  // reported through onExit, not an error.
  window.addEventListener("unhandledrejection", (event) => {
    if (event.reason && event.reason.name === "ExitStatus") event.preventDefault();
  });

  canvas.addEventListener("keydown", (event) => {
    const number = keyNumber(event);
    if (number === null) return;
    event.preventDefault();
    if (audio === null && window.AudioContext) audio = new AudioContext();
    if (window.torvekSession) window.torvekSession.type(number);
  });
  function offer(what, found, type) {
    if (found === null || found.bytes === null) {
      statusLine.textContent = `There is no ${what} yet.`;
    } else {
      download(found.name, found.bytes, type);
    }
    canvas.focus();
  }
  document.getElementById("save-screen").addEventListener("click", () => {
    if (window.torvekSession) window.torvekSession.type(kPrintScreen);
    canvas.focus();
  });
  document.getElementById("csv").addEventListener("click", () => {
    const bytes = window.torvekSession ? window.torvekSession.csv() : null;
    offer("position table", bytes && bytes.length > 0 ? { name: "torvek.csv", bytes } : null,
      "text/csv");
  });
  document.getElementById("display-png").addEventListener("click", () => {
    offer("finished display", window.torvekSession.lastPicture("png"), "image/png");
  });
  document.getElementById("display-svg").addEventListener("click", () => {
    offer("finished display", window.torvekSession.lastPicture("svg"), "image/svg+xml");
  });
  canvas.addEventListener("mousedown", (event) => { event.preventDefault(); canvas.focus(); });

  startSession();
})();
