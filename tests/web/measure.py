#!/usr/bin/env python3
"""Measures the page in headless Chromium, from the page's own timing.

    measure.py SITE_DIR GAMES_DIR

Prints: the page's download size; the time from load to the first picture;
the generation time in the browser (plain, portable and vector kernels on the
benchmark's arenas, from bench-site/ beside SITE_DIR: the page itself carries
no benchmark code); and the share of the page's main thread that the game
takes at 35 frames a second at the title, with the arena empty (a game with
no keys pressed) and with it full (the duel script). A timing command, not
a test: it checks nothing.
"""
import gzip
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

import page_test  # noqa: E402
import serve  # noqa: E402

page_test.deadline = float("inf")  # a measurement takes as long as it takes


def download_size(site, leave_out=("cellduel-portable.js", "cellduel-portable.wasm")):
    """What a browser downloads: every file of the site but the build it does
    not load (the one without SIMD, for a browser with SIMD)."""
    total = packed = 0
    for name in sorted(os.listdir(site)):
        if name in leave_out:
            continue
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        total += len(data)
        packed += len(gzip.compress(data, 9))
    return total, packed


def first_picture_ms(driver, base, times=5):
    values = []
    for _ in range(times):
        driver.get(base + "index.html")
        mark = "return (performance.getEntriesByName('cellduel-first-picture')[0] || {}).startTime"
        page_test.wait_for(driver, lambda d: d.execute_script(mark) is not None)
        values.append(driver.execute_script(mark))
    return statistics.median(values)


def stats(driver):
    text = driver.execute_script("return cellduelTest.stats()")
    return dict(field.split("=", 1) for field in text.split())


def main_thread_seconds(driver):
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return {m["name"]: m["value"] for m in metrics}["TaskDuration"]


def busy_share(driver, seconds):
    """The share of wall time the game takes (its own timing: stepping and
    drawing), the share the page's main thread is busy in all (the browser's
    count, layout and painting included), and pictures a second."""
    before, tasks_before = stats(driver), main_thread_seconds(driver)
    time.sleep(seconds)
    after, tasks_after = stats(driver), main_thread_seconds(driver)
    busy = float(after["busy_ms"]) - float(before["busy_ms"])
    wall = float(after["wall_ms"]) - float(before["wall_ms"])
    pictures = int(after["pictures"]) - int(before["pictures"])
    return busy / wall, (tasks_after - tasks_before) * 1000 / wall, pictures / (wall / 1000)


def main():
    site, games = sys.argv[1:3]
    total, packed = download_size(site)
    print("download: %d bytes, %d gzipped" % (total, packed))
    total, packed = download_size(site, leave_out=("cellduel.js", "cellduel.wasm"))
    print("download without SIMD: %d bytes, %d gzipped" % (total, packed))
    server = serve.serve_in_thread(site)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    work = tempfile.mkdtemp(prefix="cellduel-measure-")
    driver = page_test.start_browser(os.path.join(work, "profile"))
    driver.set_script_timeout(300)
    try:
        print("load to first picture: %.0f ms (median of 5)" % first_picture_ms(driver, base))

        bench_server = serve.serve_in_thread(os.path.join(site, "..", "bench-site"))
        driver.get("http://127.0.0.1:%d/bench.html" % bench_server.server_address[1])
        page_test.wait_for(driver, lambda d: d.execute_script("return !!window.cellduelBench"))
        for arena, name in enumerate(("empty", "mid-game", "dense")):
            row = []
            for kernel in (0, 1, 2):
                row.append(driver.execute_script(
                    "return cellduelBench.generation(arguments[0], 7, arguments[1])",
                    arena, kernel))
            print("generation, %s: plain %.1f us, portable %.1f us, vector %.1f us" % (name, *row))
        bench_server.shutdown()

        driver.get(base + "index.html?limit=600")
        page_test.wait_for(driver, lambda d: page_test.phase(d) == "title")
        time.sleep(1)
        driver.execute_cdp_cmd("Performance.enable", {})
        share, thread, fps = busy_share(driver, 10)
        print("title: game %.2f %%, main thread %.2f %%, %.1f pictures a second"
              % (100 * share, 100 * thread, fps))
        for script, name, settle in (("idle.script", "empty arena", 2), ("duel.script", "full arena", 30)):
            with open(os.path.join(games, script)) as f:
                # Without its "# args:" line, so that the game lasts the 600 seconds asked for.
                text = "".join(l for l in f if not l.startswith("# args:"))
            driver.execute_script("cellduelTest.watch(arguments[0], 600)", text)
            time.sleep(settle)
            share, thread, fps = busy_share(driver, 10)
            print("%s: game %.2f %%, main thread %.2f %%, %.1f pictures a second"
                  % (name, 100 * share, 100 * thread, fps))
        # Against the computer (level 3 and 5), nobody at the keyboard once Space is pressed.
        for level in ("3", "5"):
            driver.execute_script("window.confirm = () => true;"  # leaving the last game
                                  " document.getElementById('opponent').value = arguments[0];"
                                  " document.getElementById('opponent').dispatchEvent(new Event('change'))",
                                  level)
            page_test.wait_for(driver, lambda d: page_test.phase(d) == "title")
            page_test.hold_until(driver, page_test.Keys.SPACE, lambda d: page_test.phase(d) == "play")
            time.sleep(5)
            share, thread, fps = busy_share(driver, 10)
            print("against the computer, level %s: game %.2f %%, main thread %.2f %%, %.1f pictures a second"
                  % (level, 100 * share, 100 * thread, fps))
    finally:
        driver.quit()
    return 0


if __name__ == "__main__":
    sys.exit(main())
