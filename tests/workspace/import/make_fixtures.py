#!/usr/bin/python3
"""Writes the .xls workbooks of the spreadsheet import tests with xls_writer (BIFF8 in an OLE2
compound file, as Excel 97-2003 saves them, and BIFF5/BIFF7 as Excel 5-95 does). Run from this folder; the workbooks are kept with the
tests.
"""
import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import struct  # noqa: E402

from xls_writer import (FUNC_UPPER, PTG_ADD, PTG_CONCAT, PTG_MUL, Blank, Formula, Raw, Sheet, Styled,  # noqa: E402
                        Workbook, old_worksheet, ptg_func, ptg_int, ptg_ref, ptg_str, ptg_str5, record)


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

# Two columns each: file names with titles only, with descriptions only (one of them empty).
save("file_and_title.xls", [Sheet("Opisy", table([["Plik", "Tytuł"], ["beach.jpg", "Plaża"], ["gory.jpg", "stary tytuł"]]))])
save("file_and_description.xls", [Sheet("Opisy", table([["Plik", "Opis"], ["beach.jpg", "Nowy opis"], ["gory.jpg", None]]))])

# A description longer than a record: the shared string table goes on in CONTINUE records, the
# long string split in its middle, with 16-bit characters and a string after it.
long_text = ("Zażółć gęślą jaźń. " * 260).strip()
save("long_description.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża", long_text],
    ["gory.jpg", "Góry", "po długim"],
]))])


# ---------------------------------------------------------------- Excel 5-95 workbooks

# Excel 95 in Cyrillic (code page 1251), saved with its second sheet shown: formula results (a
# number, a text, a truth value), a text with CR LF, texts another reader garbled, a date and a
# number in formats of their own.
save_cyrillic = Workbook([
    Sheet("Старый", table([["Plik", "Tytul", "Opis"], ["beach.jpg", "stary", "stary opis"]])),
    Sheet("Описания", table([
        ["Plik", "Tytul", "Opis"],
        ["beach.jpg", "Пляж", "Солнце\r\nи песок"],
        ["gory.jpg", Formula("Горы", ptg_str5("Горы", 1251), record_id=0x0006),
         Formula(42.5, ptg_int(85) + ptg_int(2) + PTG_MUL)],
        ["General", "Format", Formula(True, ptg_int(1) + ptg_int(1) + PTG_MUL)],
        ["daty.jpg", Styled(datetime.date(2007, 1, 14), "dd.mm.yyyy"), Styled(3.14159, "0.00")],
    ])),
], active=1, codepage=1251, biff=5)
save_cyrillic.save("excel95_cyrillic.xls")

# Excel 5 in Polish (code page 1250): a caption row and ten rows of ten formula results.
formula_rows = [["Zażółć"] + ["kol%d" % c for c in range(1, 10)]]
for r in range(10):
    formula_rows.append([Formula(r * 10 + c, ptg_int(r * 10) + ptg_int(c) + PTG_ADD) for c in range(10)])
Workbook([Sheet("Formuły", table(formula_rows))], codepage=1250, biff=5).save("excel95_formula_grid.xls")

# Excel 95 protected with a password to open.
Workbook([Sheet("Opisy", table([CAPTIONS[:1] + ["Opis"], ["beach.jpg", "tajne"]]))], codepage=1250, biff=5,
         encrypted=True).save("excel95_encrypted.xls")

# Excel 2.1, 3.0 and 4.0 worksheets (code page 1250): texts, a formula's text and truth value,
# whole and decimal numbers, a date.
OLD_SHEET = table([
    CAPTIONS,
    ["beach.jpg", "Plaża", Formula("Słońce", ptg_int(1))],
    ["gory.jpg", 42, Styled(datetime.date(2007, 1, 14), "dd.mm.yyyy")],
    ["liczby.jpg", 3.5, Formula(True, ptg_int(1))],
])
for biff in (2, 3, 4):
    with open("excel%d_sheet.xls" % biff, "wb") as f:
        f.write(old_worksheet(biff, OLD_SHEET))
# An Excel 4.0 workbook (several sheets in one file) is not read.
with open("excel4_workbook.xls", "wb") as f:
    f.write(record(0x0409, struct.pack("<HHH", 0, 0x0100, 0)) + record(0x000A))

# ---------------------------------------------------------------- unusual Excel 97-2003 workbooks

# A BIFF8 workbook in a stream named "Book", as some other programs write it.
Workbook([Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]]))]).save("biff8_in_book_stream.xls",
                                                                                  stream_name="Book")

