#!/usr/bin/env python3
"""The game's page in a real headless Chromium, driven by ChromeDriver.

    page_test.py SITE_DIR CELLDUEL DATA_DIR GAMES_DIR [play|computer|exact|browsers|offline]

SITE_DIR is the browser build's page, CELLDUEL the native executable (for
the traces the page must match), DATA_DIR its pictures, GAMES_DIR the
scripted games. Checks, each reported as "ok: ..." or "FAIL: ...":
  - the page loads without console errors and shows the title;
  - real key events from the driver start a game, move both players, use a
    tool, are suppressed for the browser where they are the game's, are let
    through where they are not, and are released when the page loses focus;
  - a short game ends with the result shown in the page, and a new game starts;
  - the demo of that game passes the native game's check (--play --headless),
    and plays in the page when loaded through its file chooser;
  - the computer plays player 2 when chosen, and that game's demo checks natively;
  - leaving the page asks first during a game and before its demo is downloaded;
  - a demo watched takes no key, shows that it is a replay, and pauses, steps,
    seeks and plays fast as recorded; the next game starts with one press; a
    button takes Enter from the keyboard, New game asks before it drops a game;
  - every scripted game played in the page's test mode gives the native trace,
    line for line, with the module with SIMD and, as a browser without SIMD
    loads it, the one without;
  - a browser without WebAssembly is told so; the picture is crisp at a device
    pixel ratio of 1.25; a touch player moves and uses a tool; calm colours,
    one click from the flashing warning, keep a player's cells steady (browsers);
  - the page plays again with its server gone (the offline copy).
Without a part named, all of them, in one browser. Every wait is for the
page's own state (its phase, its game's state line), within one deadline
for the whole run (PAGE_TIMEOUT seconds, default 240).
Exit status 0 when all pass, 1 when one fails, 77 when Chromium, its driver
or Selenium is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

try:
    from selenium import webdriver
    from selenium.common.exceptions import NoAlertPresentException, WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
import serve  # noqa: E402  (web/serve.py)

failures = 0


def check(condition, what):
    global failures
    if condition:
        print("ok: " + what, flush=True)
    else:
        print("FAIL: " + what, flush=True)
        failures += 1
    return condition


# Every wait of a part of this test is for the page's own state (its phase,
# its game's state line and trace), within one deadline for the whole part.
PAGE_TIMEOUT = float(os.environ.get("PAGE_TIMEOUT", "240"))
deadline = time.monotonic() + PAGE_TIMEOUT


def wait_for(driver, condition):
    """Asks the page `condition(driver)` until it is true; false once the
    part's deadline has passed (every later wait then fails at once)."""
    while True:
        value = condition(driver)
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.02)


def frame(driver):
    """The frame the page's game has just played."""
    return int(state(driver)["frame"])


def wait_frames(driver, frames):
    """Waits until the page's game has played `frames` more frames; true when it has."""
    start = frame(driver)
    return wait_for(driver, lambda d: frame(d) >= start + frames)


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def start_browser(profile, headless=True, prompts=None, flags=()):
    """Chromium under ChromeDriver: headless, or with a window on $DISPLAY;
    `prompts` "ignore" leaves the page's prompts to the test."""
    options = webdriver.ChromeOptions()
    options.binary_location = find_browser()
    if headless:
        options.add_argument("--headless=new")
    for flag in ("--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--window-size=1000,760", "--user-data-dir=" + profile) + tuple(flags):
        options.add_argument(flag)
    if prompts:
        options.set_capability("unhandledPromptBehavior", prompts)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium refuses to start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)


def console_errors(driver):
    return [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]


def phase(driver):
    return driver.execute_script("return document.body.dataset.phase")


def state(driver):
    """The game's state as a trace line, parsed into a dict of its fields."""
    line = driver.execute_script("return cellduelTest.state()")
    return dict(field.split("=", 1) for field in line.split())


def player(driver, number):
    x, y, tool = state(driver)["p%d" % number].split(",")[:3]
    return int(x), int(y), int(tool)


def stocks(driver, number):
    return [int(v) for v in state(driver)["p%d" % number].split(",")[3:7]]


