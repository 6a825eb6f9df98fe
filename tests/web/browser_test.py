#!/usr/bin/env python3
"""The browser build in headless Chromium: the page served from 127.0.0.1,
the start-up question answered with a click, the logo photographed at about
2 s and the scene at about 9 s, the sound's frames counted as they grow, and
Escape ending it; then the question answered No with the keyboard, for the
canvas over the whole page; then, in a browser without Web Audio, the two
error boxes of the start-up and the intro running silently after them; in a
browser without AudioWorklet, the sound through a ScriptProcessor; and
a copy of the intro whose tune does not load, for the failed start.

Usage: browser_test.py --page-dir build-web [--out-dir DIR] [--reference docs/scene.png]
Screenshots go to the output folder as web_*.png."""

import argparse
import base64
import functools
import http.server
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

QUESTION_CAPTION = "  -- QUARVELIN PRESENTS NEW STUFF --"
QUESTION_TEXT = "QUARVELIN Cracktro By Lumenhaze+Vardo\n\n> RUN IN WINDOWED MODE 800 X 600? <"
VIEW_WIDTH, VIEW_HEIGHT = 1280, 900


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}" + (f": {detail}" if detail else ""), flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


# ---- pictures ---------------------------------------------------------------

def read_picture(path):
    """(width, height, list of (r, g, b)) through ImageMagick's plain PPM."""
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                         stdout=subprocess.PIPE).stdout
    fields = ppm.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255", "an 8-bit PPM"
    width, height, data = int(fields[1]), int(fields[2]), fields[4]
    pixels = [tuple(data[i:i + 3]) for i in range(0, width * height * 3, 3)]
    return width, height, pixels


def share(picture, test, left=0, top=0, width=None, height=None):
    picture_width, picture_height, pixels = picture
    width = width or picture_width
    height = height or picture_height
    count = sum(1 for y in range(top, top + height) for x in range(left, left + width)
                if test(pixels[y * picture_width + x]))
    return count / (width * height)


def copper(c):
    return c[0] > 120 and c[0] > c[2] + 60 and c[1] > 40


def border_line(c):
    return max(c) < 20


def dark_square(c):
    return sum(c) < 150 and max(c) >= 20


def lighter(c):
    return sum(c) > 220


def tinted(c):
    return c[0] > 110 and c[0] > c[2] + 40


def scene_figures(picture):
    return {name: round(share(picture, test), 3) for name, test in
            (("border lines", border_line), ("dark squares", dark_square),
             ("lighter", lighter), ("tinted", tinted))}


# ---- the page -----------------------------------------------------------------

