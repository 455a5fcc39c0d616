#!/usr/bin/python3
"""Writes the .xls workbooks of the spreadsheet import tests with xls_writer (BIFF8 in an OLE2
compound file, as Excel 97-2003 saves them). Run from this folder; the workbooks are kept with the
tests. When python3-xlrd is there, every workbook is read back with it as a check.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xls_writer import (FUNC_UPPER, PTG_CONCAT, PTG_MUL, Blank, Formula, Sheet, Styled, Workbook,  # noqa: E402
                        ptg_func, ptg_int, ptg_ref, ptg_str)


def table(rows, first_row=0, first_column=0):
    cells = {}
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            if value is not None:
                cells[(first_row + r, first_column + c)] = value
    return cells


def save(name, sheets, active=0):
    book = Workbook(sheets, active=active)
    book.save(name)
    return book


CAPTIONS = ["Plik", "Tytuł", "Opis"]
# A second sheet that the import must not read.
OTHER = Sheet("Inne", table([["inne.jpg", "inny tytuł"]]))

save("titles.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża", "Słońce i piasek"],
    ["GORY.JPG", "Góry", "Tatry zimą"],
    ["łąka.jpg", "Łąka", "Kwiaty"],
    [None, None, Blank()],
    ["beach.jpg", "Plaża o zmierzchu", "Drugi opis"],
    ["liczby.jpg", 12, 3.5],
])), OTHER])
save("header_only.xls", [Sheet("Opisy", table([CAPTIONS])), OTHER])
# The table starts at B3: the sheet's used range, not A1, gives the caption row and the columns.
save("table_at_b3.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża", "Słońce i piasek"],
    [None, None, None],
    ["GORY.JPG", "Góry", None],
    [None, None, "tylko opis"],
], first_row=2, first_column=1)), OTHER])

# Titles and descriptions computed by formulas: Excel keeps the last result with each formula
# (a number, a text in a STRING record after it, Cyrillic text, an empty text, a truth value).
save("formula_results.xls", [Sheet("Opisy", table([
    CAPTIONS + ["Nazwa"],
    ["beach.jpg", Formula("PLAŻA", ptg_ref(1, 3) + ptg_func(FUNC_UPPER)),
     Formula("Opis: plaża", ptg_str("Opis: ") + ptg_ref(1, 3) + PTG_CONCAT), "plaża"],
    ["gory.jpg", Formula(42, ptg_int(2) + ptg_int(21) + PTG_MUL),
     Formula("Горы зимой", ptg_str("Горы зимой")), "góry"],
    ["pusty.jpg", Formula(None, ptg_str("")), Formula(True, ptg_int(1) + ptg_int(1) + PTG_MUL), None],
])), OTHER])

# A small workbook as Excel saves it: four sheets, names, dates, times and decimals on the first;
# the Workbook stream padded to exactly 4096 bytes beside the summary streams in the mini stream.
names_sheet = Sheet("Arkusz1", table([
    ["Nazwisko", "Data", "Godzina", "Kwota", "Data i godzina"],
    ["Huber", Styled(datetime.date(2007, 1, 14), "m/d/yy"), Styled(datetime.time(8, 30), "h:mm"),
     Styled(3.14, "0.00"), Styled(datetime.datetime(2024, 2, 29, 23, 59, 59), "yyyy-mm-dd hh:mm:ss")],
    ["Äcker", Styled(datetime.date(1999, 12, 31), "yyyy\\-mm\\-dd"), Styled(datetime.time(23, 59, 59), "h:mm:ss"),
     Styled(1234.5, "#,##0.00"), Styled(0.25, "0%")],
    ["Żółć", Styled(datetime.date(1900, 1, 1), "d mmmm yyyy"), Styled(datetime.time(0, 0, 1), '[$-415]h:mm:ss;@'),
     Styled(-0.5, '0.00" zł"'), Styled(45000.5, '"dnia" dd.mm.yyyy')],
]))
book = save("four_sheets_dates_times.xls", [names_sheet, Sheet("Arkusz2"), Sheet("Arkusz3"), Sheet("Arkusz4")])
assert len(book.stream()) == 4096, len(book.stream())

# A tab, an Alt+Enter line break, CR LF and other control characters in cells.
save("control_characters.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża\tnocą", "Słońce\ti piasek\nDruga linia"],
    ["gory.jpg", "Góry\r\nzimą\x01", "Tatry\r\nzimą\x07\x1b\x7f\x85"],
]))])

# The first sheet (the active one) is empty, the data is on the second.
save("data_on_second_sheet.xls", [Sheet("Arkusz1"), Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]]))])

# Saved with the third sheet shown: that is the one read.
save("active_third_sheet.xls", [
    Sheet("Stare", table([CAPTIONS, ["beach.jpg", "stary", "stary opis"]])),
    Sheet("Ukryty", table([CAPTIONS, ["beach.jpg", "ukryty", ""]]), hidden=True),
    Sheet("Nowe", table([CAPTIONS, ["beach.jpg", "nowy", "nowy opis"]])),
], active=2)

# Written by a program that does not pad: the Workbook stream lives in the mini stream.
Workbook([Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]]))]).save("stream_in_mini_stream.xls", pad=False)

# File names only.
save("one_column.xls", [Sheet("Pliki", table([["Plik"], ["beach.jpg"], ["gory.jpg"]]))])

# A description longer than a record: the shared string table goes on in CONTINUE records, the
# long string split in its middle, with 16-bit characters and a string after it.
long_text = ("Zażółć gęślą jaźń. " * 260).strip()
save("long_description.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża", long_text],
    ["gory.jpg", "Góry", "po długim"],
]))])


def check_with_xlrd():
    try:
        import xlrd
    except ImportError:
        print("python3-xlrd is not installed: the workbooks were not read back")
        return
    book = xlrd.open_workbook("formula_results.xls")
    assert book.sheet_by_index(0).row_values(2)[1:3] == [42.0, "Горы зимой"]
    book = xlrd.open_workbook("long_description.xls")
    assert book.sheet_by_index(0).cell_value(1, 2) == long_text
    book = xlrd.open_workbook("four_sheets_dates_times.xls")
    assert book.nsheets == 4 and book.sheet_by_index(0).cell_value(1, 0) == "Huber"
    for name in sorted(os.listdir(".")):
        if name.endswith(".xls"):
            xlrd.open_workbook(name, formatting_info=True)
    print("read back with xlrd", xlrd.__version__)


check_with_xlrd()