def asks_before_leaving(driver):
    """Whether leaving the page now would bring the browser's leave-site prompt:
    the page's beforeunload handler cancels the event. (A driver accepts real
    prompts by itself, so the event is dispatched here.)"""
    return driver.execute_script("""
        const event = new Event('beforeunload', {cancelable: true});
        window.dispatchEvent(event);
        return event.defaultPrevented;""")


def alert(driver):
    """The page's question (confirm), when one is up."""
    try:
        return driver.switch_to.alert
    except NoAlertPresentException:
        return None


def hold_until(driver, key, condition):
    """Holds `key` down until the page shows `condition`; true when it did.
    (A key that goes down and up between two frames is missed by the game.)"""
    ActionChains(driver).key_down(key).perform()
    done = wait_for(driver, condition)
    ActionChains(driver).key_up(key).perform()
    return done


def press(driver, key):
    """A press that the page takes for itself (Space at the result, keys it leaves alone)."""
    ActionChains(driver).key_down(key).key_up(key).perform()


def native_trace(native, data, script_path, work):
    args = []
    with open(script_path) as f:
        first = f.readline()
    if first.startswith("# args:"):
        args = first[len("# args:"):].split()
    trace = os.path.join(work, os.path.basename(script_path) + ".trace")
    subprocess.run([native] + args + ["--headless", "--data-dir", data, "--script", script_path,
                                      "--trace", trace], check=False, capture_output=True)
    with open(trace) as f:
        return args, f.read().splitlines()


def native_verify(native, data, demo_path):
    """The native game's check of a demo: its verdict line and exit status."""
    run = subprocess.run([native, "--play", demo_path, "--headless", "--data-dir", data],
                         check=False, capture_output=True, text=True)
    return (run.stdout + run.stderr).strip(), run.returncode


def limit_of(args):
    return int(args[0]) if args and args[0].lstrip("-").isdigit() else 0


