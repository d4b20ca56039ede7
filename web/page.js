// The page around the game: loads the pictures, starts games, fits the
// picture to the page, and shows what the game tells it (the title, play,
// the result). The game itself, its keyboard and its drawing are in the
// WebAssembly module (web/runner.cpp and the browser backend).
"use strict";

const params = new URLSearchParams(location.search);
const testMode = params.has("test");
const $ = (id) => document.getElementById(id);

function setPhase(phase) {
  document.body.dataset.phase = phase;
}

// What leaving the page would lose: a game under way, or the demo of the game
// just played before it is downloaded. The browser then asks first.
const unsaved = {playing: false, demo: false};
window.addEventListener("beforeunload", (event) => {
  if (testMode || !(unsaved.playing || unsaved.demo)) return;
  event.preventDefault();
  event.returnValue = "";
});

function showMessage(text) {
  $("message").textContent = text;
  $("message").hidden = !text;
}

// The largest whole multiple of 320 x 200 device pixels that fits the stage,
// centred, with its corner on a whole device pixel: so that every pixel of the
// picture is the same whole number of device pixels, at any device pixel ratio
// (1.25 and 1.5 too, where a centred box would land between device pixels).
function fitPicture() {
  const ratio = window.devicePixelRatio || 1;
  const box = $("stage").getBoundingClientRect();
  const scale = Math.max(1, Math.floor(Math.min(box.width * ratio / 320, box.height * ratio / 200)));
  const width = 320 * scale, height = 200 * scale; // device pixels
  const left = Math.round(box.left * ratio + (box.width * ratio - width) / 2);
  const top = Math.round(box.top * ratio + (box.height * ratio - height) / 2);
  const canvas = $("screen");
  canvas.style.left = (left / ratio - box.left) + "px";
  canvas.style.top = (top / ratio - box.top) + "px";
  canvas.style.width = (width / ratio) + "px";
  canvas.style.height = (height / ratio) + "px";
  document.body.dataset.scale = String(scale);
}

// Fits the picture again when the device pixel ratio changes (another
// screen, the browser's zoom), as well as when the stage changes size.
function watchRatio() {
  const query = matchMedia("(resolution: " + (window.devicePixelRatio || 1) + "dppx)");
  query.addEventListener("change", () => {
    fitPicture();
    watchRatio();
  }, {once: true});
}

function timeLimit() {
  const limit = parseInt(params.get("limit") || "60", 10);
  return Number.isFinite(limit) ? limit : 60;
}

// True while a demo (or a script) is being watched rather than a game played.
let watching = false;

// A demo being watched: the replay's bar and mark, kept up to date while it plays.
function startedWatching() {
  watching = true;
  $("replay").hidden = $("replay-mark").hidden = false;
  Module._cellduel_replay_speed(parseInt($("replay-speed").value, 10));
  requestAnimationFrame(showReplay);
}

function stoppedWatching() {
  watching = false;
  $("replay").hidden = $("replay-mark").hidden = true;
}

function showReplay() {
  if (!watching) return;
  const [frame, frames, state] = Module.UTF8ToString(Module._cellduel_replay_position()).split(" ");
  if (frame !== undefined) {
    $("replay-frame").textContent = "frame " + frame + " of " + frames;
    $("replay-seek").max = frames;
    if (document.activeElement !== $("replay-seek")) $("replay-seek").value = frame;
    $("replay-pause").textContent = state === "paused" ? "Play" : "Pause";
    document.body.dataset.replay = state;
  }
  requestAnimationFrame(showReplay);
}

// A new game: at its title, or with `play` straight into play (the next
// game, from the result screen: one press).
function newGame(play) {
  stoppedWatching();
  showMessage(""); // what was said of the last game
  $("result").hidden = true;
  Module._cellduel_new_game(timeLimit(), parseInt($("opponent").value, 10) || 0, play ? 1 : 0);
  document.activeElement && document.activeElement.blur();
}

// A string in the module's memory for the length of a call. (The module's
// functions are called directly, never through ccall, which waits for a
// game loop that is suspended.)
function withString(text, call) {
  const size = Module.lengthBytesUTF8(text) + 1;
  const pointer = Module._malloc(size);
  Module.stringToUTF8(text, pointer, size);
  try {
    return call(pointer);
  } finally {
    Module._free(pointer);
  }
}

// Copies bytes into the module's memory for the length of a call.
function withBytes(bytes, call) {
  const pointer = Module._malloc(Math.max(1, bytes.length));
  Module.HEAPU8.set(bytes, pointer);
  try {
    return call(pointer, bytes.length);
  } finally {
    Module._free(pointer);
  }
}

