"""Reads a workbook with openpyxl and prints what the tests check, as JSON.

Usage: read_workbook.py WORKBOOK        -> sheets, frames, title styles and every cell
       read_workbook.py --make PATH A B -> writes a workbook with sheets A, B (for the reader test)
"""
import datetime
import json
import sys

import openpyxl


def cell_value(value):
    if isinstance(value, datetime.datetime):
        return {"datetime": value.isoformat()}
    if isinstance(value, datetime.date):
        return {"date": value.isoformat()}
    return value


def colour(value):
    return value.rgb if value is not None and isinstance(value.rgb, str) else None


def describe(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        title = sheet["A1"]
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "gridlines": sheet.sheet_view.showGridLines is not False,
            "widths": [sheet.column_dimensions[letter].width
                       for letter in "ABCDEFGHIJK"[:sheet.max_column]],
            "title_style": {
                "bold": bool(title.font.bold),
                "font": colour(title.font.color),
                "fill": title.fill.fill_type,
                "fill_colour": colour(title.fill.fgColor),
                "horizontal": title.alignment.horizontal,
                "vertical": title.alignment.vertical,
                "wrap": bool(title.alignment.wrap_text),
            },
            "rows": [[{"value": cell_value(c.value), "format": c.number_format,
                       "align": c.alignment.horizontal} for c in row]
                     for row in sheet.iter_rows()],
        })
    return {"sheets": sheets}


if __name__ == "__main__":
    if sys.argv[1] == "--make":
        book = openpyxl.Workbook()
        book.active.title = sys.argv[3]
        for name in sys.argv[4:]:
            book.create_sheet(name)
        book.save(sys.argv[2])
    else:
        json.dump(describe(sys.argv[1]), sys.stdout, ensure_ascii=False)
