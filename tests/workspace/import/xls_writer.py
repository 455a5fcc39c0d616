"""A small writer of Excel 97-2003 workbooks (BIFF8 in an OLE2 compound file) for test fixtures,
and of Excel 5-95 ones (BIFF5/BIFF7: 8-bit strings in the workbook's code page, LABEL cells instead
of shared strings, the stream named "Book").

It writes the records and the container as Excel itself saves them: the workbook globals with
fonts, formats, cell styles, sheet list, WINDOW1 (the active tab) and a shared string table split
by CONTINUE records; per sheet INDEX, DIMENSIONS, ROW blocks with DBCELL, RK/MULRK/NUMBER/
LABELSST/BLANK cells, FORMULA records with their cached results (a STRING record after a text
result) and WINDOW2; the Workbook stream padded to 4096 bytes and the two property-set streams in
the mini stream.
"""
import datetime
import struct

# ---------------------------------------------------------------- cell values


class Formula:
    """A formula cell: Excel stores the parsed expression and the value it last computed."""

    def __init__(self, result, tokens, record_id=0x0006):
        self.result = result  # str, float/int, bool or None (an empty text)
        self.tokens = tokens  # the parsed expression (rgce)
        self.record_id = record_id  # 0x0406: the older FORMULA id some writers still use


class Styled:
    """A number shown through a number format (a date, a time, two decimals...)."""

    def __init__(self, value, fmt):
        self.value = value
        self.fmt = fmt


class Blank:
    """A formatted cell without a value."""


class Raw:
    """A cell record written as given (a damaged or unusual one)."""

    def __init__(self, data):
        self.data = data


def excel_serial(value):
    """The day number Excel stores for a date or date-time (1900 date system)."""
    if isinstance(value, datetime.datetime):
        delta = value - datetime.datetime(1899, 12, 30)
        return excel_serial(value.date()) + delta.seconds / 86400.0
    if isinstance(value, datetime.date):
        days = (value - datetime.date(1899, 12, 30)).days
        return days if days >= 61 else days - 1  # Excel counts 29 February 1900
    if isinstance(value, datetime.time):
        return (value.hour * 3600 + value.minute * 60 + value.second) / 86400.0
    raise TypeError(value)


# Parsed-expression tokens for the formulas of the fixtures.
def ptg_ref(row, col):
    return struct.pack("<BHH", 0x24, row, 0xC000 | col)  # relative row and column


def ptg_str(text):
    return bytes([0x17]) + short_unicode(text)


def ptg_int(value):
    return struct.pack("<BH", 0x1E, value)


def ptg_str5(text, codepage):
    """A text constant in an Excel 5-95 formula: 8-bit count and characters in the code page."""
    data = text.encode("cp%d" % codepage)
    return struct.pack("<BB", 0x17, len(data)) + data


PTG_ADD = b"\x03"
PTG_MUL = b"\x05"
PTG_CONCAT = b"\x08"


def ptg_func(index):
    return struct.pack("<BH", 0x41, index)  # tFuncV


FUNC_UPPER = 113

# ---------------------------------------------------------------- strings


def _is_compressible(text):
    return all(ord(ch) < 256 for ch in text)


def _chars(text):
    if _is_compressible(text):
        return 0, text.encode("latin-1")
    return 1, text.encode("utf-16-le")


def short_unicode(text):
    """ShortXLUnicodeString: 8-bit count, flags, characters."""
    flag, data = _chars(text)
    return struct.pack("<BB", len(text), flag) + data


def unicode_string(text):
    """XLUnicodeString: 16-bit count, flags, characters."""
    flag, data = _chars(text)
    return struct.pack("<HB", len(text), flag) + data


# ---------------------------------------------------------------- records

MAX_RECORD = 8224


def record(rtype, data=b""):
    """One record; data longer than a record can hold goes on in CONTINUE records."""
    out = b""
    first = True
    while first or data:
        chunk, data = data[:MAX_RECORD], data[MAX_RECORD:]
        out += struct.pack("<HH", rtype if first else 0x003C, len(chunk)) + chunk
        first = False
    return out


