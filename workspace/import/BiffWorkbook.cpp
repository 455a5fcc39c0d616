#include "workspace/import/BiffWorkbook.h"

#include "platform/CodePage.h"
#include "workspace/import/BiffRecords.h"
#include "workspace/import/LittleEndian.h"
#include "workspace/import/NumberFormat.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace import {
namespace {

enum : uint16_t {
    kFormula = 0x0006, // also Excel 2.1's FORMULA, laid out as its other cells
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kFormula3 = 0x0206, // the older ids of FORMULA, which some writers still use
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kRk = 0x027E,
    kFormula4 = 0x0406,
    kFormat = 0x041E,
    // Excel 2.1-4.0 only
    kInteger2 = 0x0002,
    kNumber2 = 0x0003,
    kLabel2 = 0x0004,
    kBoolErr2 = 0x0005,
    kString2 = 0x0007,
    kFormat3 = 0x001E,
    kXf2 = 0x0043,
    kXf3 = 0x0243,
    kXf4 = 0x0443,
    kSharedFormula = 0x04BC,
    kBof = 0x0809,
};
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kBiff5 = 0x0500; // Excel 5 and Excel 95 (BIFF7) alike
constexpr uint16_t kWorksheetBof = 0x0010;
constexpr int kWorksheetEntry = 0; // a sheet list entry's kind: worksheet (or dialog sheet)
constexpr int kMaxColumns = 256;
constexpr int kMaxRows = 65536;

double rkValue(uint32_t rk) {
    double v;
    if (rk & 2) {
        v = static_cast<double>(static_cast<int32_t>(rk) >> 2);
    } else {
        const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// The texts Excel shows for a truth value and the error values (in Polish, as the program is).
QString boolText(bool value) {
    return value ? QStringLiteral("PRAWDA") : QString::fromUtf8("FAŁSZ");
}
QString errorText(int code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#ZERO!");
    case 0x07:
        return QStringLiteral("#DZIEL/0!");
    case 0x0F:
        return QStringLiteral("#ARG!");
    case 0x17:
        return QStringLiteral("#ADR!");
    case 0x1D:
        return QStringLiteral("#NAZWA?");
    case 0x24:
        return QStringLiteral("#LICZBA!");
    case 0x2A:
        return QStringLiteral("#N/D");
    default:
        return QStringLiteral("#ARG!");
    }
}

// The East-Asian built-in date and time formats, which no FORMAT record spells out and whose code
// depends on the language of Excel.
bool eastAsianDateFormat(int index) {
    return (index >= 27 && index <= 36) || (index >= 50 && index <= 58);
}

QString builtInFormat(int index) {
    switch (index) {
    case 14:
        return QStringLiteral("yyyy-mm-dd");
    case 15:
    case 16:
    case 17:
        return QStringLiteral("d-mmm-yy");
    case 18:
    case 19:
    case 20:
    case 21:
        return QStringLiteral("h:mm:ss");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 22:
        return QStringLiteral("yyyy-mm-dd h:mm");
    default:
        return QStringLiteral("General");
    }
}

struct Globals {
    int biff = 8; // 2, 3, 4, 5 (Excel 5 and 95) or 8 (Excel 97-2003)
    bool date1904 = false;
    CodePageText codePage;
    std::map<int, QString> formats;
    std::vector<int> xfFormats;
    std::vector<QString> strings;
    struct SheetEntry {
        qsizetype start = 0; // where its BOF is
        WorkbookSheet sheet;
    };
    std::vector<SheetEntry> sheets;
    int activeTab = -1;  // none without WINDOW1
    qsizetype cells = 0; // held so far
};

// The code page a FONT record's character set names; 0 for the sets that name none, and for the
// Macintosh and Johab sets, which have no decoder here.
int codePageOfCharset(int charset) {
    const int page = platform::CodePageOfCharset(charset);
    return page == 10000 || page == 1361 ? 0 : page;
}

// The code page of an Excel 5-95 workbook's 8-bit texts: its CODEPAGE record's, else that of the
// first font whose character set names one, else the program's own.
int excel5CodePage(const QByteArray &stream) {
    BiffRecordReader reader(stream, 0);
    BiffRecord r;
    int fromFonts = 0;
    while (reader.Next(r) && r.type != kEof) {
        if (r.type == kCodePage && r.data.size() >= 2)
            return u16(r.data, 0);
        if (r.type == kFont && r.data.size() >= 13 && fromFonts == 0)
            fromFonts = codePageOfCharset(static_cast<unsigned char>(r.data[12]));
    }
    return fromFonts != 0 ? fromFonts : kDefaultCodePage;
}

// Where the sheet whose offset the sheet list gives starts: at its BOF, or at a BOF that ends
// there (one writer gives the offset of the record after it).
qsizetype sheetStart(const QByteArray &stream, uint32_t offset) {
    const qsizetype at = offset;
    if (at + 4 <= stream.size() && u16(stream, at) == kBof)
        return at;
    for (qsizetype size = 4; size <= 20 && at - 4 - size >= 0 && at <= stream.size(); ++size)
        if (u16(stream, at - 4 - size) == kBof && u16(stream, at - 2 - size) == size)
            return at - 4 - size;
    return at;
}

// A string of the workbook's kind: 16-bit characters (BIFF8) or 8-bit in its code page.
bool readString(Globals &g, BiffFragments &f, QString &out, int countBytes) {
    return g.biff == 8 ? f.UnicodeString(out, countBytes) : f.ByteString(out, countBytes, g.codePage);
}

// A number as its number format (by the format's index) shows it.
QString formattedNumber(const Globals &g, int index, double value) {
    const auto it = g.formats.find(index);
    if (it != g.formats.end())
        return NumberCellText(value, it->second, g.date1904);
    if (eastAsianDateFormat(index)) {
        // What the value holds: a date, a time of day or both.
        const bool wholeDays = value == std::floor(value);
        const QString shown = value >= 0 && value < 1 ? QStringLiteral("h:mm:ss")
                              : wholeDays             ? QStringLiteral("yyyy-mm-dd")
                                                      : QStringLiteral("yyyy-mm-dd h:mm:ss");
        return NumberCellText(value, shown, g.date1904);
    }
    return NumberCellText(value, builtInFormat(index), g.date1904);
}

// A number as the number format of its cell style (XF) shows it.
QString numberText(const Globals &g, int xf, double value) {
    return formattedNumber(g, xf >= 0 && xf < int(g.xfFormats.size()) ? g.xfFormats[size_t(xf)] : 0, value);
}

// The shared strings; a damaged tail leaves the strings read before it (a cell that needs a later
// one is refused where it is read).
void readSharedStrings(BiffRecordReader &reader, const QByteArray &first, Globals &g) {
    BiffFragments f;
    f.Add(first);
    qsizetype tableBytes = first.size();
    BiffRecord r;
    while (reader.PeekType() == kContinue && reader.Next(r)) {
        tableBytes += r.data.size();
        f.Add(r.data);
    }
    f.Skip(4); // the count of references
    const std::optional<uint32_t> unique = f.Unsigned(4);
    if (!unique)
        return;
    // Each string takes at least 3 bytes of the table: a count beyond them is a lie.
    g.strings.reserve(std::min<qsizetype>(*unique, tableBytes / 3));
    for (uint32_t i = 0; i < *unique; ++i) {
        QString s;
        if (!f.UnicodeString(s))
            return;
        g.strings.push_back(std::move(s));
    }
}

// The records alike in the globals of every version: EOF and FILEPASS end the reading (Ok and
// Encrypted); DATEMODE (days counted from 1904) and CODEPAGE (of the 8-bit texts) are taken.
std::optional<BiffResult> readCommonRecord(const BiffRecord &r, Globals &g) {
    switch (r.type) {
    case kEof:
        return BiffResult::Ok;
    case kFilePass:
        return BiffResult::Encrypted;
    case kDateMode:
        if (r.data.size() >= 2)
            g.date1904 = u16(r.data, 0) == 1;
        break;
    case kCodePage:
        if (r.data.size() >= 2 && g.biff != 8) // Excel 97-2003 texts are 16-bit
            g.codePage.SetCodePage(u16(r.data, 0));
        break;
    default:
        break;
    }
    return std::nullopt;
}

BiffResult readGlobals(const QByteArray &stream, Globals &g) {
    BiffRecordReader reader(stream, 0);
    BiffRecord r;
    if (!reader.Next(r) || r.type != kBof || r.data.size() < 4)
        return BiffResult::NotBiff;
    const uint16_t version = u16(r.data, 0);
    if (version != kBiff8 && version != kBiff5)
        return BiffResult::NotBiff;
    g.biff = version == kBiff8 ? 8 : 5;
    if (g.biff == 5)
        g.codePage.SetCodePage(excel5CodePage(stream));
    while (reader.Next(r)) {
        if (const std::optional<BiffResult> end = readCommonRecord(r, g))
            return *end;
        const QByteArray &d = r.data;
        switch (r.type) {
        case kWindow1:
            if (d.size() >= 12 && g.activeTab < 0)
                g.activeTab = u16(d, 10);
            break;
        case kFormat: { // a damaged one leaves its cells in the General format
            if (d.size() < 2)
                break;
            BiffFragments f;
            f.Add(d.mid(2));
            QString code;
            if (readString(g, f, code, g.biff == 8 ? 2 : 1))
                g.formats[u16(d, 0)] = code;
            break;
        }
        case kXf: // one kept for every record, so that the later ones keep their numbers
            g.xfFormats.push_back(d.size() >= 4 ? u16(d, 2) : 0);
            break;
        case kBoundSheet: {
            if (d.size() < 6)
                return BiffResult::Broken;
            Globals::SheetEntry e;
            e.start = sheetStart(stream, u32(d, 0));
            e.sheet.Hidden = (static_cast<unsigned char>(d[4]) & 3) != 0;
            e.sheet.Worksheet = static_cast<unsigned char>(d[5]) == kWorksheetEntry;
            BiffFragments f;
            f.Add(d.mid(6));
            if (!readString(g, f, e.sheet.Name, 1)) // the sheet is read under no name
                e.sheet.Name.clear();
            g.sheets.push_back(std::move(e));
            break;
        }
        case kSst:
            if (g.biff == 8)
                readSharedStrings(reader, d, g);
            break;
        default:
            break;
        }
    }
    return BiffResult::Broken; // no EOF
}

// The cells of one worksheet's substream, which ends before `end` (where the next sheet starts);
// charts embedded in it are skipped. A probe only tells whether the sheet holds a cell with text.
class SheetReader {
public:
    enum Mode { Cells, Probe };
    SheetReader(const QByteArray &stream, Globals &g, qsizetype start, qsizetype end, WorkbookSheet &sheet,
                Mode mode = Cells)
        : m_reader(stream, start, end), m_g(g), m_sheet(sheet), m_probe(mode == Probe) {}

    BiffResult Read() {
        BiffRecord r;
        if (!m_reader.Next(r) || r.type != kBof || r.data.size() < 4)
            return BiffResult::Broken;
        if (u16(r.data, 2) != kWorksheetBof) {
            m_sheet.Worksheet = false;
            return BiffResult::Ok;
        }
        int depth = 1;
        while (!m_sheet.HoldsText || !m_probe) {
            if (!m_reader.Next(r))
                return BiffResult::Broken; // no EOF
            if (r.type == kBof) {
                ++depth;
                continue;
            }
            if (r.type == kEof) {
                if (--depth == 0)
                    return BiffResult::Ok;
                continue;
            }
            if (depth != 1)
                continue;
            const BiffResult cell = readCell(r);
            if (cell != BiffResult::Ok)
                return cell;
        }
        return BiffResult::Ok;
    }

    // An Excel 2.1-4.0 file, whose BOF the caller checked: its number formats, cell styles and
    // cells in one stream.
    BiffResult ReadOld() {
        BiffRecord r;
        if (!m_reader.Next(r))
            return BiffResult::Broken;
        int formats = 0; // numbered in the order of their records
        while (m_reader.Next(r)) {
            if (const std::optional<BiffResult> end = readCommonRecord(r, m_g))
                return *end;
            const QByteArray &d = r.data;
            switch (r.type) {
            case kFormat3:
            case kFormat: { // Excel 4.0's starts with two unused bytes
                BiffFragments f;
                f.Add(d.mid(r.type == kFormat ? 2 : 0));
                QString code;
                if (f.ByteString(code, 1, m_g.codePage))
                    m_g.formats[formats] = code;
                ++formats;
                break;
            }
            case kXf2: // Excel 2.1's: the number format in the third byte
                if (m_g.biff == 2)
                    m_g.xfFormats.push_back(d.size() >= 3 ? d[2] & 0x3F : 0);
                break;
            case kXf3:
            case kXf4:
                m_g.xfFormats.push_back(d.size() >= 2 ? static_cast<unsigned char>(d[1]) : 0);
                break;
            default: {
                // Excel 2.1's own cell records; its sheets may hold later versions' cells too.
                const BiffResult cell = m_g.biff == 2 && isBiff2Cell(r.type) ? readBiff2Cell(r) : readCell(r);
                if (cell != BiffResult::Ok)
                    return cell;
            }
            }
        }
        return BiffResult::Broken; // no EOF
    }

private:
    // Excel 2.1's cells: row, column, three bytes of attributes (the number format's index in the
    // second), then the value.
    static bool isBiff2Cell(uint16_t type) {
        return type == kInteger2 || type == kNumber2 || type == kLabel2 || type == kBoolErr2 ||
               type == kFormula;
    }
    BiffResult readBiff2Cell(const BiffRecord &r) {
        const QByteArray &d = r.data;
        if (d.size() < 7)
            return BiffResult::Broken;
        const auto sized = [&d](qsizetype size) { return d.size() >= size; };
        const int row = u16(d, 0), column = u16(d, 2);
        switch (r.type) {
        case kInteger2:
            return sized(9) ? set(row, column, formattedNumber(m_g, d[5] & 0x3F, u16(d, 7)))
                            : BiffResult::Broken;
        case kNumber2:
            return sized(15) ? set(row, column, formattedNumber(m_g, d[5] & 0x3F, f64(d, 7)))
                             : BiffResult::Broken;
        case kLabel2: {
            BiffFragments f;
            f.Add(d.mid(7));
            QString text;
            if (!sized(8) || !f.ByteString(text, 1, m_g.codePage))
                return BiffResult::Broken;
            return set(row, column, text);
        }
        case kBoolErr2:
            if (!sized(9))
                return BiffResult::Broken;
            return set(row, column, d[8] ? errorText(static_cast<unsigned char>(d[7])) : boolText(d[7] != 0));
        case kFormula: {
            if (!sized(15))
                return BiffResult::Broken;
            if (u16(d, 13) != 0xFFFF)
                return set(row, column, formattedNumber(m_g, d[5] & 0x3F, f64(d, 7)));
            if (d[7] == 1 || d[7] == 2)
                return set(row, column,
                           d[7] == 1 ? boolText(d[9] != 0) : errorText(static_cast<unsigned char>(d[9])));
            if (d[7] != 0 || m_reader.PeekType() != kString2)
                return BiffResult::Ok;
            BiffRecord string;
            if (!m_reader.Next(string))
                return BiffResult::Broken;
            BiffFragments f;
            f.Add(string.data);
            QString text;
            if (!f.ByteString(text, 1, m_g.codePage))
                return BiffResult::Broken;
            return set(row, column, text);
        }
        default:
            return BiffResult::Ok;
        }
    }

    BiffResult set(int row, int column, QString text) {
        if (column < 0 || column >= kMaxColumns || row < 0 || row >= kMaxRows)
            return BiffResult::Ok;
        m_sheet.HoldsText = m_sheet.HoldsText || !text.isEmpty();
        if (m_probe)
            return BiffResult::Ok;
        const auto [it, added] = m_sheet.Cells.insert_or_assign({row, column}, std::move(text));
        if (added && ++m_g.cells > kMaxWorkbookCells)
            return BiffResult::TooLarge;
        return BiffResult::Ok;
    }
    BiffResult number(const QByteArray &d, qsizetype at, double value) {
        return set(u16(d, 0), u16(d, 2), numberText(m_g, u16(d, at), value));
    }

    BiffResult readCell(BiffRecord &r) {
        const QByteArray d = r.data;
        switch (r.type) {
        case kLabelSst:
            if (d.size() < 10 || m_g.biff != 8 || u32(d, 6) >= m_g.strings.size())
                return BiffResult::Broken;
            return set(u16(d, 0), u16(d, 2), m_g.strings[u32(d, 6)]);
        case kLabel:
        case kRString: {
            if (d.size() < 8)
                return BiffResult::Broken;
            if (u16(d, 6) == 0) // an empty text, whose flags byte some writers leave out
                return BiffResult::Ok;
            BiffFragments f;
            f.Add(d.mid(6));
            QString text;
            if (!readString(m_g, f, text, 2))
                return BiffResult::Broken;
            return set(u16(d, 0), u16(d, 2), text);
        }
        case kNumber:
            if (d.size() < 14)
                return BiffResult::Broken;
            return number(d, 4, f64(d, 6));
        case kRk:
            if (d.size() < 10)
                return BiffResult::Broken;
            return number(d, 4, rkValue(u32(d, 6)));
        case kMulRk: {
            if (d.size() < 6 || (d.size() - 6) % 6 != 0)
                return BiffResult::Broken;
            const int row = u16(d, 0);
            const int first = u16(d, 2);
            for (qsizetype i = 0; 4 + i * 6 + 6 <= d.size() - 2; ++i) {
                const BiffResult cell = set(
                    row, first + int(i), numberText(m_g, u16(d, 4 + i * 6), rkValue(u32(d, 4 + i * 6 + 2))));
                if (cell != BiffResult::Ok)
                    return cell;
            }
            return BiffResult::Ok;
        }
        case kBoolErr:
            if (d.size() < 8)
                return BiffResult::Broken;
            return set(u16(d, 0), u16(d, 2),
                       d[7] ? errorText(static_cast<unsigned char>(d[6])) : boolText(d[6] != 0));
        case kFormula:
        case kFormula3:
        case kFormula4:
            return formula(d);
        default:
            return BiffResult::Ok;
        }
    }

    // The result saved with a formula (the first 14 bytes are alike in every FORMULA record id).
    BiffResult formula(const QByteArray &d) {
        if (d.size() < 14)
            return BiffResult::Broken;
        const int row = u16(d, 0), column = u16(d, 2);
        if (u16(d, 12) != 0xFFFF)
            return number(d, 4, f64(d, 6));
        switch (static_cast<unsigned char>(d[6])) {
        case 0: { // text: the STRING record after it (a shared or array formula may come between)
            BiffRecord r;
            while (m_reader.PeekType() == kSharedFormula || m_reader.PeekType() == kArray ||
                   m_reader.PeekType() == kTable) {
                if (!m_reader.Next(r))
                    return BiffResult::Broken;
            }
            if (m_reader.PeekType() != kString)
                return BiffResult::Ok;
            if (!m_reader.Next(r))
                return BiffResult::Broken;
            BiffFragments f;
            f.Add(r.data);
            while (m_reader.PeekType() == kContinue) {
                if (!m_reader.Next(r))
                    return BiffResult::Broken;
                f.Add(r.data);
            }
            QString text;
            if (!readString(m_g, f, text, 2))
                return BiffResult::Broken;
            return set(row, column, text);
        }
        case 1:
            return set(row, column, boolText(d[8] != 0));
        case 2:
            return set(row, column, errorText(static_cast<unsigned char>(d[8])));
        default: // 3: an empty text
            return BiffResult::Ok;
        }
    }

    BiffRecordReader m_reader;
    Globals &m_g;
    WorkbookSheet &m_sheet;
    bool m_probe;
};

} // namespace

BiffResult ReadBiffWorkbook(const QByteArray &stream, Workbook &workbook) {
    Globals g;
    const BiffResult globals = readGlobals(stream, g);
    if (globals != BiffResult::Ok)
        return globals;
    // Sheets never overlap: each is read up to the next one's start.
    std::vector<qsizetype> starts;
    for (const Globals::SheetEntry &e : g.sheets)
        starts.push_back(e.start);
    std::sort(starts.begin(), starts.end());
    const auto endOf = [&](qsizetype start) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), start);
        return next == starts.end() ? stream.size() : *next;
    };
    // The sheet read: the active one, else the first visible worksheet, else the first hidden one.
    // Its damage refuses the workbook; a sheet that turns out to be no worksheet passes the choice on.
    std::vector<int> candidates;
    const int count = int(g.sheets.size());
    if (g.activeTab >= 0 && g.activeTab < count && !g.sheets[size_t(g.activeTab)].sheet.Hidden)
        candidates.push_back(g.activeTab);
    for (const bool hidden : {false, true})
        for (int i = 0; i < count; ++i)
            if (g.sheets[size_t(i)].sheet.Hidden == hidden)
                candidates.push_back(i);
    int chosen = -1;
    for (const int i : candidates) {
        WorkbookSheet &sheet = g.sheets[size_t(i)].sheet;
        if (!sheet.Worksheet)
            continue;
        const qsizetype start = g.sheets[size_t(i)].start;
        const BiffResult read = SheetReader(stream, g, start, endOf(start), sheet).Read();
        if (read != BiffResult::Ok)
            return read;
        if (sheet.Worksheet) {
            chosen = i;
            break;
        }
    }
    // The other worksheets are only looked at for a cell with text, as far as they can be read; a
    // sheet start given twice is looked at once.
    std::map<qsizetype, bool> looked;
    if (chosen >= 0)
        looked[g.sheets[size_t(chosen)].start] = g.sheets[size_t(chosen)].sheet.HoldsText;
    for (int i = 0; i < count; ++i) {
        Globals::SheetEntry &e = g.sheets[size_t(i)];
        if (i == chosen || !e.sheet.Worksheet)
            continue;
        const auto [it, first] = looked.try_emplace(e.start, false);
        if (first) {
            SheetReader(stream, g, e.start, endOf(e.start), e.sheet, SheetReader::Probe).Read();
            it->second = e.sheet.HoldsText;
        }
        e.sheet.HoldsText = it->second;
    }
    Workbook out;
    for (Globals::SheetEntry &e : g.sheets)
        out.Sheets.push_back(std::move(e.sheet));
    out.ActiveSheet = chosen;
    workbook = std::move(out);
    return BiffResult::Ok;
}