# Damaged records that no cell needs: a number format whose text runs past its record...
bad_format = Workbook([Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", 12]]))],
                      extra_globals=record(0x041E, struct.pack("<HHB", 200, 40, 0) + b"0.0"))
bad_format.save("bad_number_format.xls")
# ...an empty LABEL of 8 bytes, without its flags byte...
save("empty_label_record.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża", Raw(record(0x0204, struct.pack("<HHHH", 1, 2, 15, 0)))],
    ["gory.jpg", "Góry", "Tatry"],
]))])
# ...and a shared-string CONTINUE record that holds only the flags byte of a long text going on.
long_text_8bit = "Opis " * 2000
Workbook([Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", "Plaża", long_text_8bit],
    ["gory.jpg", "Góry", "po długim"],
]))], flags_only_continue=True).save("sst_flags_only_continue.xls")

# One cell far out, at IV65536: the used range spans the whole sheet.
save("far_cell.xls", [Sheet("Opisy", {**table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]]), (65535, 255): "daleko"})])

# A whole row of formulas written with the older FORMULA record id 0x0406.
save("formula_record_0406.xls", [Sheet("Opisy", table([
    CAPTIONS,
    ["beach.jpg", Formula("Plaża", ptg_str("Plaża"), record_id=0x0406), Formula(7, ptg_int(7), record_id=0x0406)],
    [Formula("gory.jpg", ptg_str("gory.jpg"), record_id=0x0406), "Góry", "Tatry"],
]))])

# Dates in the East-Asian built-in formats (no FORMAT record names them).
save("east_asian_dates.xls", [Sheet("Daty", table([
    ["Format", "Data"],
    ["27", Styled(datetime.date(1900, 11, 21), 27)],
    ["31", Styled(datetime.date(2024, 2, 29), 31)],
    ["36", Styled(datetime.datetime(2024, 2, 29, 12, 0, 0), 36)],
    ["50", Styled(datetime.date(1999, 12, 31), 50)],
    ["57", Styled(datetime.date(2007, 1, 14), 57)],
    ["58", Styled(datetime.date(2010, 6, 1), 58)],
    ["32", Styled(datetime.time(8, 30), 32)],
]))])

# Numbers as Excel's General format shows them.
NUMBERS = [0.00005, 0.0001, 310101195608230976, 1e-10, 0.1 + 0.2, 123456789012345, 1234567890123456,
           -1234.5678, 1e20, 2 / 3, 0.000000001]
save("number_spellings.xls", [Sheet("Liczby", table([["Liczba"]] + [[float(n)] for n in NUMBERS]))])


# Elapsed times: the built-in format 46 ([h]:mm:ss, which no FORMAT record spells out) and elapsed
# hours, minutes and seconds in formats of their own count the hours past a day.
DAY_AND_A_BIT = 1 + (3600 + 2 * 60 + 3) / 86400.0  # 1 day 1:02:03
save("elapsed_times.xls", [Sheet("Czasy", table([
    ["Format", "Czas"],
    ["46", Styled(1.5, 46)],
    ["46", Styled(100.75, 46)],
    ["[h]:mm", Styled(1.5, "[h]:mm")],
    ["[h]:mm:ss", Styled(0.25, "[h]:mm:ss")],
    ["[mm]:ss", Styled(2.25, "[mm]:ss")],
    ["[m]", Styled(DAY_AND_A_BIT, "[m]")],
    ["[s]", Styled(DAY_AND_A_BIT, "[s]")],
    ["[ss]", Styled(DAY_AND_A_BIT, "[ss]")],
    ["h:mm:ss", Styled(1.5, 21)],
]))])

# Formats as Excel in other languages writes them in FORMAT records: General in their words, and
# dates and times with their own letters beside the codes, bare, escaped, quoted or after a locale.
NOON = datetime.datetime(2020, 1, 1, 12, 0, 0)  # 43831.5
FORMATS_IN_OTHER_LANGUAGES = [
    "General", "Standard", "Ogólny", "Standaard", "Allmänt", "Общий", "Γενικός", "G/標準", "G/通用格式",
    "G/표준", "標準", "dd.mm.yyyy",
    "yyyy年m月d日", "yyyy年mm月", "m月d日", "yyyy년mm월dd일", "h時mm分", "h時mm分ss秒", "yyyy年m月d日 h時mm分",
    "[$-411]ggge年m月d日", "[$-411]yyyy年m月d日;@", "[DBNum1]yyyy年m月d日", "[DBNum1][$-804]h时mm分",
    "yyyy\\年m\\月d\\日", 'yyyy"年"m"月"d"日"', "[h]時mm分", "上午/下午h時mm分",
]
save("formats_in_other_languages.xls", [Sheet("Formaty", table(
    [["Format", "Liczba"]] + [[fmt, Styled(NOON, fmt)] for fmt in FORMATS_IN_OTHER_LANGUAGES]))])


# ---------------------------------------------------------------- the workbook's own stream and code page

