"""Reads an exported workbook with openpyxl and prints what the tests check, as JSON.

Usage: read_export_workbook.py FILE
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
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return {"number": value}
    return value


def colour(value):
    return value.rgb if value is not None and isinstance(value.rgb, str) else None


def describe_cell(cell):
    return {
        "value": cell_value(cell.value),
        "type": cell.data_type,
        "format": cell.number_format,
        "align": cell.alignment.horizontal,
        "bold": bool(cell.font.bold),
        "font": colour(cell.font.color),
        "fill": cell.fill.fill_type,
        "fill_colour": colour(cell.fill.fgColor),
    }


def describe(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        setup = sheet.page_setup
        fit = sheet.sheet_properties.pageSetUpPr
        sheets.append({
            "name": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "widths": [sheet.column_dimensions[letter].width for letter in "ABCDEF"],
            "print_titles": sheet.print_title_rows,
            "paper": int(setup.paperSize) if setup.paperSize is not None else None,
            "orientation": setup.orientation,
            "fit_to_page": bool(fit is not None and fit.fitToPage),
            "fit_width": setup.fitToWidth,
            "fit_height": setup.fitToHeight,
            "rows": [[describe_cell(c) for c in row] for row in sheet.iter_rows()],
        })
    return {"sheets": sheets}


if __name__ == "__main__":
    json.dump(describe(sys.argv[1]), sys.stdout, ensure_ascii=False)