BiffResult ReadOldExcelSheet(const QByteArray &file, WorkbookSheet &sheet) {
    if (!IsOldExcelFile(file))
        return BiffResult::NotBiff;
    // An Excel 4.0 workbook (several sheets in one file) is not read.
    if (u16(file, 6) != kWorksheetBof)
        return BiffResult::NotBiff;
    Globals g;
    const uint16_t bof = u16(file, 0);
    g.biff = bof == 0x0209 ? 3 : bof == 0x0409 ? 4 : 2;
    WorkbookSheet read;
    const BiffResult result = SheetReader(file, g, 0, file.size(), read).ReadOld();
    if (result == BiffResult::Ok)
        sheet = std::move(read);
    return result;
}

bool IsOldExcelFile(const QByteArray &file) {
    // BOF of BIFF2, BIFF3 and BIFF4 (or the later id with version 0): the record id, then a size of
    // 4 or more, the version and the kind of sheet.
    if (file.size() < 8)
        return false;
    const uint16_t type = u16(file, 0);
    const bool laterBofVersion0 = type == kBof && u16(file, 4) == 0 && u16(file, 6) == kWorksheetBof;
    return (type == 0x0009 || type == 0x0209 || type == 0x0409 || laterBofVersion0) && u16(file, 2) >= 4 &&
           u16(file, 2) <= 16;
}

} // namespace import