// The pictures the game opens, by the names the module gives.
async function loadPictures() {
  const pictures = Module.UTF8ToString(Module._cellduel_picture_files()).split("\n");
  for (const name of pictures) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      continue; // the game says "Pcx not found!" as it would
    }
    if (!response.ok) continue;
    const bytes = new Uint8Array(await response.arrayBuffer());
    withString(name, (namePointer) => withBytes(bytes, (pointer, size) =>
      Module._cellduel_add_file(namePointer, pointer, size)));
  }
}

var Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  // The module could not start (it failed to download, compile or run).
  onAbort(reason) {
    cannotPlay("The game stopped: " + reason + ". Reload the page to try again.");
  },
  // What the game tells the page.
  onGameEvent(what, text) {
    if (what !== "error") unsaved.playing = what === "play" && !watching;
    if (what === "title" && !watching) unsaved.demo = false;
    if (what === "play" && !watching) showMessage(""); // what was said before this game
    if (what === "result") {
      unsaved.demo = !watching && !!Module._cellduel_has_demo();
      $("result-text").textContent = text;
      $("result").hidden = false;
      $("download").hidden = !Module._cellduel_has_demo();
      $("watch-again").hidden = !Module._cellduel_can_watch_again();
      $("again").focus();
    } else if (what === "error") {
      showMessage(text);
      console.warn(text);
    }
    if (what === "closed") $("result").hidden = true;
    if (what !== "error") setPhase(what);
  },
  async onRuntimeInitialized() {
    await loadPictures();
    showMessage("");
    setUpTouch();
    sayWhatIsNeeded();
    loadSettings();
    if (testMode) {
      setPhase("ready");
      return;
    }
    newGame();
    if (performance.mark) performance.mark("cellduel-started");
  },
};

// Touch: one player (player 1) against the computer, with a pad of four
// moves and the two tool buttons over the stage; a tap on the picture leaves
// the title. Shown on a device with a touch screen.
const touchScreen = navigator.maxTouchPoints > 0 || matchMedia("(any-pointer: coarse)").matches;

function setUpTouch() {
  if (!touchScreen) return;
  $("touch").hidden = false;
  // Alone with a phone: the computer takes player 2 unless the player says otherwise.
  if ($("opponent").value === "0") $("opponent").value = "2";
  for (const button of document.querySelectorAll("#touch button")) {
    const action = parseInt(button.dataset.action, 10);
    const release = () => {
      if (!button.classList.contains("held")) return;
      button.classList.remove("held");
      Module._cellduel_press(0, action, 0);
    };
    button.addEventListener("pointerdown", (event) => {
      event.preventDefault();
      button.setPointerCapture(event.pointerId);
      button.classList.add("held");
      Module._cellduel_press(0, action, 1);
    });
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) button.addEventListener(type, release);
  }
  // A tap on the picture at the title is the space bar.
  $("screen").addEventListener("pointerdown", () => {
    if (document.body.dataset.phase === "title") Module._cellduel_press(0, 6, 1);
  });
  $("screen").addEventListener("pointerup", () => Module._cellduel_press(0, 6, 0));
}

// Gamepads (the browser's standard mapping): the first pad plays player 1,
// the second player 2 (the first plays player 1 when the computer has player
// 2). The d-pad and the left stick move, A uses, B steps, Start leaves the title.
const padHeld = [];
function readPads() {
  const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter((p) => p) : [];
  pads.slice(0, 2).forEach((pad, index) => {
    const pressed = (i) => !!(pad.buttons[i] && pad.buttons[i].pressed);
    const axis = (i) => pad.axes[i] || 0;
    const now = [pressed(14) || axis(0) < -0.5, pressed(15) || axis(0) > 0.5,
                 pressed(12) || axis(1) < -0.5, pressed(13) || axis(1) > 0.5,
                 pressed(1), pressed(0), pressed(9)];
    const held = padHeld[index] || (padHeld[index] = now.map(() => false));
    now.forEach((down, action) => {
      if (down !== held[action]) Module._cellduel_press(index, action, down ? 1 : 0);
      held[action] = down;
    });
  });
  if (pads.length) requestAnimationFrame(readPads);
}
window.addEventListener("gamepadconnected", () => {
  showMessage("");
  requestAnimationFrame(readPads);
});

// A device with neither keyboard nor touch screen (as far as the browser tells)
// is told what the game needs.
function sayWhatIsNeeded() {
  if (!touchScreen && matchMedia("(any-pointer: none)").matches && matchMedia("(any-hover: none)").matches) {
    showMessage("cellduel is played with a keyboard, a touch screen or a gamepad: connect one to play.");
  }
}