def sst_records(strings, base, flags_only_continue=False):
    """SST and EXTSST. A string that does not fit goes on in a CONTINUE record, which starts
    again with the string's flags byte, as Excel splits it. `base` is the stream offset of SST.
    flags_only_continue: the first split leaves a CONTINUE holding only the flags byte, as some
    writers do."""
    total_refs, unique = strings
    pieces = []  # record bodies
    body = struct.pack("<II", total_refs, len(unique))
    buckets = []
    for index, text in enumerate(unique):
        flag, data = _chars(text)
        width = 2 if flag else 1
        header = struct.pack("<HB", len(text), flag)
        if len(body) + len(header) + width > MAX_RECORD:  # the header never splits
            pieces.append(body)
            body = b""
        if index % 8 == 0:
            start = base + sum(4 + len(p) for p in pieces) + 4 + len(body)
            buckets.append((start, 4 + len(body)))
        body += header
        while data:
            room = (MAX_RECORD - len(body)) // width * width
            if room <= 0:
                pieces.append(body)
                if flags_only_continue:
                    pieces.append(bytes([flag]))
                    flags_only_continue = False
                body = bytes([flag])
                continue
            body += data[:room]
            data = data[room:]
    pieces.append(body)
    out = b""
    for i, piece in enumerate(pieces):
        out += struct.pack("<HH", 0x00FC if i == 0 else 0x003C, len(piece)) + piece
    ext = struct.pack("<H", 8)
    for start, offset in buckets:
        ext += struct.pack("<IHH", start, offset, 0)
    return out + record(0x00FF, ext)


def rk_value(value):
    """The RK form of a number, or None when it has none."""
    if isinstance(value, bool):
        return None
    if isinstance(value, int) and -(1 << 29) <= value < (1 << 29):
        return ((value << 2) | 2) & 0xFFFFFFFF
    if isinstance(value, float):
        if value.is_integer() and -(1 << 29) <= value < (1 << 29):
            return ((int(value) << 2) | 2) & 0xFFFFFFFF
        hundred = value * 100
        if hundred.is_integer() and -(1 << 29) <= hundred < (1 << 29) and int(hundred) / 100 == value:
            return ((int(hundred) << 2) | 3) & 0xFFFFFFFF
        bits = struct.unpack("<Q", struct.pack("<d", value))[0]
        if bits & 0xFFFFFFFF == 0 and (bits >> 32) & 3 == 0:
            return bits >> 32
    return None


# ---------------------------------------------------------------- workbook

BUILTIN_FORMATS = {"General": 0, "0": 1, "0.00": 2, "#,##0": 3, "#,##0.00": 4, "m/d/yy": 14, "h:mm": 20,
                   "h:mm:ss": 21, "m/d/yy h:mm": 22}


class Sheet:
    def __init__(self, name, cells=None, hidden=False, chart=False):
        self.name = name
        self.cells = dict(cells or {})  # (row, column) -> value
        self.hidden = hidden
        self.chart = chart  # a chart sheet (its substream holds no cells)