def test_play(driver, base):
    driver.get(base + "index.html?limit=8")
    check(wait_for(driver, lambda d: phase(d) == "title"), "the page shows the title")
    count_colours = lambda d: d.execute_script("""
        const c = document.getElementById('screen');
        const data = c.getContext('2d').getImageData(0, 0, 320, 200).data;
        const seen = new Set();
        for (let i = 0; i < data.length; i += 4) seen.add(data[i] << 16 | data[i+1] << 8 | data[i+2]);
        return seen.size;""")
    wait_for(driver, lambda d: count_colours(d) >= 8)
    colours = count_colours(driver)
    check(colours >= 8, "the title picture is on the canvas (%d colours)" % colours)
    scale = int(driver.execute_script("return document.body.dataset.scale"))
    width = driver.execute_script("return document.getElementById('screen').getBoundingClientRect().width")
    check(scale >= 2 and abs(width * driver.execute_script("return devicePixelRatio") - 320 * scale) < 0.5,
          "the picture is scaled by a whole number (%d)" % scale)

    driver.find_element("id", "fullscreen").click()
    check(wait_for(driver, lambda d: d.execute_script(
        "return document.fullscreenElement && document.fullscreenElement.tagName") == "HTML"),
          "the fullscreen button puts the picture in fullscreen")
    driver.find_element("id", "fullscreen").click()
    check(wait_for(driver, lambda d: d.execute_script("return !document.fullscreenElement")),
          "and takes it out again")

    # Which of the page's key events were left to the browser.
    driver.execute_script("""
        window.prevented = {};
        window.addEventListener('keydown', (e) => { window.prevented[e.code] = e.defaultPrevented; });""")
    check(not asks_before_leaving(driver), "leaving the title asks nothing")
    check(hold_until(driver, Keys.SPACE, lambda d: phase(d) == "play"),
          "Space, sent as a real key, starts the game")
    check(asks_before_leaving(driver), "leaving during a game asks first")
    x1, y1, _ = player(driver, 1)
    x2, y2, _ = player(driver, 2)
    # Each towards the middle, so that no edge of the arena stops it.
    right1, right2 = x1 < 160, x2 < 160
    moved1 = hold_until(driver, Keys.ARROW_RIGHT if right1 else Keys.ARROW_LEFT,
                        lambda d: abs(player(d, 1)[0] - x1) >= 10)
    moved2 = hold_until(driver, "d" if right2 else "a", lambda d: abs(player(d, 2)[0] - x2) >= 10)
    nx1, _, _ = player(driver, 1)
    nx2, _, _ = player(driver, 2)
    check(moved1 and (nx1 > x1 if right1 else nx1 < x1), "the %s arrow moves player 1 (x %d -> %d)"
          % ("right" if right1 else "left", x1, nx1))
    check(moved2 and (nx2 > x2 if right2 else nx2 < x2), "%s moves player 2 (x %d -> %d)"
          % ("D" if right2 else "A", x2, nx2))
    stock_before = stocks(driver, 1)
    check(hold_until(driver, Keys.ENTER, lambda d: stocks(d, 1)[0] < stock_before[0]),
          "Enter uses player 1's tool (Vask stock %d -> %d)" % (stock_before[0], stocks(driver, 1)[0]))
    tool_before = player(driver, 2)[2]
    check(hold_until(driver, "s", lambda d: player(d, 2)[2] != tool_before), "S steps player 2's tool")
    press(driver, "e")
    prevented = driver.execute_script("return window.prevented")
    check(prevented.get("ArrowRight" if right1 else "ArrowLeft") is True and prevented.get("Space") is True,
          "the browser's default is suppressed for the game's keys")
    check(prevented.get("KeyE") is False, "and left alone for other keys")

    # A key held while the page loses focus is released. Player 1 goes to the
    # top edge (row 30) first; then Down, held, moves it, the page loses the
    # focus, and the cursor must stand still from then on, far short of the
    # bottom edge (row 170, 70 frames away).
    hold_until(driver, Keys.ARROW_UP, lambda d: player(d, 1)[1] == 30)
    ActionChains(driver).key_down(Keys.ARROW_DOWN).perform()
    wait_for(driver, lambda d: player(d, 1)[1] > 30)
    driver.execute_script("window.dispatchEvent(new FocusEvent('blur'))")
    wait_frames(driver, 2)
    y_rest = player(driver, 1)[1]
    wait_frames(driver, 10)
    y_later = player(driver, 1)[1]
    ActionChains(driver).key_up(Keys.ARROW_DOWN).perform()
    check(30 < y_rest == y_later < 170,
          "keys held are released when the page loses focus (y 30 -> %d, then %d)" % (y_rest, y_later))

    check(wait_for(driver, lambda d: phase(d) == "result"), "the game ends after its time limit")
    text = driver.find_element("id", "result-text").text
    check("Winner : " in text and "cells!" in text, "the page shows the result: %r" % text)
    played = driver.execute_script("return cellduelTest.trace()")
    demo = driver.execute_script("return cellduelTest.demo()")
    check(driver.find_element("id", "download").is_displayed(), "the result offers the demo")
    check(asks_before_leaving(driver), "leaving before the demo is downloaded asks first")
    driver.find_element("id", "download").click()
    check(not asks_before_leaving(driver), "and once it is downloaded, nothing")
    return played, demo


