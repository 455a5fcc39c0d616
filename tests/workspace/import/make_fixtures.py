#!/usr/bin/python3
"""Writes the small .xls workbooks of the spreadsheet import tests (needs python3-xlwt).

Run once from this folder; the workbooks are kept with the tests.
"""
import xlwt


def save(name, rows, first_row=0, first_column=0):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Opisy")
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                sheet.write(first_row + r, first_column + c, value)
    # A second sheet that the import must not read.
    book.add_sheet("Inne").write(0, 0, "inne.jpg")
    book.save(name)


save("titles.xls", [
    ["Plik", "Tytuł", "Opis"],
    ["beach.jpg", "Plaża", "Słońce i piasek"],
    ["GORY.JPG", "Góry", "Tatry zimą"],
    ["łąka.jpg", "Łąka", "Kwiaty"],
    [None, None, None],
    ["beach.jpg", "Plaża o zmierzchu", "Drugi opis"],
    ["liczby.jpg", 12, 3.5],
])
save("header_only.xls", [["Plik", "Tytuł", "Opis"]])
# The table starts at B3: the sheet's used range, not A1, gives the caption row and the columns.
save("table_at_b3.xls", [
    ["Plik", "Tytuł", "Opis"],
    ["beach.jpg", "Plaża", "Słońce i piasek"],
    [None, None, None],
    ["GORY.JPG", "Góry", None],
    [None, None, "tylko opis"],
], first_row=2, first_column=1)
