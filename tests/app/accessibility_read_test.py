"""Drives Read device of the real ZorvanConvert through the accessibility
tree, as a screen reader does (AT-SPI): fills "File to Import" with the
import file of a simulated Modbus device on 127.0.0.1, presses Read device,
and reads the "Readings" table's cells, which must be what
`zorvan-convert --probe --csv` reads from the same device.

Usage: accessibility_read_test.py ZORVANCONVERT ZORVAN_CONVERT MODBUS_DEVICE
Run inside an X server and a D-Bus session (run_with_screen_reader_bus.sh).
"""

import csv
import io
import os
import subprocess
import sys
import tempfile

from accessibility_test import named, the_application, wait_for


def table_cells(table):
    """The cells of an AT-SPI table, row by row, as their accessible names; a
    cell of a row still being added reads as empty."""
    grid = table.queryTable()
    cells = [[grid.getAccessibleAt(row, column) for column in range(grid.nColumns)] for row in range(grid.nRows)]
    return [[cell.name if cell is not None else "" for cell in row] for row in cells]


def column_names(table):
    grid = table.queryTable()
    return [grid.getColumnHeader(column).name for column in range(grid.nColumns)]


def main():
    window_program, cli_program, device_program = sys.argv[1], sys.argv[2], sys.argv[3]
    folder = tempfile.mkdtemp(prefix="zorvan-a11y-read-")
    import_path = os.path.join(folder, "plant.json")
    # Three tags, one block each: a coil, a discrete input and holding registers.
    device = subprocess.Popen([device_program, "3", "1", import_path], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    window = None
    try:
        device.stdout.readline()  # "PORT BLOCKS" once it answers
        probe = subprocess.run([cli_program, "--probe", import_path, "--csv"], capture_output=True, text=True)
        assert probe.returncode == 0, probe.stderr
        rows = list(csv.reader(io.StringIO(probe.stdout)))[1:]
        # The table has no Device column for a file of one device.
        expected = [[name, register, kind, value, words, status, note]
                    for _, name, kind, register, words, value, status, note in rows]
        assert len(expected) == 3, probe.stdout

        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        window = subprocess.Popen([window_program], env=env)
        app = wait_for("the ZorvanConvert application", the_application, window)
        export_box = wait_for("the box 'File to Import'", lambda: named(app, "text", "File to Import"))
        export_box.queryEditableText().setTextContents(import_path)
        read = wait_for("the button 'Read device'", lambda: named(app, "push button", "Read device"))
        read.queryAction().doAction(0)

        table = wait_for("the table 'Readings'", lambda: named(app, "table", "Readings"))
        cells = wait_for("every reading", lambda: (lambda got: got if len(got) == 3 and all(r[5] for r in got)
                                                   else None)(table_cells(table)))
        assert column_names(table) == ["Name", "Register", "Type", "Value", "Words", "Status", "Note", "Checked",
                                       "Remark"], column_names(table)
        readings = [row[:7] for row in cells]
        assert readings == expected, f"the table reads {readings}, --probe reads {expected}"
        assert [row[7:] for row in cells] == [["", ""]] * 3, f"nothing is checked yet: {cells}"
        for name in ("Save record\u2026", "Open record\u2026"):
            button = named(app, "push button", name)
            assert button is not None and button.description, f"the button {name!r} is named and described"
    finally:
        if window is not None:
            window.terminate()
            window.wait()
        device.stdin.close()
        device.wait()
    print(f"read {len(expected)} readings through the accessibility tree")


if __name__ == "__main__":
    main()