// The player's settings: the settings file's text (the window's cellduel.ini),
// which the module keeps in the browser's storage; the panel sets the
// [display] and [input] values it shows in that text, comments and all.
const settingNames = {calm: "display", colour_blind: "display", cursor_rings: "display",
                      tallies: "display"};

function settingValue(name, on) {
  return on ? "yes" : "no";
}

function settingsText() {
  let text = Module.UTF8ToString(Module._cellduel_settings());
  for (const name of Object.keys(settingNames)) {
    const value = settingValue(name, $("setting-" + name).checked);
    const line = new RegExp("^(\\s*" + name + "\\s*=\\s*)[^\\s;#]*", "m");
    if (line.test(text)) {
      text = text.replace(line, "$1" + value);
    } else {
      text += "\n[" + settingNames[name] + "]\n" + name + " = " + value + "\n";
    }
  }
  return text;
}

function applySettings() {
  const text = settingsText();
  const warnings = withString(text, (pointer) => Module.UTF8ToString(Module._cellduel_set_settings(pointer)));
  if (warnings) console.warn(warnings);
}

function loadSettings() {
  const text = Module.UTF8ToString(Module._cellduel_settings());
  for (const line of text.split("\n")) {
    const match = /^\s*(\w+)\s*=\s*(\w+)/.exec(line);
    if (match && match[1] in settingNames) {
      $("setting-" + match[1]).checked = ["yes", "true", "on", "1"].includes(match[2]);
    }
  }
  for (const label of document.querySelectorAll("#settings label[data-setting]")) {
    if (!(label.dataset.setting in settingNames)) continue;
    label.hidden = false;
    label.querySelector("input").addEventListener("change", applySettings);
  }
  // The warning on flashing, once, with calm colours one click away.
  let warned = false;
  try {
    warned = localStorage.getItem("cellduel-flashing-told") === "yes";
  } catch (error) {
    warned = false;
  }
  if (!warned && !$("setting-calm").checked && !testMode) $("flashing").hidden = false;
  const told = (calm) => {
    if (calm) {
      $("setting-calm").checked = true;
      applySettings();
    }
    $("flashing").hidden = true;
    try {
      localStorage.setItem("cellduel-flashing-told", "yes");
    } catch (error) {
      // told again next time
    }
  };
  $("flashing-calm").addEventListener("click", () => told(true));
  $("flashing-keep").addEventListener("click", () => told(false));
}

// For tests and measures: a scripted game in the page with its trace lines
// handed back, a scripted game watched at 35 frames a second, the state as a
// trace line, the page's own timing.
window.cellduelTest = {
  run(script, limit) {
    const trace = withString(script, (text) => Module.UTF8ToString(Module._cellduel_test_run(text, limit)));
    return trace.split("\n").filter((line) => line.length > 0);
  },
  watch(script, limit) {
    if (withString(script, (text) => Module._cellduel_watch_script(text, limit))) {
      $("result").hidden = true;
      startedWatching();
    }
  },
  state() {
    return Module.UTF8ToString(Module._cellduel_state_line());
  },
  // The trace of the game in the page so far, and its demo.
  trace() {
    return Module.UTF8ToString(Module._cellduel_trace()).split("\n").filter((line) => line.length > 0);
  },
  demo() {
    return Module.UTF8ToString(Module._cellduel_demo());
  },
  // Where the demo being watched is: {frame, frames, state} (null when none is).
  replay() {
    const [frame, frames, state] = Module.UTF8ToString(Module._cellduel_replay_position()).split(" ");
    return frame === undefined ? null : {frame: +frame, frames: +frames, state: state};
  },
  // The colour the canvas shows for DAC entry `index` now (6-bit r << 16 | g << 8 | b).
  shownColour(index) {
    return Module._cellduel_shown_colour(index);
  },
  stats() {
    return Module.UTF8ToString(Module._cellduel_stats());
  },
};

// Whether to leave a game under way for what the player asked: asked first.
function mayDropGame() {
  return !unsaved.playing || confirm("Leave the game under way? It ends, and is not kept.");
}

