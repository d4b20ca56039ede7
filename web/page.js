// The page around the game: loads the pictures, starts games, fits the
// picture to the page, and shows what the game tells it (the title, play,
// the result). The game itself, its keyboard and its drawing are in the
// WebAssembly module (web/runner.cpp and the browser backend).
"use strict";

const params = new URLSearchParams(location.search);
const testMode = params.has("test");
const pictures = ["vasktitl.pcx", "vask2.pcx"];
const $ = (id) => document.getElementById(id);

function setPhase(phase) {
  document.body.dataset.phase = phase;
}

function showMessage(text) {
  $("message").textContent = text;
  $("message").hidden = !text;
}

// The largest whole multiple of 320 x 200 device pixels that fits the stage.
function fitPicture() {
  const ratio = window.devicePixelRatio || 1;
  const stage = $("stage");
  const scale = Math.max(1, Math.floor(Math.min(stage.clientWidth * ratio / 320,
                                                stage.clientHeight * ratio / 200)));
  const canvas = $("screen");
  canvas.style.width = (320 * scale / ratio) + "px";
  canvas.style.height = (200 * scale / ratio) + "px";
  document.body.dataset.scale = String(scale);
}

function timeLimit() {
  const limit = parseInt(params.get("limit") || "60", 10);
  return Number.isFinite(limit) ? limit : 60;
}

function newGame() {
  $("result").hidden = true;
  Module._cellduel_new_game(timeLimit(), parseInt($("opponent").value, 10) || 0);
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

async function loadPictures() {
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
  // What the game tells the page.
  onGameEvent(what, text) {
    if (what === "result") {
      $("result-text").textContent = text;
      $("result").hidden = false;
      $("download").hidden = !Module._cellduel_has_demo();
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
    if (testMode) {
      setPhase("ready");
      return;
    }
    newGame();
    if (performance.mark) performance.mark("cellduel-started");
  },
};

// For tests and measures: a scripted game in the page with its trace lines
// handed back, a scripted game watched at 35 frames a second, the state as a
// trace line, the page's own timing.
window.cellduelTest = {
  run(script, limit) {
    const trace = withString(script, (text) => Module.UTF8ToString(Module._cellduel_test_run(text, limit)));
    return trace.split("\n").filter((line) => line.length > 0);
  },
  watch(script, limit) {
    $("result").hidden = true;
    withString(script, (text) => Module._cellduel_watch_script(text, limit));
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
  stats() {
    return Module.UTF8ToString(Module._cellduel_stats());
  },
};

// Space at the result starts the next game, as it leaves the title.
window.addEventListener("keyup", (event) => {
  if (event.code === "Space" && document.body.dataset.phase === "result" && !testMode) newGame();
});
window.addEventListener("resize", fitPicture);
document.addEventListener("fullscreenchange", () => {
  $("fullscreen").textContent = document.fullscreenElement ? "Leave fullscreen" : "Fullscreen";
  fitPicture();
});
window.addEventListener("DOMContentLoaded", () => {
  fitPicture();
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
  $("new-game").addEventListener("click", newGame);
  // A new opponent takes its seat in a new game.
  $("opponent").addEventListener("change", newGame);
  $("again").addEventListener("click", newGame);
  $("download").addEventListener("click", () => Module._cellduel_download_demo());
  $("demo-file").addEventListener("change", async (event) => {
    const file = event.target.files[0];
    if (!file) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    $("result").hidden = true;
    withBytes(bytes, (pointer, size) => Module._cellduel_watch_demo(pointer, size));
    event.target.value = "";
    event.target.blur();
  });
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch((error) => console.warn("offline copy: " + error));
  }
});
