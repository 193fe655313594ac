"""Drives the real ZorvanConvert through the accessibility tree, as a screen
reader does (AT-SPI): finds the boxes by their accessible names, fills them,
presses Convert, and reads the findings list's entries, which must be the
lines `zorvan-convert --check` prints for the same export. Then converts
again with "Keep ids from" the file just written, answers Yes when asked
before it is written over, and reads in the status line what
`zorvan-convert --reuse-ids` prints. Then opens a device list on the Plant
page through its dialog, reads the Plant table, presses Convert plant, and
walks the page's controls with Tab.

Usage: accessibility_test.py ZORVANCONVERT ZORVAN_CONVERT
Run inside an X server and a D-Bus session (run_with_screen_reader_bus.sh).
"""

import ctypes
import ctypes.util
import json
import os
import re
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

TIMEOUT_SECONDS = 30

# Converts without a message box, with warnings of several kinds.
EXPORT = {
    "variables": [
        {"variable": "Pump1#Running", "dataType": "bool", "modbusAddress": "0", "modbusRegType": "coil"},
        "not a variable",
        {"variable": "Level", "dataType": "int32_le", "modbusAddress": "9", "modbusRegType": "holding_register"},
        {"variable": "Flow", "dataType": "uint16", "modbusAddress": "3", "modbusRegType": "coil"},
        {"variable": "Valve", "dataType": "bool", "modbusAddress": "4", "modbusRegType": "input_register"},
    ]
}


def wait_for(what, find, program=None):
    """Polls `find` until it gives something, or fails naming `what`; at once
    when `program` (a Popen) has ended, as nothing of it can appear then."""
    deadline = time.monotonic() + TIMEOUT_SECONDS
    last_error = None
    while time.monotonic() < deadline:
        try:
            found = find()
        except GLib.GError as error:
            # An object went away while the tree was walked (the window was
            # adding rows, say): walk it again, as a screen reader would.
            found, last_error = None, error
        if found:
            return found
        if program is not None and program.poll() is not None:
            raise AssertionError(f"the program ended with {program.returncode} before showing {what}")
        time.sleep(0.1)
    raise AssertionError(f"not found within {TIMEOUT_SECONDS} s: {what}"
                         + (f" (last error: {last_error})" if last_error else ""))


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node):
    for child in children(node):
        if child is not None:
            yield child
            yield from descendants(child)


def the_application():
    for app in children(pyatspi.Registry.getDesktop(0)):
        if app is not None and app.name == "ZorvanConvert":
            return app
    return None


def named(app, role, name):
    """The one descendant of `app` with `role` (a role name) and accessible `name`."""
    matches = [n for n in descendants(app) if n.getRoleName() == role and n.name == name]
    assert len(matches) <= 1, f"{len(matches)} {role}s named {name!r}"
    return matches[0] if matches else None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def keep_ids_again(app, output, reuse_command):
    """Converts again with "Keep ids from" the file at `output`, which the
    open dialog proposes, once the SCADA has a delay between frames set on
    the device, and checks the question and the status line against what
    `reuse_command` (zorvan-convert --reuse-ids) prints."""
    # As the SCADA's device export holds it once its editor saved the delay.
    with open(output, "rb") as file:
        earlier = file.read()
    polling = b'\t"polling": 1000,\n'
    assert polling in earlier, "the device's polling line"
    with open(output, "wb") as file:
        file.write(earlier.replace(polling, polling + b'\t"delay": 20,\n', 1))
    keep = named(app, "text", "Keep ids from")
    assert keep is not None and keep.description, "'Keep ids from' has a name and a description"
    assert keep.getState().contains(pyatspi.STATE_READ_ONLY), "'Keep ids from' is read-only"
    assert text_of(keep) == "", f"'Keep ids from' is empty at start: {text_of(keep)!r}"
    named(app, "push button", "Choose the file to keep ids from").queryAction().doAction(0)
    # Dialogs coming and going take objects out of the tree: each look is waited for.
    dialog = wait_for("the dialog 'Keep ids from'", lambda: named(app, "dialog", "Keep ids from"))
    file_name = wait_for("the dialog's file name", lambda: named(dialog, "text", "File name:"))
    assert text_of(file_name) == os.path.basename(output), f"the dialog proposes {text_of(file_name)!r}"
    wait_for("the dialog's Open", lambda: named(dialog, "push button", "Open")).queryAction().doAction(0)
    wait_for("the file chosen in 'Keep ids from'", lambda: text_of(keep) == output)

    before = open(output, "rb").read()
    wait_for("Convert", lambda: named(app, "push button", "Convert")).queryAction().doAction(0)
    # The file is there already: the window asks first what the SCADA will see.
    yes = wait_for("the question's Yes", lambda: named(app, "push button", "Yes"))
    kept = 'device "ZORVAN": kept the SCADA\'s delay'
    wait_for(f"the question saying {kept!r}",
             lambda: any(n.getRoleName() == "label" and kept in n.name for n in descendants(app)))
    yes.queryAction().doAction(0)
    reuse = subprocess.run(reuse_command, capture_output=True, text=True)
    said = reuse.stderr.strip()
    assert reuse.returncode == 0 and said.startswith('device "ZORVAN": id reused'), reuse.stderr
    assert said.endswith("\n" + kept), f"--reuse-ids says what is kept: {said!r}"
    status = wait_for("the status line", lambda: named(app, "label", "Conversion status"))
    wait_for(f"the status line ending in {said!r}", lambda: status.description.endswith("\n" + said))
    assert open(output, "rb").read() == before, "every id and the delay kept: the same bytes"