// A control that has the focus (reached with Tab) takes Enter, Space and the
// arrows as controls do; the game does not see them then. Registered before the
// game's own listener, so it runs first. A control used with a mouse or a
// finger lets go of the focus, so that the keys go back to the game.
const controlKeys = ["Enter", "NumpadEnter", "Space", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"];
function controlHasKeys(event) {
  const control = document.activeElement;
  return !!control && control.matches("button, select, input, a") && controlKeys.includes(event.code);
}
let pointing = false; // the last thing the player did was with a pointer, not a key
window.addEventListener("pointerdown", () => { pointing = true; }, true);
window.addEventListener("keydown", () => { pointing = false; }, true);
for (const type of ["click", "change"]) {
  document.addEventListener(type, (event) => {
    if (pointing && event.target.matches && event.target.matches("button, select, input")) {
      event.target.blur();
    }
  });
}
for (const type of ["keydown", "keyup"]) {
  window.addEventListener(type, (event) => {
    if (controlHasKeys(event)) event.stopImmediatePropagation();
  }, true);
}

// Space at the result starts the next game, straight into play: one press.
window.addEventListener("keydown", (event) => {
  if (event.code === "Space" && !event.repeat && document.body.dataset.phase === "result" &&
      !testMode && !controlHasKeys(event)) {
    newGame(true);
  }
}, true);
window.addEventListener("resize", fitPicture);
document.addEventListener("fullscreenchange", () => {
  $("fullscreen").textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
  fitPicture();
});
// The smallest module that uses a SIMD instruction: a function returning
// i8x16.splat(0). A browser validates it only if it has WebAssembly SIMD.
const simdProbe = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // "\0asm", version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,       // one type: () -> v128
  0x03, 0x02, 0x01, 0x00,                         // one function of it
  0x0a, 0x08, 0x01, 0x06, 0x00, 0x41, 0x00, 0xfd, 0x0f, 0x0b, // i32.const 0, i8x16.splat, end
]);

// A browser that cannot play: what it lacks, in place of "Loading…".
function cannotPlay(text) {
  setPhase("unsupported");
  showMessage(text);
}

// Loads the module with SIMD where the browser has it, the one without
// otherwise: the same game, frame for frame (?portable asks for the one without).
function loadModule() {
  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    cannotPlay("cellduel cannot run in this browser: it needs WebAssembly, which this browser " +
               "lacks or has switched off. Any browser of recent years has it.");
    return;
  }
  let simd = false;
  try {
    simd = WebAssembly.validate(simdProbe) && !params.has("portable");
  } catch (error) {
    simd = false;
  }
  document.body.dataset.build = simd ? "simd" : "portable";
  const script = document.createElement("script");
  script.src = simd ? "cellduel.js" : "cellduel-portable.js";
  script.onerror = () => cannotPlay("The game could not be loaded (" + script.src +
                                    "). Reload the page to try again.");
  document.body.appendChild(script);
}

// The module is asked for at once (this script comes last in the page).
loadModule();

window.addEventListener("DOMContentLoaded", () => {
  fitPicture();
  watchRatio();
  if (window.ResizeObserver) new ResizeObserver(fitPicture).observe($("stage"));
  $("fullscreen").addEventListener("click", async () => {
    if (document.fullscreenElement) {
      await document.exitFullscreen();
      return;
    }
    // The whole page, so that the buttons stay at hand below the picture.
    await document.documentElement.requestFullscreen();
    // In fullscreen the browser can hand over keys it keeps for itself (Ctrl+W...).
    if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock().catch(() => {});
  });
  $("new-game").addEventListener("click", () => {
    if (mayDropGame()) newGame(false);
  });
  // A new opponent takes its seat in a new game.
  let opponent = $("opponent").value;
  $("opponent").addEventListener("change", () => {
    if (!mayDropGame()) {
      $("opponent").value = opponent;
      return;
    }
    opponent = $("opponent").value;
    newGame(false);
  });
  $("again").addEventListener("click", () => newGame(true));
  $("watch-again").addEventListener("click", () => {
    $("result").hidden = true;
    startedWatching();
    Module._cellduel_watch_last();
    document.activeElement && document.activeElement.blur();
  });
  $("replay-pause").addEventListener("click", () =>
    Module._cellduel_replay_pause(document.body.dataset.replay === "paused" ? 0 : 1));
  $("replay-step").addEventListener("click", () => {
    Module._cellduel_replay_pause(1);
    $("result").hidden = true;
    Module._cellduel_replay_step();
  });
  $("replay-speed").addEventListener("change", () =>
    Module._cellduel_replay_speed(parseInt($("replay-speed").value, 10)));
  $("replay-seek").addEventListener("input", () => {
    $("result").hidden = true;
    Module._cellduel_replay_seek(parseInt($("replay-seek").value, 10));
  });
  $("download").addEventListener("click", () => {
    Module._cellduel_download_demo();
    unsaved.demo = false;
  });
  $("demo-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    if (!mayDropGame()) {
      event.target.value = "";
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (withBytes(bytes, (pointer, size) => Module._cellduel_watch_demo(pointer, size))) {
      $("result").hidden = true;
      startedWatching();
    }
    event.target.value = "";
    event.target.blur();
  });
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch((error) => console.warn("offline copy: " + error));
  }
});