class Workbook:
    def __init__(self, sheets, active=0, codepage=1200, biff=8, encrypted=False, extra_globals=b"",
                 flags_only_continue=False, codepage_record=True, font_charsets=(0xEE,) * 5, window1=True,
                 offsets_after_bof=False):
        self.sheets = sheets
        self.active = active
        self.codepage = codepage if biff == 8 else (1252 if codepage == 1200 else codepage)
        self.codepage_record = codepage_record  # False: no CODEPAGE record, as some writers leave it out
        self.font_charsets = font_charsets  # the character set of each FONT record
        self.window1 = window1  # False: no WINDOW1 record, so no active tab
        self.offsets_after_bof = offsets_after_bof  # sheet offsets of the record after each BOF
        self.biff = biff
        self.encrypted = encrypted  # a FILEPASS record (the cells are left as they are)
        self.extra_globals = extra_globals  # records written after the cell styles
        self.flags_only_continue = flags_only_continue
        self.custom_formats = {}
        self.xf_of_format = {}
        self.strings = []
        self.string_index = {}
        self.string_refs = 0

    # -- strings of the workbook's kind
    def _text(self, text, count_bytes):
        """A string with a count of count_bytes: BIFF8 16-bit or compressed, BIFF5 in the code page."""
        if self.biff == 8:
            return short_unicode(text) if count_bytes == 1 else unicode_string(text)
        data = text.encode("cp%d" % self.codepage)
        return struct.pack("<B" if count_bytes == 1 else "<H", len(data)) + data

    # -- styles
    def _format_index(self, fmt):
        if isinstance(fmt, int):  # a built-in format no FORMAT record spells out
            return fmt
        if fmt in BUILTIN_FORMATS:
            return BUILTIN_FORMATS[fmt]
        if fmt not in self.custom_formats:
            self.custom_formats[fmt] = 164 + len(self.custom_formats)
        return self.custom_formats[fmt]

    def _xf(self, value):
        if isinstance(value, Styled):
            fmt = self._format_index(value.fmt)
            if fmt not in self.xf_of_format:
                self.xf_of_format[fmt] = 21 + len(self.xf_of_format)
            return self.xf_of_format[fmt]
        return 15

    def _sst(self, text):
        self.string_refs += 1
        if text not in self.string_index:
            self.string_index[text] = len(self.strings)
            self.strings.append(text)
        return self.string_index[text]

    # -- sheet substream
    def _cell_records(self, row, cells):
        """The records of one row's cells, MULRK for runs of RK numbers."""
        out = b""
        columns = sorted(cells)
        i = 0
        while i < len(columns):
            col = columns[i]
            value = cells[col]
            number = value.value if isinstance(value, Styled) else value
            if isinstance(number, (datetime.date, datetime.time)):
                number = excel_serial(number)
            xf = self._xf(value)
            if isinstance(value, Raw):
                out += value.data
            elif isinstance(value, Formula):
                out += self._formula(row, col, xf, value)
            elif isinstance(value, Blank):
                out += record(0x0201, struct.pack("<HHH", row, col, xf))
            elif isinstance(number, str) and self.biff == 5:
                out += record(0x0204, struct.pack("<HHH", row, col, xf) + self._text(number, 2))
            elif isinstance(number, str):
                out += record(0x00FD, struct.pack("<HHHI", row, col, xf, self._sst(number)))
            elif isinstance(number, bool):
                out += record(0x0205, struct.pack("<HHHBB", row, col, xf, int(number), 0))
            elif rk_value(number) is not None:
                run = [(col, xf, rk_value(number))]
                j = i + 1
                while j < len(columns) and columns[j] == run[-1][0] + 1:
                    nxt = cells[columns[j]]
                    n = nxt.value if isinstance(nxt, Styled) else nxt
                    if isinstance(n, (datetime.date, datetime.time)):
                        n = excel_serial(n)
                    if isinstance(nxt, (Formula, Blank, Raw)) or isinstance(n, (str, bool)) or rk_value(n) is None:
                        break
                    run.append((columns[j], self._xf(nxt), rk_value(n)))
                    j += 1
                if len(run) == 1:
                    out += record(0x027E, struct.pack("<HHHI", row, col, xf, run[0][2]))
                else:
                    body = struct.pack("<HH", row, col)
                    for _, x, rk in run:
                        body += struct.pack("<HI", x, rk)
                    body += struct.pack("<H", run[-1][0])
                    out += record(0x00BD, body)
                i = j
                continue
            else:
                out += record(0x0203, struct.pack("<HHHd", row, col, xf, float(number)))
            i += 1
        return out

    def _formula(self, row, col, xf, formula):
        result = formula.result
        after = b""
        if isinstance(result, str):
            value = struct.pack("<BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF)
            after = record(0x0207, self._text(result, 2))
        elif result is None:
            value = struct.pack("<BBBBBBH", 3, 0, 0, 0, 0, 0, 0xFFFF)
        elif isinstance(result, bool):
            value = struct.pack("<BBBBBBH", 1, 0, int(result), 0, 0, 0, 0xFFFF)
        else:
            value = struct.pack("<d", float(result))
        body = struct.pack("<HHH", row, col, xf) + value + struct.pack("<HIH", 0, 0, len(formula.tokens))
        return record(formula.record_id, body + formula.tokens) + after

    def _sheet_stream(self, sheet, start, selected, active):
        """The sheet's substream, placed at stream offset `start`."""
        rows = {}
        for (r, c), v in sheet.cells.items():
            rows.setdefault(r, {})[c] = v
        used = sorted(rows)
        first_row = used[0] if used else 0
        last_row = used[-1] + 1 if used else 0
        first_col = min((c for r in rows.values() for c in r), default=0)
        last_col = max((c for r in rows.values() for c in r), default=-1) + 1

        if sheet.chart:
            return record(0x0809, self._bof(0x0020)) + record(0x1002, b"\x00" * 16) + record(0x000A)
        head = record(0x0809, self._bof(0x0010))
        blocks = [used[i:i + 32] for i in range(0, len(used), 32)]
        index_size = 4 + (16 if self.biff == 8 else 12) + 4 * len(blocks)
        settings = b"".join([
            record(0x000D, struct.pack("<H", 1)),       # CALCMODE: automatic
            record(0x000C, struct.pack("<H", 100)),     # CALCCOUNT
            record(0x000F, struct.pack("<H", 1)),       # REFMODE: A1
            record(0x0011, struct.pack("<H", 0)),       # ITERATION
            record(0x0010, struct.pack("<d", 0.001)),   # DELTA
            record(0x005F, struct.pack("<H", 1)),       # SAVERECALC
            record(0x002A, struct.pack("<H", 0)),       # PRINTHEADERS
            record(0x002B, struct.pack("<H", 0)),       # PRINTGRIDLINES
            record(0x0082, struct.pack("<H", 1)),       # GRIDSET
            record(0x0080, struct.pack("<HHHH", 0, 0, 0, 0)),  # GUTS
            record(0x0225, struct.pack("<HH", 0, 255)),  # DEFAULTROWHEIGHT
            record(0x0081, struct.pack("<H", 0x04C1)),  # WSBOOL
            record(0x0014, b""),                        # HEADER
            record(0x0015, b""),                        # FOOTER
            record(0x0083, struct.pack("<H", 0)),       # HCENTER
            record(0x0084, struct.pack("<H", 0)),       # VCENTER
            record(0x00A1, struct.pack("<HHHHHHHHddH", 9, 100, 1, 1, 1, 0x44, 600, 600, 0.5, 0.5, 1)),  # SETUP
            record(0x0055, struct.pack("<H", 8)),       # DEFCOLWIDTH
            record(0x0200, struct.pack("<IIHHH" if self.biff == 8 else "<HHHHH", first_row, last_row, first_col,
                                       max(last_col, 0), 0)),
        ])
        pos = start + len(head) + index_size + len(settings)
        body = b""
        dbcells = []
        for block in blocks:
            row_records = b""
            for r in block:
                cols = sorted(rows[r])
                row_records += record(0x0208, struct.pack("<HHHHHHI", r, cols[0], cols[-1] + 1, 255, 0, 0, 0x0100))
            first_row_pos = pos + len(body)
            cell_offsets = []
            cells = b""
            for r in block:
                cell_offsets.append(len(cells))
                cells += self._cell_records(r, rows[r])
            body += row_records + cells
            dbcell_pos = pos + len(body)
            # DBCELL: back to the first ROW; then each row's first cell from the one before.
            rel = [len(row_records) - 20] + [cell_offsets[i] - cell_offsets[i - 1] for i in range(1, len(cell_offsets))]
            db = struct.pack("<I", dbcell_pos - first_row_pos)
            for value in rel:
                db += struct.pack("<H", value & 0xFFFF)
            body += record(0x00D7, db)
            dbcells.append(dbcell_pos)
        index = record(0x020B, struct.pack("<IIII" if self.biff == 8 else "<IHHI", 0, first_row, last_row, 0) +
                       b"".join(struct.pack("<I", d) for d in dbcells))
        assert len(index) == index_size
        grbit = 0x06B6 if active else (0x04B6 if selected else 0x00B6)
        if self.biff == 8:
            tail = record(0x023E, struct.pack("<HHHHHHHI", grbit, 0, 0, 64, 0, 0, 0, 0))
        else:
            tail = record(0x023E, struct.pack("<HHHI", grbit, 0, 0, 0))
        tail += record(0x001D, struct.pack("<BHHHHHHBB", 3, 0, 0, 0, 1, 0, 0, 0, 0))  # SELECTION
        tail += record(0x000A)
        return head + index + settings + body + tail

    def _bof(self, kind):
        if self.biff == 8:
            return struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0x000080C1, 0x00000206)
        return struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC)

    def _globals5(self, sheet_offsets):
        """The workbook globals of an Excel 5-95 workbook."""
        access = "Vellumo test".encode("latin-1")
        out = record(0x0809, self._bof(0x0005))
        if self.encrypted:
            out += record(0x002F, struct.pack("<HH", 0x1234, 0xABCD))  # FILEPASS (XOR)
        out += b"".join([
            record(0x005C, struct.pack("<B", len(access)) + access + b" " * (31 - len(access))),  # WRITEACCESS
            self._codepage_record(),
            self._window1(),
            record(0x0022, struct.pack("<H", 0)),  # DATEMODE: 1900
        ])
        out += self._fonts(lambda name: self._text(name, 1))
        for index, text in sorted(((i, f) for f, i in self.custom_formats.items())):
            out += record(0x041E, struct.pack("<H", index) + self._text(text, 1))
        style_xf = struct.pack("<HHHBBII", 0, 0, 0xFFF5, 0x20, 0, 0x000020C0, 0)
        for i in range(15):
            out += record(0x00E0, style_xf)
        out += record(0x00E0, struct.pack("<HHHBBII", 0, 0, 0x0001, 0x20, 0, 0x000020C0, 0))  # 15
        for fmt in (43, 41, 44, 42, 9):
            out += record(0x00E0, struct.pack("<HHHBBII", 1, fmt, 0xFFF5, 0x20, 0xF8, 0x000020C0, 0))
        for fmt, xf in sorted(self.xf_of_format.items(), key=lambda item: item[1]):
            out += record(0x00E0, struct.pack("<HHHBBII", 0, fmt, 0x0001, 0x20, 0x04, 0x000020C0, 0))
        out += record(0x0293, struct.pack("<HBB", 0x8000, 0, 0xFF))  # STYLE: Normal
        out += self.extra_globals
        for sheet, offset in zip(self.sheets, sheet_offsets):
            out += self._boundsheet(sheet, offset)
        out += record(0x008C, struct.pack("<HH", 1, 48))  # COUNTRY
        return out

    def _codepage_record(self):
        return record(0x0042, struct.pack("<H", self.codepage)) if self.codepage_record else b""

    def _window1(self):
        if not self.window1:
            return b""
        return record(0x003D, struct.pack("<HHHHHHHHH", 0x0168, 0x001E, 0x3A98, 0x1F40, 0x0038, self.active, 0, 1,
                                          0x0258))

    def _fonts(self, name_text):
        return b"".join(record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 2, charset, 0) +
                               name_text("Arial")) for charset in self.font_charsets)

    def _boundsheet(self, sheet, offset):
        if self.offsets_after_bof:
            offset += len(record(0x0809, self._bof(0x0010)))
        flags = struct.pack("<BB", 1 if sheet.hidden else 0, 2 if sheet.chart else 0)
        name = self._text(sheet.name, 1) if self.biff == 5 else short_unicode(sheet.name)
        return record(0x0085, struct.pack("<I", offset) + flags + name)

    # -- globals
    def _globals(self, sheet_offsets, sst):
        if self.biff == 5:
            return self._globals5(sheet_offsets), b""
        bof = record(0x0809, self._bof(0x0005))
        access = "Vellumo test".encode("latin-1")
        access = struct.pack("<HB", len(access), 0) + access
        out = bof + b"".join([
            record(0x00E1, struct.pack("<H", 0x04B0)),        # INTERFACEHDR
            record(0x00C1, struct.pack("<H", 0)),             # MMS
            record(0x00E2),                                   # INTERFACEEND
            record(0x005C, access + b" " * (112 - len(access))),  # WRITEACCESS
            self._codepage_record(),
            record(0x0161, struct.pack("<H", 0)),             # DSF
            record(0x013D, b"".join(struct.pack("<H", i + 1) for i in range(len(self.sheets)))),  # TABID
            record(0x009C, struct.pack("<H", 14)),            # FNGROUPCOUNT
            record(0x0019, struct.pack("<H", 0)),             # WINDOWPROTECT
            record(0x0012, struct.pack("<H", 0)),             # PROTECT
            record(0x0013, struct.pack("<H", 0)),             # PASSWORD
            record(0x01AF, struct.pack("<H", 0)),             # PROT4REV
            record(0x01BC, struct.pack("<H", 0)),             # PROT4REVPASS
            self._window1(),
            record(0x0040, struct.pack("<H", 0)),             # BACKUP
            record(0x008D, struct.pack("<H", 0)),             # HIDEOBJ
            record(0x0022, struct.pack("<H", 0)),             # DATEMODE: 1900
            record(0x000E, struct.pack("<H", 1)),             # PRECISION
            record(0x01B7, struct.pack("<H", 0)),             # REFRESHALL
            record(0x00DA, struct.pack("<H", 0)),             # BOOKBOOL
        ])
        out += self._fonts(short_unicode)  # font 4 is never referenced
        builtin_texts = [(5, '#,##0\\ "zł";\\-#,##0\\ "zł"'), (6, '#,##0\\ "zł";[Red]\\-#,##0\\ "zł"'),
                         (7, '#,##0.00\\ "zł";\\-#,##0.00\\ "zł"'), (8, '#,##0.00\\ "zł";[Red]\\-#,##0.00\\ "zł"')]
        for index, text in builtin_texts + sorted(((i, f) for f, i in self.custom_formats.items())):
            out += record(0x041E, struct.pack("<H", index) + unicode_string(text))
        style_xf = bytes.fromhex("00000000F5FF20000000000000000000 0000C020".replace(" ", ""))
        for i in range(15):
            out += record(0x00E0, (struct.pack("<H", 1 if i in (1, 2, 3, 4) else 0)) + style_xf[2:])
        cell_xf = bytes.fromhex("000000000100200000000000000000000000C020")
        out += record(0x00E0, cell_xf)  # 15: the default cell format
        for fmt in (43, 41, 44, 42, 9):  # the built-in styles' formats (comma, currency, percent)
            out += record(0x00E0, struct.pack("<HH", 1, fmt) + bytes.fromhex("F5FF20F800000000000000000000C020"))
        for fmt, xf in sorted(self.xf_of_format.items(), key=lambda item: item[1]):
            out += record(0x00E0, struct.pack("<HH", 0, fmt) + bytes.fromhex("010020000004" + "00" * 8 + "C020"))
        for xf, builtin in ((0x8010, 3), (0x8011, 6), (0x8012, 4), (0x8013, 7), (0x8000, 0), (0x8014, 5)):
            out += record(0x0293, struct.pack("<HBB", xf, builtin, 0xFF))
        out += self.extra_globals
        out += record(0x0160, struct.pack("<H", 0))  # USESELFS
        for sheet, offset in zip(self.sheets, sheet_offsets):
            out += self._boundsheet(sheet, offset)
        out += record(0x008C, struct.pack("<HH", 1, 48))  # COUNTRY
        return out, sst

    def stream(self, pad=True):
        """The Workbook stream, padded to 4096 bytes as Excel does (else it goes to the mini stream)."""
        # Cell records first, so that the strings, formats and cell styles are known.
        for sheet in self.sheets:
            self._sheet_stream(sheet, 0, False, False)
        counted = self.string_refs
        # Sizes do not depend on offsets, so a first pass gives every offset.
        globals_wo_sst, _ = self._globals([0] * len(self.sheets), b"")
        sst_len = len(self._sst_records(counted, 0))
        eof = record(0x000A)
        offset = len(globals_wo_sst) + sst_len + len(eof)
        offsets = []
        bodies = []
        for i, sheet in enumerate(self.sheets):
            self.string_refs = 0
            body = self._sheet_stream(sheet, offset, i == self.active, i == self.active)
            offsets.append(offset)
            bodies.append(body)
            offset += len(body)
        globals_part, _ = self._globals(offsets, b"")
        sst = self._sst_records(counted, len(globals_part))
        data = globals_part + sst + eof + b"".join(bodies)
        return data + b"\x00" * max(0, 4096 - len(data)) if pad else data

    def _sst_records(self, counted, base):
        if self.biff == 5:
            return b""
        return sst_records((counted, self.strings), base, self.flags_only_continue)

    def save(self, path, pad=True, stream_name=None, **container):
        """stream_name: "Workbook" for BIFF8 and "Book" for BIFF5 unless given; container: what
        compound_file takes besides the stream."""
        name = stream_name or ("Workbook" if self.biff == 8 else "Book")
        with open(path, "wb") as f:
            f.write(compound_file(self.stream(pad), name, **container))