def give_keyboard_focus(title):
    """Xvfb has no window manager: gives the largest window titled `title`
    the keyboard focus, as a window manager would when it is clicked."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True, check=True).stdout
    windows = [(int(width) * int(height), int(window, 16)) for window, width, height in
               re.findall(r'(0x[0-9a-f]+) "' + re.escape(title) + r'":.*?(\d+)x(\d+)\+', tree)]
    assert windows, f"no window titled {title!r}"
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    assert display, "cannot open the display"
    revert_to_parent, current_time = 2, 0
    x11.XSetInputFocus(display, max(windows)[1], revert_to_parent, current_time)
    x11.XCloseDisplay(display)  # flushes the request


def focused(app):
    """The role and name of the control with the keyboard focus; a table's
    cell stands for its table. A page tab is left out: the current one
    always says it is focused."""
    for node in descendants(app):
        if node.getRoleName() != "page tab" and node.getState().contains(pyatspi.STATE_FOCUSED):
            if node.getRoleName() == "table cell":
                node = node.parent
            return node.getRoleName(), node.name
    return None


def press_tab():
    pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # XK_Tab


def table_rows(table):
    """The cells of an AT-SPI table, row by row, as a screen reader names them."""
    grid = table.queryTable()
    return [[grid.getAccessibleAt(row, column).name for column in range(grid.nColumns)]
            for row in range(grid.nRows)]


PLANT_BUTTONS = ("Add exports…", "Open list…", "Save list…", "Convert plant", "Save as…")


def check_plant(app, folder, export_path, expected_findings):
    """The Plant page: its controls named and described, a device list
    opened through the dialog and read back from the table, Convert plant
    pressed, and Tab passing every control of the page."""
    # In a folder of its own: the plant file is not the one Convert wrote beside the export.
    plant_folder = os.path.join(folder, "plant")
    os.mkdir(plant_folder)
    list_path = os.path.join(plant_folder, "plant.csv")
    with open(list_path, "w", encoding="utf-8", newline="") as plant:
        plant.write(f"export,ip,name\r\n{os.path.relpath(export_path, plant_folder)},192.168.1.50,PLC-1\r\n"
                    f"{export_path},192.168.1.51:1502,\"PLC-2, north\"\r\n")
    wait_for("the tab 'Plant'", lambda: named(app, "page tab", "Plant")).queryAction().doAction(0)
    buttons = {name: wait_for(f"the button {name!r}", lambda name=name: named(app, "push button", name))
               for name in PLANT_BUTTONS}
    for name, button in buttons.items():
        assert button.description, f"the button {name!r} has a description"
    table = named(app, "table", "Plant")
    assert table is not None and table.description, "the table 'Plant' has a description"

    buttons["Open list…"].queryAction().doAction(0)
    dialog = wait_for("the dialog 'Open list'", lambda: named(app, "dialog", "Open list"))
    wait_for("its file name box", lambda: named(dialog, "text", "File name:")).queryEditableText() \
        .setTextContents(list_path)
    named(dialog, "push button", "Open").queryAction().doAction(0)
    errors = sum(line.startswith("error:") for line in expected_findings)
    said = f"{errors} errors, {len(expected_findings) - errors} warnings"
    name = os.path.basename(export_path)
    expected = [[name, "192.168.1.50", "PLC-1", "1", "4", said],
                [name, "192.168.1.51:1502", "PLC-2, north", "1", "4", said]]
    rows = wait_for("the plant's checked rows", lambda: (lambda got: got if got == expected else None)(table_rows(table)))
    assert rows == expected, rows
    grid = table.queryTable()
    columns = [grid.getColumnHeader(column).name for column in range(grid.nColumns)]
    assert columns == ["Export", "IP address", "Device name", "Slave id", "Tags", "Findings"], columns

    buttons["Convert plant"].queryAction().doAction(0)
    # The status line is a label named by what it says.
    wrote = wait_for("what Convert plant wrote", lambda: next(
        (n.name for n in descendants(app) if n.getRoleName() == "label" and n.name.startswith("Wrote ")), None))
    # Its first line; "Keep ids from" is still filled, so how the ids were kept follows.
    assert wrote.split("\n")[0].endswith(": 2 devices, 8 tags"), wrote
    written = os.path.join(plant_folder, wrote[len("Wrote "):wrote.index(":")])
    assert os.path.isfile(written), f"the plant file {written!r} was written beside the list"

    # From the button of "Keep ids from", Tab passes the tabs ("Views"), then every control of the page.
    give_keyboard_focus("Convert Zorvan Export to Zorvan SCADA")
    start = ("push button", "Choose the file to keep ids from")
    assert named(app, *start).queryComponent().grabFocus(), "the button takes the focus"
    wait_for("the focus on the button", lambda: focused(app) == start)
    walked = []
    for _ in range(len(PLANT_BUTTONS) + 3):
        before = focused(app)
        press_tab()
        wait_for("the focus to move on", lambda: focused(app) not in (None, before))
        walked.append(focused(app))
    assert walked == [("filler", "Views"), *[("push button", b) for b in PLANT_BUTTONS], ("table", "Plant"),
                      ("push button", "Convert")], walked


def main():
    window_program, cli_program = sys.argv[1], sys.argv[2]
    folder = tempfile.mkdtemp(prefix="zorvan-a11y-")
    export_path = os.path.join(folder, "rio8-export.json")
    with open(export_path, "w", encoding="utf-8") as export:
        json.dump(EXPORT, export)
    check = subprocess.run([cli_program, "--check", export_path], capture_output=True, text=True)
    expected = check.stdout.splitlines()[:-1]  # less the counts line
    assert expected, check.stdout

    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    window = subprocess.Popen([window_program], env=env)
    try:
        app = wait_for("the ZorvanConvert application", the_application, window)
        boxes = {name: wait_for(f"the box {name!r}", lambda name=name: named(app, "text", name))
                 for name in ("File to Import", "IP Address", "Device Name", "Output File")}
        assert text_of(boxes["Device Name"]) == "ZORVAN", text_of(boxes["Device Name"])
        assert not boxes["Output File"].getState().contains(pyatspi.STATE_ENABLED), "the output box is greyed"
        for role, name in (("text", "Import File"), ("list", "Findings")):
            node = named(app, role, name)
            assert node is not None and node.description, f"{role} {name!r} has a description"
        logo = named(app, "image", "ZorvanConvert logo")
        assert logo is not None and logo.description, "the logo is an image with a name and a description"

        boxes["File to Import"].queryEditableText().setTextContents(export_path)
        boxes["IP Address"].queryEditableText().setTextContents("192.168.1.50")
        convert = named(app, "push button", "Convert")
        convert.queryAction().doAction(0)

        caption = f"Findings ({len(expected)})"
        tab = wait_for(f"the tab {caption!r}", lambda: named(app, "page tab", caption))
        tab.queryAction().doAction(0)  # shows the findings, as a click on the tab does
        memo = named(app, "text", "Import File")
        # The memo breaks the lines inside its blocks with LINE SEPARATOR.
        memo_text = text_of(memo).replace("\u2028", "\n")
        assert memo_text.startswith("[\n{\n"), f"the memo shows the import file: {memo_text[:40]!r}"

        findings = named(app, "list", "Findings")
        entries = wait_for("the findings' entries", lambda: [item.name for item in children(findings)])
        assert entries == expected, f"the list reads {entries}, --check prints {expected}"
        output = text_of(boxes["Output File"])
        assert os.path.isfile(output), f"the import file {output!r} was written"
        keep_ids_again(app, output, [cli_program, export_path, "--ip", "192.168.1.50", "-o", "-",
                                     "--reuse-ids", output])

        check_plant(app, folder, export_path, expected)
    finally:
        window.terminate()
        window.wait()
    print(f"read {len(expected)} findings and the plant through the accessibility tree")


if __name__ == "__main__":
    main()