def test_demo(driver, native, data, work, played, demo):
    """The demo of the game played with real keys, checked by the native game."""
    path = os.path.join(work, "played.demo")
    with open(path, "w") as f:
        f.write(demo)
    verdict, status = native_verify(native, data, path)
    check(played and status == 0 and ("%d frames identical" % len(played)) in verdict,
          "the demo of the game played in the page checks natively: %s" % verdict)
    # Watching it in the page: the file chooser takes it, and the page plays it
    # to its result, whatever keys are pressed meanwhile (Esc too).
    driver.find_element("id", "demo-file").send_keys(path)
    check(wait_for(driver, lambda d: phase(d) == "play"), "a demo loaded in the page plays")
    check(driver.find_element("id", "replay-mark").is_displayed()
          and driver.find_element("id", "replay").is_displayed(), "the page shows that it is a replay")
    for key in (Keys.ARROW_LEFT, Keys.ENTER, "s", "q", "w", Keys.ESCAPE, Keys.SPACE):
        at = frame(driver)
        hold_until(driver, key, lambda d: frame(d) >= at + 2 or phase(d) == "result")
    check(wait_for(driver, lambda d: phase(d) == "result"), "and ends with its result")
    watched = driver.execute_script("return cellduelTest.trace()")
    check(watched == played, "the demo watched in the page while keys are pressed is the game played"
          " (%d frames)" % len(watched))
    check(not asks_before_leaving(driver), "leaving a watched demo asks nothing")

    # Its controls: pause holds the frame, a step plays one, a seek goes to
    # the frame asked for, as the game played it; faster still ends the same.
    position = lambda d: d.execute_script("return cellduelTest.replay()")
    driver.find_element("id", "watch-again").click()
    check(wait_for(driver, lambda d: phase(d) == "play"), "the game just played can be watched again")
    driver.find_element("id", "replay-pause").click()
    paused = wait_for(driver, lambda d: position(d)["state"] == "paused")
    paused_at = position(driver)["frame"]
    driver.find_element("id", "replay-step").click()
    stepped = position(driver)["frame"]
    so_far = lambda d: d.execute_script("return cellduelTest.trace()")
    trace = so_far(driver)
    check(paused and stepped == paused_at + 1 and trace == played[:len(trace)]
          and driver.execute_script("return cellduelTest.state()") == trace[-1],
          "pause holds the replay and a step plays one frame (%d -> %d)" % (paused_at, stepped))
    target = len(played) // 2
    driver.execute_script("""
        const seek = document.getElementById('replay-seek');
        seek.value = arguments[0];
        seek.dispatchEvent(new Event('input'));""", target)
    trace = so_far(driver)
    check(position(driver)["frame"] == target and position(driver)["state"] == "paused"
          and trace == played[:len(trace)] and len(trace) >= target
          and driver.execute_script("return cellduelTest.state()") == trace[-1],
          "a seek goes to frame %d as it was played" % target)
    Select(driver.find_element("id", "replay-speed")).select_by_value("800")
    driver.find_element("id", "replay-pause").click()
    check(wait_for(driver, lambda d: phase(d) == "result")
          and so_far(driver) == played,
          "at 8 times the speed it plays on to the same end")


def test_buttons(driver, work):
    """During a game: a button reached from the keyboard takes Enter; New game
    asks before it drops the game (kept when the player says no); a message
    of the last game is gone when the next one starts."""
    frames = len(driver.execute_script("return cellduelTest.trace()"))
    driver.execute_script("document.getElementById('new-game').focus()")
    press(driver, Keys.ENTER)
    asked = wait_for(driver, alert)
    if asked:
        asked.dismiss()
    check(asked and phase(driver) == "play"
          and wait_for(driver, lambda d: len(d.execute_script("return cellduelTest.trace()")) > frames),
          "Enter on the New game button, reached from the keyboard, asks first; no keeps the game")
    driver.find_element("id", "new-game").click()
    asked = wait_for(driver, alert)
    if asked:
        asked.accept()
    check(asked and wait_for(driver, lambda d: phase(d) == "title"),
          "yes leaves the game for a new one at the title")
    path = os.path.join(work, "bad.demo")
    with open(path, "w") as f:
        f.write("not a demo\n")
    driver.find_element("id", "demo-file").send_keys(path)
    message = lambda d: d.find_element("id", "message")
    told = wait_for(driver, lambda d: message(d).is_displayed() and "demo" in message(d).text)
    started = hold_until(driver, Keys.SPACE, lambda d: phase(d) == "play")
    check(told and started and not message(driver).is_displayed(),
          "a message (a file that is not a demo) is gone when the next game starts")
    driver.find_element("id", "new-game").click()
    asked = wait_for(driver, alert)
    if asked:
        asked.accept()
    wait_for(driver, lambda d: phase(d) == "title")


def test_computer(driver, base, native, data, work):
    """Player 2 played by the computer in the page; its game replays natively."""
    driver.get(base + "index.html?limit=5")
    wait_for(driver, lambda d: phase(d) == "title")
    Select(driver.find_element("id", "opponent")).select_by_value("3")
    wait_for(driver, lambda d: phase(d) == "title")
    check(hold_until(driver, Keys.SPACE, lambda d: phase(d) == "play"), "a game against the computer starts")
    start = player(driver, 2), stocks(driver, 2)
    check(wait_for(driver, lambda d: (player(d, 2), stocks(d, 2)) != start),
          "the computer plays player 2 with no key pressed for it")
    wait_frames(driver, 50)
    check(hold_until(driver, Keys.ESCAPE, lambda d: phase(d) == "result"), "Esc ends the game")
    played = driver.execute_script("return cellduelTest.trace()")
    path = os.path.join(work, "computer.demo")
    with open(path, "w") as f:
        f.write(driver.execute_script("return cellduelTest.demo()"))
    verdict, status = native_verify(native, data, path)
    check(played and status == 0 and ("%d frames identical" % len(played)) in verdict,
          "its demo, the computer's keys included, checks natively: %s" % verdict)
    Select(driver.find_element("id", "opponent")).select_by_value("0")