# ---------------------------------------------------------------- OLE2 container

SECTOR = 512
MINI = 64
FREE, END, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD


def property_set(fmtid, properties):
    """A property-set stream with one section: (id, VT_I2 / VT_LPSTR value) pairs."""
    entries = b""
    values = b""
    offset = 8 + 8 * len(properties)
    for pid, value in properties:
        if isinstance(value, int):
            data = struct.pack("<HHhH", 2, 0, value, 0)
        else:
            raw = value.encode("cp1252") + b"\x00"
            raw += b"\x00" * (-len(raw) % 4)
            data = struct.pack("<HHI", 30, 0, len(raw)) + raw
        entries += struct.pack("<II", pid, offset + len(values))
        values += data
    section = struct.pack("<II", 8 + len(entries) + len(values), len(properties)) + entries + values
    header = struct.pack("<HHI", 0xFFFE, 0, 0x00020A00) + b"\x00" * 16 + struct.pack("<I", 1)
    return header + fmtid + struct.pack("<I", 48) + section


SUMMARY = bytes.fromhex("E0859FF2F94F6810AB9108002B27B3D9")
DOC_SUMMARY = bytes.fromhex("02D5CDD59C2E1B10939708002B2CF9AE")


def _dir_entry(name, kind, left, right, child, start, size):
    raw = name.encode("utf-16-le")
    entry = raw + b"\x00" * (64 - len(raw))
    entry += struct.pack("<HBBIII", len(raw) + 2 if name else 0, kind, 1, left, right, child)
    entry += b"\x00" * 16 + struct.pack("<I", 0) + b"\x00" * 16
    entry += struct.pack("<IIi", start, size, 0)
    assert len(entry) == 128
    return entry


