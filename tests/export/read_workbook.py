#!/usr/bin/python3
"""Dumps what the export tests check of a workbook, as JSON on standard output.

For every sheet, in order: its name, the outline property summaryBelow (true, Excel's default,
when the sheet sets none), how many formula cells its XML holds, and every row from 1 to the last one with its
outline level, hidden flag, cell values (texts stay texts) and which cells are bold.

With --parts FILE...: for every file, every part of its archive but the document properties
(which carry the time of writing), by name, as text; for telling two workbooks apart.
"""

import json
import re
import sys
import zipfile

import openpyxl


def formula_counts(path):
    counts = {}
    with zipfile.ZipFile(path) as archive:
        for name in archive.namelist():
            if name.startswith("xl/worksheets/sheet") and name.endswith(".xml"):
                xml = archive.read(name).decode("utf-8")
                counts[name] = len(re.findall(r"<f[ >/]", xml))
    return counts


def dump_sheet(ws):
    outline = ws.sheet_properties.outlinePr
    summary_below = outline is None or outline.summaryBelow is None or bool(outline.summaryBelow)
    rows = []
    empty = ws.max_row == 1 and ws.max_column == 1 and ws.cell(1, 1).value is None
    if not empty:
        for r in range(1, ws.max_row + 1):
            dims = ws.row_dimensions[r]
            cells = [ws.cell(r, c) for c in range(1, ws.max_column + 1)]
            rows.append({
                "level": dims.outline_level or 0,
                "hidden": bool(dims.hidden),
                "values": [c.value for c in cells],
                "types": [c.data_type for c in cells],
                "bold": [bool(c.font.b) for c in cells],
            })
    return {"name": ws.title, "summary_below": summary_below, "rows": rows}


def parts(path):
    with zipfile.ZipFile(path) as archive:
        return {name: archive.read(name).decode("utf-8") for name in archive.namelist()
                if name != "docProps/core.xml"}


def main():
    if sys.argv[1] == "--parts":
        print(json.dumps([parts(path) for path in sys.argv[2:]]))
        return
    path = sys.argv[1]
    book = openpyxl.load_workbook(path)
    sheets = [dump_sheet(ws) for ws in book.worksheets]
    print(json.dumps({"sheets": sheets, "formulas": sum(formula_counts(path).values())}))


if __name__ == "__main__":
    main()