def on_every_page(driver, source):
    """Runs `source` before any script of each page loaded from now on; returns
    what undoes it."""
    added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": source})
    return lambda: driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                          {"identifier": added["identifier"]})


def test_exact(driver, base, native, data, games, work, simd=True):
    """Every scripted game in the page's test mode, against the native trace;
    with `simd` False as a browser without WebAssembly SIMD plays it."""
    undo = None if simd else on_every_page(driver, "WebAssembly.validate = () => false;")
    driver.get(base + "index.html?test")
    ready = wait_for(driver, lambda d: phase(d) == "ready")
    if undo:
        undo()
    build = driver.execute_script("return document.body.dataset.build")
    if not check(ready and build == ("simd" if simd else "portable"),
                 "the test mode is ready, with the module %s SIMD (%s)"
                 % ("with" if simd else "without", build)):
        return
    for name in sorted(os.listdir(games)):
        if not name.endswith(".script"):
            continue
        path = os.path.join(games, name)
        args, expected = native_trace(native, data, path, work)
        with open(path) as f:
            script = f.read()
        lines = driver.execute_script("return cellduelTest.run(arguments[0], arguments[1])",
                                      script, limit_of(args))
        first = next((i for i, (a, b) in enumerate(zip(expected, lines)) if a != b), None)
        if first is None and len(expected) != len(lines):
            first = min(len(expected), len(lines))
        detail = "" if first is None else ": first difference at line %d\n  native: %s\n  page:   %s" % (
            first + 1, expected[first] if first < len(expected) else "(none)",
            lines[first] if first < len(lines) else "(none)")
        check(first is None and expected, "%s: the page's trace%s is the native one (%d lines)%s"
              % (name, "" if simd else " without SIMD", len(expected), detail))
    errors = console_errors(driver)
    check(not errors, "no console errors in the test mode" + (": %s" % errors if errors else ""))


def test_unsupported(driver, base):
    """A browser without WebAssembly is told so, in place of "Loading…"."""
    undo = on_every_page(driver, "delete window.WebAssembly;")
    driver.get(base + "index.html")
    told = wait_for(driver, lambda d: phase(d) == "unsupported")
    undo()
    text = driver.find_element("id", "message").text
    check(told and "WebAssembly" in text and driver.find_element("id", "message").is_displayed(),
          "a browser without WebAssembly is told what it lacks: %r" % text)