def compound_file(workbook, stream_name="Workbook", embedded=None, sector_shift=9, mini_shift=6, fat_count=None):
    """embedded: a workbook stream of an embedded object, in a storage of its own beside the
    workbook's stream, named "Workbook"; sector_shift, mini_shift and fat_count: header fields
    written as given (the sectors are 512 bytes and the mini sectors 64 whatever they say)."""
    summary = property_set(SUMMARY, [(1, 1252), (4, "Vellumo"), (18, "Microsoft Excel")])
    doc_summary = property_set(DOC_SUMMARY, [(1, 1252)])
    # The two small streams live in the mini stream, 64-byte sectors.
    mini_data = b""
    mini_fat = []
    mini_starts = []
    small = [summary, doc_summary] + ([workbook] if len(workbook) < 4096 else [])
    for s in small:
        count = -(-len(s) // MINI)
        mini_starts.append(len(mini_fat))
        mini_fat += [len(mini_fat) + i + 1 for i in range(count - 1)] + [END]
        mini_data += s + b"\x00" * (count * MINI - len(s))

    sectors = []  # payload sectors in order
    fat = []

    def place(data):
        count = -(-len(data) // SECTOR)
        start = len(sectors)
        for i in range(count):
            sectors.append(data[i * SECTOR:(i + 1) * SECTOR].ljust(SECTOR, b"\x00"))
            fat.append(start + i + 1 if i < count - 1 else END)
        return start

    wb_start = place(workbook) if len(workbook) >= 4096 else mini_starts[2]
    if embedded is not None:
        embedded += b"\x00" * max(0, 4096 - len(embedded))
        embedded_start = place(embedded)
    mini_stream_start = place(mini_data)
    mini_fat_raw = b"".join(struct.pack("<I", v) for v in mini_fat)
    mini_fat_raw += b"\xff" * (-len(mini_fat_raw) % SECTOR)
    mini_fat_start = place(mini_fat_raw)
    unused_entry = _dir_entry("", 0, FREE, FREE, FREE, 0, 0)
    directory = b"".join([
        _dir_entry("Root Entry", 5, FREE, FREE, 2, mini_stream_start, len(mini_data)),
        _dir_entry(stream_name, 2, FREE, FREE, FREE, wb_start, len(workbook)),
        _dir_entry("\x05SummaryInformation", 2, 1, 3, FREE, mini_starts[0], len(summary)),
        _dir_entry("\x05DocumentSummaryInformation", 2, FREE, 4 if embedded is not None else FREE, FREE,
                   mini_starts[1], len(doc_summary)),
    ])
    if embedded is not None:
        directory += _dir_entry("MBD0001A2B3", 1, FREE, FREE, 5, 0, 0)
        directory += _dir_entry("Workbook", 2, FREE, FREE, FREE, embedded_start, len(embedded))
    directory += unused_entry * (-len(directory) // 128 % 4)
    dir_start = place(directory)
    # FAT sectors go at the end and describe themselves.
    n_fat = 1
    while len(fat) + n_fat > n_fat * (SECTOR // 4):
        n_fat += 1
    fat_start = len(sectors)
    fat += [FATSECT] * n_fat
    fat += [FREE] * (n_fat * (SECTOR // 4) - len(fat))
    fat_raw = b"".join(struct.pack("<I", v) for v in fat)
    for i in range(n_fat):
        sectors.append(fat_raw[i * SECTOR:(i + 1) * SECTOR])
    assert n_fat <= 109
    difat = [fat_start + i for i in range(n_fat)] + [FREE] * (109 - n_fat)
    header = bytes.fromhex("D0CF11E0A1B11AE1") + b"\x00" * 16
    header += struct.pack("<HHHHH", 0x003E, 3, 0xFFFE, sector_shift, mini_shift) + b"\x00" * 6
    header += struct.pack("<IIIIIIIII", 0, n_fat if fat_count is None else fat_count, dir_start, 0, 4096, mini_fat_start,
                          len(mini_fat_raw) // SECTOR, END, 0)
    header += struct.pack("<%dI" % 109, *difat)
    assert len(header) == 512, len(header)
    return header + b"".join(sectors)


# ---------------------------------------------------------------- Excel 2.1-4.0 worksheets


def old_worksheet(biff, cells, codepage=1250, later_cells=False, bof=None, codepage_record=True):
    """An Excel 2.1 (biff 2), 3.0 (3) or 4.0 (4) worksheet file: its records straight in the file,
    every number format (built-in ones too) in a FORMAT record, numbered in their order.
    later_cells: an Excel 2.1 sheet whose texts and numbers are in the records of later versions
    (LABEL 0x0204, NUMBER 0x0203, RK 0x027E, with the index of a cell style), as some exporters write
    them; bof: the BOF record written instead of the version's own; codepage_record: False to leave
    CODEPAGE out."""
    cp = "cp%d" % codepage

    def text(value, count_format):
        data = value.encode(cp)
        return struct.pack(count_format, len(data)) + data

    formats = ["General"]
    for value in cells.values():
        if isinstance(value, Styled) and value.fmt not in formats:
            formats.append(value.fmt)
    bof_id = {2: 0x0009, 3: 0x0209, 4: 0x0409}[biff]
    out = bof or record(bof_id, struct.pack("<HH", 0, 0x0010) + (b"" if biff == 2 else struct.pack("<H", 0)))
    if codepage_record:
        out += record(0x0042, struct.pack("<H", codepage))
    for fmt in formats:
        body = text(fmt, "<B")
        out += record(0x041E, b"\x00\x00" + body) if biff == 4 else record(0x001E, body)
    if biff == 2:
        out += record(0x0031, struct.pack("<HH", 200, 0) + text("Arial", "<B"))
        for i in range(len(formats)):
            out += record(0x0043, struct.pack("<BBBB", 0, 0, i, 0))
    else:
        out += record(0x0231, struct.pack("<HHH", 200, 0, 0x7FFF) + text("Arial", "<B"))
        for i in range(len(formats)):
            out += record(0x0243 if biff == 3 else 0x0443, struct.pack("<BB", 0, i) + b"\x01\x00" + b"\x00" * 8)
    rows = [r for r, _ in cells]
    cols = [c for _, c in cells]
    out += record(0x0000 if biff == 2 else 0x0200,
                  struct.pack("<HHHH", min(rows), max(rows) + 1, min(cols), max(cols) + 1) +
                  (b"" if biff == 2 else b"\x00\x00"))
    for (row, col), value in sorted(cells.items()):
        number = value.value if isinstance(value, Styled) else value
        if isinstance(number, (datetime.date, datetime.time)):
            number = excel_serial(number)
        fmt = formats.index(value.fmt) if isinstance(value, Styled) else 0
        if biff == 2:
            head = struct.pack("<HHBBB", row, col, fmt, fmt, 0)
        else:
            head = struct.pack("<HHH", row, col, fmt)
        later_head = struct.pack("<HHH", row, col, fmt)  # the cell style i has the number format i
        if later_cells and isinstance(number, str):
            out += record(0x0204, later_head + text(number, "<H"))
        elif later_cells and isinstance(number, (int, float)) and not isinstance(number, bool):
            rk = rk_value(number)
            out += (record(0x027E, later_head + struct.pack("<I", rk)) if rk is not None else
                    record(0x0203, later_head + struct.pack("<d", float(number))))
        elif isinstance(value, Formula):
            result = value.result
            after = b""
            if isinstance(result, str):
                cached = struct.pack("<BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF)
                after = record(0x0007, text(result, "<B")) if biff == 2 else record(0x0207, text(result, "<H"))
            elif isinstance(result, bool):
                cached = struct.pack("<BBBBBBH", 1, 0, int(result), 0, 0, 0, 0xFFFF)
            else:
                cached = struct.pack("<d", float(result))
            if biff == 2:
                out += record(0x0006, head + cached + struct.pack("<BB", 0, len(value.tokens)) + value.tokens) + after
            else:
                out += record(0x0206 if biff == 3 else 0x0406,
                              head + cached + struct.pack("<HH", 0, len(value.tokens)) + value.tokens) + after
        elif isinstance(number, str):
            out += record(0x0004, head + text(number, "<B")) if biff == 2 else record(0x0204, head + text(number, "<H"))
        elif isinstance(number, bool):
            out += record(0x0005 if biff == 2 else 0x0205, head + struct.pack("<BB", int(number), 0))
        elif biff == 2 and isinstance(number, int) and 0 <= number < 65536:
            out += record(0x0002, head + struct.pack("<H", number))
        else:
            out += record(0x0003 if biff == 2 else 0x0203, head + struct.pack("<d", float(number)))
    return out + record(0x000A)