BROKEN_PAGE = "/broken-tune.html"


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """The build folder, and the page once more for the intro whose tune does not load."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def do_GET(self):
        if self.path != BROKEN_PAGE:
            return super().do_GET()
        with open(os.path.join(self.directory, "index.html"), "rb") as f:
            page = f.read()
            # The page adds the program's script itself (not from a file:// address).
            broken = page.replace(b"program.src = 'zr0113.js'", b"program.src = 'zr0113-broken-tune.js'")
            assert broken != page, "the page no longer names zr0113.js where this test expects it"
            page = broken
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def status(page):
    return json.loads(page.evaluate("JSON.stringify(window.zrStatus || null)"))


def element_rect(page, selector):
    rect = page.evaluate(f"JSON.stringify(document.querySelector('{selector}').getBoundingClientRect())")
    return json.loads(rect)


def click(page, rect):
    x, y = rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2
    for kind in ("mousePressed", "mouseReleased"):
        page.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def key_event(page, kind, key, code):
    page.command("Input.dispatchKeyEvent", type=kind, key=key, code=key,
                 windowsVirtualKeyCode=code, nativeVirtualKeyCode=code)


def press(page, key, code):
    key_event(page, "rawKeyDown", key, code)
    key_event(page, "keyUp", key, code)


def hold_until(page, key, code, expression, timeout):
    """Holds a key down until the expression is truthy (its value), then lets
    it go. The intro polls Escape once a frame and ends only while it is down,
    and a frame on a loaded machine can outlast a quick press."""
    key_event(page, "rawKeyDown", key, code)
    try:
        return page.wait_for(expression, timeout)
    finally:
        key_event(page, "keyUp", key, code)


def photograph(page, rect, path):
    clip = dict(x=rect["x"], y=rect["y"], width=rect["width"], height=rect["height"], scale=1)
    data = page.command("Page.captureScreenshot", format="png", clip=clip)["data"]
    with open(path, "wb") as out:
        out.write(base64.b64decode(data))
    return read_picture(path)


def open_page(page, url, checks):
    page.command("Runtime.enable")
    page.command("Page.enable")
    page.command("Page.navigate", url=url)
    asked = page.wait_for("window.zrStatus && zrStatus.phase === 'question'", 30)
    checks.check("the page asks the start-up question", bool(asked))
    return bool(asked)


def windowed_run(page, url, out_dir, reference, checks):
    if not open_page(page, url, checks):
        return
    caption = page.evaluate("document.querySelector('#message-box .caption').textContent")
    text = page.evaluate("document.querySelector('#message-box .text').textContent")
    checks.check("the question's caption and text are the program's",
                 caption == QUESTION_CAPTION and text == QUESTION_TEXT, repr((caption, text)))
    page.screenshot(os.path.join(out_dir, "web_question.png"))

    yes = page.evaluate("JSON.stringify([...document.querySelectorAll('#message-box button')]"
                        ".map(b => b.textContent))")
    checks.check("the buttons are Yes and No", json.loads(yes) == ["Yes", "No"], yes)
    click(page, element_rect(page, "#message-box button"))
    answered = time.monotonic()
    page.wait_for("zrStatus.framesDrawn > 0", 10)

    canvas = element_rect(page, "#screen")
    checks.check("Yes gives an 800 x 600 canvas", (canvas["width"], canvas["height"]) == (800, 600),
                 f"{canvas['width']} x {canvas['height']}")

    time.sleep(max(0.0, answered + 2.0 - time.monotonic()))
    early = status(page)
    logo = photograph(page, canvas, os.path.join(out_dir, "web_logo.png"))
    # Copper letters across the middle, black all round, as on the desktop.
    checks.check("at 2 s the logo's copper letters cross the middle",
                 share(logo, copper, 350, 292, 100, 16) > 0.2,
                 f"{share(logo, copper, 350, 292, 100, 16):.3f} copper")
    checks.check("at 2 s the top of the view is black",
                 share(logo, lambda c: sum(c) > 6, 0, 0, 800, 100) == 0.0)

    time.sleep(max(0.0, answered + 9.0 - time.monotonic()))
    late = status(page)
    scene = photograph(page, canvas, os.path.join(out_dir, "web_scene.png"))
    figures = scene_figures(scene)
    print("scene:", figures, flush=True)
    if reference and os.path.exists(reference):
        print("desktop scene (reference):", scene_figures(read_picture(reference)), flush=True)
    checks.check("at 9 s the scene covers the view: border lines", figures["border lines"] > 0.005)
    checks.check("at 9 s the scene covers the view: dark checker squares", figures["dark squares"] > 0.1)
    checks.check("at 9 s the scene covers the view: the lighter background", figures["lighter"] > 0.1)
    checks.check("at 9 s the scene covers the view: tinted by the bands", figures["tinted"] > 0.1)

    drawn = late["framesDrawn"] - early["framesDrawn"]
    print(f"frames drawn from 2 s to 9 s: {drawn} ({drawn / 7:.1f} a second)", flush=True)
    checks.check("frames keep being drawn", drawn > 0)
    sound_early, sound_late = early.get("sound", {}), late.get("sound", {})
    print("sound at 2 s:", sound_early, flush=True)
    print("sound at 9 s:", sound_late, flush=True)
    checks.check("sound frames are played, and more as time goes on",
                 0 < sound_early.get("framesPlayed", 0) < sound_late.get("framesPlayed", 0))
    checks.check("the sound plays at 44100 Hz", sound_late.get("sampleRate") == 44100)
    # Underruns: none on a normal machine; a few buffers' worth is let pass
    # for a loaded test machine.
    played = sound_late.get("framesPlayed", 0) - sound_early.get("framesPlayed", 0)
    gaps = sound_late.get("gapFrames", 0) - sound_early.get("gapFrames", 0)
    checks.check("the sound plays without gaps from 2 s to 9 s", gaps <= played // 50,
                 f"{gaps} gap frames in {played}")

    ended = hold_until(page, "Escape", 27, "zrStatus.phase === 'ended' && zrStatus.exitStatus === 0", 10)
    checks.check("Escape ends the intro with status 0", bool(ended))
    played_at_end = status(page).get("sound", {}).get("framesPlayed", 0)
    time.sleep(0.8)
    checks.check("the sound stops after Escape",
                 status(page).get("sound", {}).get("framesPlayed", 0) == played_at_end)
    notice = page.evaluate("document.getElementById('notice').textContent")
    checks.check("the page says the intro has ended", "has ended" in (notice or ""), repr(notice))
    end = photograph(page, canvas, os.path.join(out_dir, "web_ended.png"))
    checks.check("the canvas's place goes black", share(end, lambda c: sum(c) < 30) > 0.95)


def whole_page_run(page, url, out_dir, checks):
    if not open_page(page, url, checks):
        return
    press(page, "Escape", 27)  # the keyboard's answer: No
    drawn = page.wait_for("zrStatus.framesDrawn > 2", 10)
    checks.check("No, by the keyboard, starts the intro", bool(drawn))
    canvas = element_rect(page, "#screen")
    view = json.loads(page.evaluate("JSON.stringify([innerWidth, innerHeight])"))
    checks.check("No gives a canvas over the whole page",
                 [canvas["width"], canvas["height"]] == view, f"{canvas} in {view}")
    size = json.loads(page.evaluate(
        "JSON.stringify([document.getElementById('screen').width, document.getElementById('screen').height])"))
    checks.check("the whole-page canvas draws at the page's size", size == view, f"{size}")
    time.sleep(1.0)
    photograph(page, canvas, os.path.join(out_dir, "web_whole_page.png"))
    # Escape is no gesture that may start sound; the next click on the page
    # must, whichever way the browser counted the answer.
    click(page, canvas)
    sounding = page.wait_for("zrStatus.sound && zrStatus.sound.framesPlayed > 0", 10)
    before = status(page).get("sound", {}).get("framesPlayed", 0)
    time.sleep(1.0)
    after = status(page).get("sound", {}).get("framesPlayed", 0)
    checks.check("after No by the keyboard, a click starts the sound", bool(sounding) and after > before,
                 f"{before} then {after} frames played")
    checks.check("Escape ends it", bool(hold_until(page, "Escape", 27, "zrStatus.phase === 'ended'", 10)))


def silent_run(browser, url, checks):
    """A browser without Web Audio: after the question, one error box per
    buffer, each waiting for its OK; then the intro runs without sound."""
    page = browser.new_page()
    try:
        page.command("Page.enable")
        page.command("Page.addScriptToEvaluateOnNewDocument",
                     source="delete window.AudioContext; delete window.webkitAudioContext;")
        if not open_page(page, url, checks):
            return
        click(page, element_rect(page, "#message-box button"))
        texts, drawn_meanwhile = [], None
        for _ in range(2):
            box = page.wait_for("!document.getElementById('message-box').hidden && "
                                "document.querySelector('#message-box .caption').textContent === 'Error' && "
                                "document.querySelector('#message-box .text').textContent", 10)
            texts.append(box)
            if not box:
                break
            drawn_meanwhile = status(page)["framesDrawn"]
            click(page, element_rect(page, "#message-box button"))
            page.wait_for("document.getElementById('message-box').hidden", 5)
        checks.check("without Web Audio two error boxes come, one per buffer",
                     texts == ["The audio device handle is not valid."] * 2, repr(texts))
        checks.check("the start-up waits for each box's OK", drawn_meanwhile == 0)
        checks.check("then the intro runs without sound", bool(page.wait_for("zrStatus.framesDrawn > 2", 10))
                     and status(page).get("sound", {}).get("framesPlayed", 0) == 0)
    finally:
        page.close()


def script_processor_run(browser, url, checks):
    """A browser without AudioWorklet: the sound goes through a ScriptProcessor."""
    page = browser.new_page()
    try:
        page.command("Page.enable")
        page.command("Page.addScriptToEvaluateOnNewDocument",
                     source="delete BaseAudioContext.prototype.audioWorklet;")
        if not open_page(page, url, checks):
            return
        click(page, element_rect(page, "#message-box button"))
        page.wait_for("zrStatus.sound && zrStatus.sound.framesPlayed > 0", 10)
        first = status(page).get("sound", {})
        time.sleep(1.5)
        later = status(page).get("sound", {})
        print("sound through a ScriptProcessor:", later, flush=True)
        checks.check("without AudioWorklet the sound plays through a ScriptProcessor",
                     later.get("output") == "ScriptProcessor" and
                     0 < first.get("framesPlayed", 0) < later.get("framesPlayed", 0))
    finally:
        page.close()


def failed_start_run(browser, url, checks):
    """The tune does not load: the line, a pause of 3 s, status -1."""
    page = browser.new_page()
    try:
        if not open_page(page, url, checks):
            return
        click(page, element_rect(page, "#message-box button"))
        answered = time.monotonic()
        ended = page.wait_for("zrStatus.phase === 'ended'", 10)
        waited = time.monotonic() - answered
        final = status(page)
        checks.check("a tune that does not load ends the intro with status -1",
                     bool(ended) and final["exitStatus"] == -1, repr(final))
        checks.check("after the line 'Error loading song...'",
                     final["output"] == ["Error loading song..."], repr(final["output"]))
        checks.check("and a pause of 3 s", 2.9 < waited < 6.0, f"{waited:.2f} s")
        notice = page.evaluate("document.getElementById('notice').textContent")
        checks.check("the page shows the line", "Error loading song..." in (notice or ""), repr(notice))
        # The canvas keeps the size a page gives it: no window was ever made of it.
        checks.check("no window was opened", page.evaluate("document.getElementById('screen').width") == 300)
    finally:
        page.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page-dir", required=True)
    parser.add_argument("--out-dir", default=".")
    parser.add_argument("--reference")
    args = parser.parse_args()
    for name in ("index.html", "zr0113.js", "zr0113.wasm", "zr0113-broken-tune.js"):
        if not os.path.exists(os.path.join(args.page_dir, name)):
            print(f"FAIL no {name} in {args.page_dir}: build it with `make web`")
            return 1

    checks = Checks()
    server = serve(args.page_dir)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
    browser = devtools.Browser(VIEW_WIDTH, VIEW_HEIGHT,
                               log_path=os.path.join(args.out_dir, "web_chromium.log"))
    try:
        page = browser.first_page()
        windowed_run(page, url, args.out_dir, args.reference, checks)
        whole_page_run(page, url, args.out_dir, checks)
        silent_run(browser, url, checks)
        script_processor_run(browser, url, checks)
        failed_start_run(browser, url.replace("/index.html", BROKEN_PAGE), checks)
        problems = [line for line in page.console_messages() if line.startswith("exception")]
        checks.check("no exception escaped in the page", not problems, "; ".join(problems)[:2000])
        page.close()
    finally:
        browser.close()
        server.shutdown()
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
