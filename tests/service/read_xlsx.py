"""Prints a spreadsheet file as JSON: sheet names, and per row of the first sheet each cell's
value (date-times as ISO text) and number format."""
import json
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows = []
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        value = cell.value
        if hasattr(value, "isoformat"):
            value = value.isoformat()
        cells.append({"value": value, "format": cell.number_format, "font": cell.font.name})
    rows.append(cells)
print(json.dumps({"sheets": book.sheetnames, "rows": rows}))
