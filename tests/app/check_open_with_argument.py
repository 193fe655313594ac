#!/usr/bin/python3
"""Starts the real ZorvanConvert with an export on its command line, as the
desktop entry's "Open With" does, and reads the window through the
accessibility tree as a screen reader would: the export is in File to Import,
the output is named beside it, and Convert writes it there.

    check_open_with_argument.py PROGRAM FOLDER EXAMPLE

The export is copied into FOLDER under a Spanish name and given by that name,
relative to FOLDER, the program's current folder."""
import os
import shutil
import subprocess
import sys
import time

import pyatspi

TITLE = "Convert Zorvan Export to Zorvan SCADA"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, find, seconds=60):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    fail("no " + what + " after %d s" % seconds)


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid and app.childCount > 0:
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(node):
    return node.queryText().getText(0, -1)


def main():
    program, folder, example = (os.path.abspath(argument) for argument in sys.argv[1:4])
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    name = "exportación año.json"
    shutil.copyfile(example, os.path.join(folder, name))
    window = subprocess.Popen([program, name], cwd=folder)
    try:
        app = wait_for("accessible ZorvanConvert", lambda: application(window.pid))
        nodes = list(descendants(app))
        if not any(node.name == TITLE for node in nodes):
            fail("no window titled " + TITLE)
        boxes = [node for node in nodes if node.getRole() == pyatspi.ROLE_TEXT]
        # The boxes in the window's order: export, IP address, device name, output, memo.
        shown = [text_of(box) for box in boxes]
        export_path = os.path.join(os.path.realpath(folder), name)
        if shown[0] != export_path:
            fail("File to Import shows %r, not %r" % (shown[0], export_path))
        output = shown[3]
        if os.path.dirname(output) != os.path.realpath(folder) or not output.startswith(
                os.path.join(os.path.realpath(folder), "devicescada")):
            fail("the output %r is not named beside the export" % output)
        convert = next(node for node in nodes if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "Convert")
        actions = convert.queryAction()
        actions.doAction(next(i for i in range(actions.nActions) if actions.getName(i) in ("Press", "press", "click")))
        wait_for("import file at " + output, lambda: output if os.path.isfile(output) else None, 30)
        with open(output, "rb") as written:
            data = written.read()
        if not (data.startswith(b"[\r\n{\n") and data.endswith(b"\n}\r\n]\r\n")):
            fail("%s is not an import file: %r" % (output, data[:40]))
        print("the export given on the command line was picked and converted into " + os.path.basename(output))
    finally:
        window.kill()
        window.wait()


main()