def test_ratio(base, work, ratio, size):
    """At a device pixel ratio of `ratio`, each of the picture's pixels is the
    same whole number of device pixels, every row and every column: a
    pattern in which every pixel differs from its neighbours, put on the
    canvas, is measured in a screenshot of the page."""
    driver = start_browser(os.path.join(work, "profile-%s" % ratio),
                           flags=("--force-device-scale-factor=%s" % ratio, "--window-size=%d,%d" % size))
    try:
        driver.get(base + "index.html?test")
        wait_for(driver, lambda d: phase(d) == "ready")
        driver.execute_script("""
            const context = document.getElementById('screen').getContext('2d');
            const image = context.createImageData(320, 200);
            for (let y = 0; y < 200; y++)
              for (let x = 0; x < 320; x++) {
                const i = 4 * (320 * y + x);
                image.data.set([x % 2 ? 255 : 64, y % 2 ? 255 : 64, 128 + 100 * ((x + y) % 2), 255], i);
              }
            context.putImageData(image, 0, 0);""")
        shot = driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
        # The screenshot is read back in the page: the runs of one colour along
        # every device row and column that crosses the picture.
        found = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const image = new Image();
            image.onload = () => {
              const canvas = document.createElement('canvas');
              canvas.width = image.width;
              canvas.height = image.height;
              const context = canvas.getContext('2d');
              context.drawImage(image, 0, 0);
              const data = context.getImageData(0, 0, image.width, image.height).data;
              const at = (x, y) => { const i = 4 * (y * image.width + x); return data[i] << 16 | data[i + 1] << 8 | data[i + 2]; };
              // Runs of a colour from `from` to `to`, black (the page round the picture) left out.
              const runs = (from, to, pixel) => {
                const lengths = [];
                let last = -1, length = 0;
                for (let i = from; i < to; i++) {
                  const colour = pixel(i);
                  if (colour !== last && length && last !== 0) lengths.push(length);
                  if (colour !== last) length = 0;
                  length++;
                  last = colour;
                }
                if (length && last !== 0) lengths.push(length);
                return lengths;
              };
              const sizes = new Set(), counts = new Set();
              const rect = document.getElementById('screen').getBoundingClientRect();
              const ratio = devicePixelRatio;
              const top = Math.ceil(rect.top * ratio), bottom = Math.floor(rect.bottom * ratio);
              const left = Math.ceil(rect.left * ratio), right = Math.floor(rect.right * ratio);
              // From a few device pixels outside the picture (on the stage's black).
              const x0 = Math.max(0, left - 4), x1 = Math.min(image.width, right + 4);
              const y0 = Math.max(0, top - 4), y1 = Math.min(image.height, bottom + 4);
              for (let y = top + 1; y < bottom - 1; y++) {
                const r = runs(x0, x1, (x) => at(x, y));
                counts.add('row ' + r.length);
                r.forEach((n) => sizes.add(n));
              }
              for (let x = left + 1; x < right - 1; x++) {
                const r = runs(y0, y1, (y) => at(x, y));
                counts.add('column ' + r.length);
                r.forEach((n) => sizes.add(n));
              }
              done({sizes: [...sizes].sort(), counts: [...counts].sort(), width: image.width,
                    scale: document.body.dataset.scale, ratio: ratio});
            };
            image.src = 'data:image/png;base64,' + arguments[0];""", shot)
        scale = int(found["scale"])
        check(found["ratio"] == ratio and found["sizes"] == [scale]
              and found["counts"] == ["column 200", "row 320"],
              "at a device pixel ratio of %s every pixel of the picture is %d x %d device pixels"
              " (runs of %s; %s)" % (ratio, scale, scale, found["sizes"], ", ".join(found["counts"])))
    finally:
        driver.quit()


def test_touch(driver, base):
    """A touch screen: player 1's touch controls against the computer; a tap on
    the picture leaves the title, a held arrow moves the cursor, Use and Step
    use and step the tool (touches sent by the driver, as a finger's)."""
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        driver.get(base + "index.html?limit=30")
        wait_for(driver, lambda d: phase(d) == "title")
        opponent = driver.execute_script("return document.getElementById('opponent').value")
        check(driver.find_element("id", "touch").is_displayed() and opponent != "0",
              "a touch screen gets touch controls, and the computer plays player 2 (level %s)" % opponent)

        def centre(selector):
            box = driver.execute_script(
                "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                "return [r.left + r.width / 2, r.top + r.height / 2];", selector)
            return {"x": box[0], "y": box[1]}

        def touch_until(selector, condition):
            driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                   {"type": "touchStart", "touchPoints": [centre(selector)]})
            done = wait_for(driver, condition)
            driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
            return done

        check(touch_until("#screen", lambda d: phase(d) == "play"), "a tap on the picture leaves the title")
        x = player(driver, 1)[0]
        right = x < 160
        moved = touch_until("#touch-move ." + ("right" if right else "left"),
                            lambda d: abs(player(d, 1)[0] - x) >= 10)
        check(moved, "a held arrow moves player 1 (x %d -> %d)" % (x, player(driver, 1)[0]))
        stock = stocks(driver, 1)[0]
        check(touch_until("#touch-use", lambda d: stocks(d, 1)[0] < stock),
              "Use uses player 1's tool (Vask stock %d -> %d)" % (stock, stocks(driver, 1)[0]))
        tool = player(driver, 1)[2]
        check(touch_until("#touch-step", lambda d: player(d, 1)[2] != tool), "Step steps player 1's tool")
    finally:
        driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})


