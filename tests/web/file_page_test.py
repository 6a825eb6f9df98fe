#!/usr/bin/env python3
"""The page opened from a file:// address: headless Chromium loads it and
the page must say that it cannot run so, and how to serve it, instead of
staying black. Needs only the page itself, not the WebAssembly build."""
import argparse
import html
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True)
    parser.add_argument('--chromium', default='chromium')
    args = parser.parse_args()
    chromium = shutil.which(args.chromium)
    if not chromium:
        print('chromium is not installed: not tested')
        return 0
    with tempfile.TemporaryDirectory() as profile:
        dom = subprocess.run(
            [chromium, '--headless=new', '--no-sandbox', '--disable-gpu', '--user-data-dir=' + profile,
             '--virtual-time-budget=2000', '--dump-dom', 'file://' + args.page],
            capture_output=True, text=True, timeout=90).stdout
    notice = re.search(r'<div id="notice"([^>]*)>(.*?)</div>', dom, re.S)
    if not notice:
        print('no notice in the page:\n' + dom)
        return 1
    attributes, text = notice.group(1), html.unescape(notice.group(2))
    failures = []
    if 'hidden' in attributes:
        failures.append('the notice is hidden')
    for wanted in ('cannot run from a file:// address', 'make serve-web', 'http://127.0.0.1:8000/'):
        if wanted not in text:
            failures.append('the notice does not say "%s"' % wanted)
    if 'zr0113.js' in re.sub(r'<script>.*?</script>', '', dom, flags=re.S):
        failures.append('the page still loads zr0113.js')
    for failure in failures:
        print(failure)
    if failures:
        print('the notice: ' + text)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
