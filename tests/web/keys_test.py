#!/usr/bin/env python3
"""The page's keys against the browser's own shortcuts, with real key events.

    keys_test.py SITE_DIR

A browser takes some key combinations before the page sees them (Ctrl+W
closes the tab, Ctrl+N and Ctrl+T open windows), and a driver's synthetic
keys never reach those shortcuts; so this runs a Chromium with a window on
its own X server (Xvfb) and types with xdotool, as a keyboard would. Checks:
  - during play, every default key of both players held while each other one
    is pressed leaves the page open and where it was (no tab or window closed
    or opened, no navigation, no prompt), and the game saw the keys.
Exit status 0 when all pass, 1 when one fails, 77 when Chromium, its driver,
Selenium, Xvfb or xdotool is missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

import page_test  # noqa: E402
from page_test import check, phase, wait_for  # noqa: E402

try:
    from selenium.common.exceptions import NoAlertPresentException, WebDriverException
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

import serve  # noqa: E402

# The page's default keys of both players, as X names them: player 1 (grey
# arrows, keypad arrows, keypad 5 and /, Enter on either side), player 2
# (A D W X, S steps, Q uses).
PLAYER_KEYS = ["Left", "Right", "Up", "Down", "KP_Left", "KP_Right", "KP_Up", "KP_Down", "KP_Begin", "slash",
               "Return", "KP_Enter", "a", "d", "w", "x", "s", "q"]


def start_x():
    """An X server of our own: (process, display name)."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp", "-ardelay", "60000"], pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display}, check=True,
                   capture_output=True)


def seen_keys(driver):
    """The key downs the page counted; -1 when the page is another one."""
    seen = driver.execute_script("return window.keysSeen")
    return -1 if seen is None else seen


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    site = sys.argv[1]
    missing = [tool for tool in ("Xvfb", "xdotool", "chromedriver") if not shutil.which(tool)]
    if missing or not page_test.find_browser():
        print("skipped: %s not installed" % (", ".join(missing) or "chromium"))
        return 77
    work = tempfile.mkdtemp(prefix="cellduel-keys-")
    xserver, display = start_x()
    server = serve.serve_in_thread(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    os.environ["DISPLAY"] = display
    try:
        driver = page_test.start_browser(os.path.join(work, "profile"), headless=False,
                                         prompts="ignore")  # a prompt is a failure to see
    except WebDriverException as e:
        print("FAIL: chromium did not start: %s" % str(e.msg or e).splitlines()[0])
        xserver.kill()
        return 1
    driver.set_script_timeout(60)
    try:
        driver.get(base + "index.html?limit=600")
        check(wait_for(driver, lambda d: phase(d) == "title"), "the page shows the title")
        tab = driver.current_window_handle
        driver.execute_script("""
            window.marker = 'still here';
            window.keysSeen = 0;
            window.addEventListener('keydown', (e) => { if (!e.repeat) window.keysSeen++; }, true);""")
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "chromium"],
                                capture_output=True, text=True).stdout.split()
        if not check(window, "Chromium's window is on the X display"):
            return 1
        xdotool(display, "windowfocus", "--sync", window[-1])
        # Held until the game has seen it (a key down and up between two of the
        # title's polls is missed, as on the PC).
        xdotool(display, "keydown", "space")
        started = wait_for(driver, lambda d: phase(d) == "play")
        xdotool(display, "keyup", "space")
        check(started, "Space, typed on the X keyboard, starts a game")

        # Each key held while every other one is pressed: a shortcut of the
        # browser would need one of them to be a modifier.
        before = seen_keys(driver)
        taps = []
        for held in PLAYER_KEYS:
            taps += ["keydown", held]
            for other in PLAYER_KEYS:
                # (X types no grey arrow while its keypad twin is held.)
                if other != held and "KP_" + other != held and "KP_" + held != other:
                    taps += ["key", other]
            taps += ["keyup", held]
        xdotool(display, *taps)
        expected = before + taps.count("keydown") + taps.count("key")
        # The page counts the key downs it was given; all of them arrive unless
        # the browser took one (or the tab is gone).
        try:
            arrived = wait_for(driver, lambda d: seen_keys(d) >= expected)
            alive = driver.execute_script("return window.marker") == "still here"
        except WebDriverException:
            arrived = alive = False
        try:
            driver.switch_to.alert
            prompt = True
        except (NoAlertPresentException, WebDriverException):
            prompt = False
        handles = driver.window_handles if alive else []
        check(arrived and alive and not prompt and handles == [tab] and phase(driver) == "play",
              "every pair of the players' default keys held together leaves the game open"
              " (%s of %d key presses seen, %d tabs, prompt: %s)"
              % (seen_keys(driver) - before if alive else "none", expected - before, len(handles),
                 prompt))

    finally:
        try:
            driver.quit()
        except WebDriverException:
            pass
        server.shutdown()
        xserver.kill()
        xserver.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("keys: %s" % ("all passed" if page_test.failures == 0 else "%d failed" % page_test.failures))
    return 0 if page_test.failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