# A form whose root holds an Excel 95 "Book" stream (Cyrillic, no CODEPAGE record: the fonts'
# character set 204 names code page 1251) and an embedded object whose storage holds an empty
# "Workbook" stream.
empty_embedded = Workbook([Sheet("Arkusz1")]).stream()
Workbook([Sheet("Форма", table([["Plik", "Tytul"], ["beach.jpg", "Универсальный"]]))], codepage=1251, biff=5,
         codepage_record=False, font_charsets=(204,) * 5).save("form_with_embedded_workbook.xls",
                                                               embedded=empty_embedded)
# Excel 5-95 workbooks without a CODEPAGE record: the first font whose character set names a code
# page gives it (the ANSI and default sets name none); with none, windows-1250.
for name, codepage, charsets, title in [
        ("no_codepage_greek.xls", 1253, (0, 161, 161, 161, 161), "Παραλία"),
        ("no_codepage_central_european.xls", 1250, (1, 238, 204, 0, 0), "Plaża"),
        ("no_codepage_ansi_fonts.xls", 1250, (0,) * 5, "Zażółć gęślą jaźń"),
        ("no_codepage_turkish.xls", 1254, (162,) * 5, "Plajı"),
]:
    Workbook([Sheet("Opisy", table([["Plik", "Tytul"], ["beach.jpg", title]]))], codepage=codepage, biff=5,
             codepage_record=False, font_charsets=charsets).save(name)

# An Excel 3.0 worksheet without a CODEPAGE record (its fonts name no character set): windows-1250.
with open("excel3_no_codepage.xls", "wb") as f:
    f.write(old_worksheet(3, table([["Plik", "Tytul"], ["beach.jpg", "Plaża"]]), codepage_record=False))

# ---------------------------------------------------------------- sheet offsets and Excel 2.1 records

# A writer that gives each sheet's offset as that of the record after its BOF.
for biff in (8, 5):
    Workbook([Sheet("Stare", table([CAPTIONS, ["beach.jpg", "stary", "stary opis"]])),
              Sheet("Nowe", table([CAPTIONS, ["beach.jpg", "nowy", "nowy opis"]]))],
             active=1, biff=biff, codepage=1250, offsets_after_bof=True).save("offsets_after_bof_biff%d.xls" % biff)

# Excel 2.1 sheets whose texts and numbers are in later versions' records, one with a BOF of id
# 0x0809 and version 0.
LATER_CELLS = table([
    CAPTIONS,
    ["beach.jpg", "Plaża", 3.5],
    ["gory.jpg", 42, Styled(datetime.date(2007, 1, 14), "dd.mm.yyyy")],
    ["liczby.jpg", 1e20, Formula(True, ptg_int(1))],
])
with open("excel2_later_cells.xls", "wb") as f:
    f.write(old_worksheet(2, LATER_CELLS, later_cells=True))
with open("excel2_bof_0809.xls", "wb") as f:
    f.write(old_worksheet(2, LATER_CELLS, later_cells=True, bof=record(0x0809, struct.pack("<HHHH", 0, 0x0010, 0, 0))))

# ---------------------------------------------------------------- damage elsewhere, the fallback sheet

# Damage in sheets that are not read: a shared-string index past the table after a good cell, a
# number record cut short.
save("damage_in_other_sheets.xls", [
    Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]])),
    Sheet("Zepsuty", table([["x", Raw(record(0x00FD, struct.pack("<HHHI", 0, 1, 15, 9999)))]])),
    Sheet("Urwany", table([[Raw(record(0x0203, b"\x00\x00"))]])),
])
# The same damage in the sheet that is read refuses the workbook.
save("damaged_active_sheet.xls", [
    Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]])),
    Sheet("Zepsuty", table([["x", Raw(record(0x00FD, struct.pack("<HHHI", 0, 1, 15, 9999)))]])),
], active=1)

# The sheet read when the active tab cannot be: the first visible worksheet.
HIDDEN_FIRST = [Sheet("Ukryty", table([["ukryty.jpg"]]), hidden=True), Sheet("Wykres", chart=True),
                Sheet("Dane", table([["dane.jpg"]])), Sheet("Dalsze", table([["dalsze.jpg"]]))]
save("active_tab_out_of_range.xls", HIDDEN_FIRST, active=9)
save("active_tab_hidden.xls", HIDDEN_FIRST, active=0)
save("active_tab_chart.xls", HIDDEN_FIRST, active=1)
Workbook(HIDDEN_FIRST, window1=False).save("no_window1.xls")

# ---------------------------------------------------------------- compound-file headers

# Header fields that disagree with the file: the workbook is read with 512-byte sectors, 64-byte
# mini sectors and the FAT sectors the header lists.
SMALL = [Sheet("Opisy", table([CAPTIONS, ["beach.jpg", "Plaża", "Opis"]]))]
Workbook(SMALL).save("header_sector_shift.xls", sector_shift=7)
Workbook(SMALL).save("header_mini_shift.xls", pad=False, mini_shift=0)
Workbook(SMALL).save("header_fat_count_high.xls", fat_count=3)
Workbook(SMALL).save("header_fat_count_zero.xls", fat_count=0)