def test_calm(driver, base, games):
    """The warning on flashing, with calm colours one click away: then a
    player's cells keep one colour, frame after frame; the choice is kept in
    the browser's storage."""
    driver.get(base + "index.html?limit=600")
    wait_for(driver, lambda d: phase(d) == "title")
    check(driver.find_element("id", "flashing").is_displayed(), "the page warns of the flashing")
    with open(os.path.join(games, "idle.script")) as f:
        script = "".join(l for l in f if not l.startswith("# args:"))
    driver.execute_script("cellduelTest.watch(arguments[0], 600)", script)
    wait_for(driver, lambda d: phase(d) == "play")

    def colours(frames):
        """Player 1's cell colour (DAC entry 1) as the canvas shows it, a frame at a time."""
        seen = []
        for _ in range(frames):
            at = frame(driver)
            wait_for(driver, lambda d: frame(d) > at)
            seen.append(driver.execute_script("return cellduelTest.shownColour(1)"))
        return seen

    pulsing = colours(20)
    driver.find_element("id", "flashing-calm").click()
    steady = colours(20)
    check(len(set(pulsing)) > 1 and len(set(steady)) == 1 and not driver.find_element("id", "flashing").is_displayed(),
          "with calm colours, one click from the warning, player 1's cells keep one colour"
          " (%d colours in 20 frames, then %d)" % (len(set(pulsing)), len(set(steady))))
    stored = driver.execute_script("return localStorage.getItem('cellduel.ini')") or ""
    check("calm = yes" in stored and "[display]" in stored,
          "the choice is kept in the browser's storage as the settings file's text")


def test_offline(driver, base, server):
    driver.get(base + "index.html?limit=3")
    ready = wait_for(driver, lambda d: d.execute_async_script(
        "const done = arguments[0]; navigator.serviceWorker.ready.then(() => done(true), () => done(false));"))
    check(ready, "the offline copy is installed")
    server.shutdown()
    server.server_close()
    driver.get(base + "index.html?limit=3")
    check(wait_for(driver, lambda d: phase(d) == "title"), "the page plays with its server gone")


# The parts, each a ctest test of its own (with a browser of its own).
PARTS = ("play", "computer", "exact", "browsers", "offline")


def main():
    if len(sys.argv) not in (5, 6) or (len(sys.argv) == 6 and sys.argv[5] not in PARTS):
        print(__doc__, file=sys.stderr)
        return 2
    site, native, data, games = sys.argv[1:5]
    parts = sys.argv[5:] or list(PARTS)
    if not find_browser() or not shutil.which("chromedriver"):
        print("skipped: chromium or chromedriver is not installed")
        return 77
    work = tempfile.mkdtemp(prefix="cellduel-page-")
    server = serve.serve_in_thread(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    try:
        driver = start_browser(os.path.join(work, "profile"))
    except WebDriverException as e:
        # Seen where unprivileged user namespaces are unavailable (in a chroot,
        # or switched off): Chromium's sandbox then needs chromium-sandbox.
        print("FAIL: chromium did not start: %s" % str(e.msg or e).splitlines()[0])
        if os.geteuid() != 0:
            print("  (as a user other than root, Chromium's sandbox needs unprivileged user"
                  " namespaces, or the chromium-sandbox package)")
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
        return 1
    driver.set_script_timeout(120)
    try:
        if "play" in parts:
            played, demo = test_play(driver, base)
            test_demo(driver, native, data, work, played, demo)
            press(driver, Keys.SPACE)
            check(wait_for(driver, lambda d: phase(d) == "play"),
                  "one press of Space at the result starts the next game, past its title")
            test_buttons(driver, work)
            errors = console_errors(driver)
            check(not errors, "no console errors while playing" + (": %s" % errors if errors else ""))
        if "computer" in parts:
            test_computer(driver, base, native, data, work)
        if "exact" in parts:
            test_exact(driver, base, native, data, games, work)
            test_exact(driver, base, native, data, games, work, simd=False)
        if "browsers" in parts:
            test_unsupported(driver, base)
            test_ratio(base, work, 1.25, (1001, 761))
            test_touch(driver, base)
            test_calm(driver, base, games)
        if "offline" in parts:
            test_offline(driver, base, server)
    finally:
        driver.quit()
        shutil.rmtree(work, ignore_errors=True)
    print("page: %s" % ("all passed" if failures == 0 else "%d failed" % failures))
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
