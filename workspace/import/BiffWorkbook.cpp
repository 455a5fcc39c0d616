#include "workspace/import/BiffWorkbook.h"

#include "workspace/import/LittleEndian.h"
#include "workspace/import/NumberFormat.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace import {
namespace {

enum : uint16_t {
    kFormula = 0x0006,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kRString = 0x00D6,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kArray = 0x0221,
    kTable = 0x0236,
    kSharedFormula = 0x04BC,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kWorksheetBof = 0x0010;
constexpr int kMaxColumns = 256;

struct Record {
    uint16_t type = 0;
    QByteArray data;
};

// The records of the stream from one offset on.
class RecordReader {
public:
    // Records from `at` up to `end` (the stream's end when negative).
    RecordReader(const QByteArray &stream, qsizetype at, qsizetype end = -1)
        : m_stream(stream), m_at(at), m_end(end < 0 ? stream.size() : std::min(end, stream.size())) {}
    // False at the end; *broken when a record runs past it.
    bool Next(Record &r, bool *broken) {
        if (m_at + 4 > m_end) {
            *broken = true;
            return false;
        }
        r.type = u16(m_stream, m_at);
        const uint16_t size = u16(m_stream, m_at + 2);
        if (m_at + 4 + size > m_end) {
            *broken = true;
            return false;
        }
        r.data = m_stream.mid(m_at + 4, size);
        m_at += 4 + size;
        return true;
    }
    // The type of the next record, 0 at the end.
    uint16_t PeekType() const {
        return m_at + 4 <= m_end ? u16(m_stream, m_at) : 0;
    }

private:
    const QByteArray &m_stream;
    qsizetype m_at;
    qsizetype m_end;
};

// Reads across a record and the CONTINUE records after it. Characters of a string that goes on
// in the next record start there with a fresh flags byte (8- or 16-bit characters).
class Fragments {
public:
    void Add(QByteArray data) { m_parts.push_back(std::move(data)); }
    bool Bytes(qsizetype n, QByteArray &out) {
        out.clear();
        while (n > 0) {
            if (!ensure())
                return false;
            const qsizetype take = std::min(n, m_parts[m_part].size() - m_at);
            out.append(m_parts[m_part].constData() + m_at, take);
            m_at += take;
            n -= take;
        }
        return true;
    }
    bool Skip(qsizetype n) {
        QByteArray ignored;
        while (n > 0) {
            const qsizetype step = std::min<qsizetype>(n, 1 << 16);
            if (!Bytes(step, ignored))
                return false;
            n -= step;
        }
        return true;
    }
    std::optional<uint32_t> Unsigned(int bytes) {
        QByteArray b;
        if (!Bytes(bytes, b))
            return std::nullopt;
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(b[i]);
        return v;
    }
    // A Unicode string's characters: count and width as its header says.
    bool Chars(qsizetype count, bool wide, QString &out) {
        out.clear();
        while (count > 0) {
            if (m_part < m_parts.size() && m_at == m_parts[m_part].size()) {
                // The characters go on in the next record, which starts with their flags.
                ++m_part;
                m_at = 0;
                const std::optional<uint32_t> flags = Unsigned(1);
                if (!flags)
                    return false;
                wide = *flags & 1;
            }
            if (!ensure())
                return false;
            const qsizetype width = wide ? 2 : 1;
            const qsizetype fit = std::min(count, (m_parts[m_part].size() - m_at) / width);
            if (fit == 0)
                return false; // half a character at a record's end
            const char *p = m_parts[m_part].constData() + m_at;
            if (wide) {
                for (qsizetype i = 0; i < fit; ++i)
                    out.append(QChar(qFromLittleEndian<uint16_t>(p + 2 * i)));
            } else {
                out.append(QString::fromLatin1(p, fit));
            }
            m_at += fit * width;
            count -= fit;
        }
        return true;
    }
    // XLUnicodeString (16-bit count) or, with rich and extended parts, XLUnicodeRichExtendedString.
    bool UnicodeString(QString &out, int countBytes = 2) {
        const std::optional<uint32_t> count = Unsigned(countBytes);
        const std::optional<uint32_t> flags = Unsigned(1);
        if (!count || !flags)
            return false;
        uint32_t runs = 0, extended = 0;
        if (*flags & 0x08) {
            const std::optional<uint32_t> r = Unsigned(2);
            if (!r)
                return false;
            runs = *r;
        }
        if (*flags & 0x04) {
            const std::optional<uint32_t> e = Unsigned(4);
            if (!e)
                return false;
            extended = *e;
        }
        return Chars(*count, *flags & 1, out) && Skip(qsizetype(runs) * 4) && Skip(extended);
    }

private:
    bool ensure() {
        while (m_part < m_parts.size() && m_at == m_parts[m_part].size()) {
            ++m_part;
            m_at = 0;
        }
        return m_part < m_parts.size();
    }
    std::vector<QByteArray> m_parts;
    size_t m_part = 0;
    qsizetype m_at = 0;
};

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
    case 45:
    case 46:
    case 47:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("yyyy-mm-dd h:mm");
    default:
        return QStringLiteral("General");
    }
}

struct Globals {
    bool date1904 = false;
    std::map<int, QString> formats;
    std::vector<int> xfFormats;
    std::vector<QString> strings;
    struct SheetEntry {
        uint32_t offset = 0;
        WorkbookSheet sheet;
    };
    std::vector<SheetEntry> sheets;
    int activeTab = 0;
    bool window1Seen = false;
};

QString formatOfXf(const Globals &g, int xf) {
    if (xf < 0 || xf >= int(g.xfFormats.size()))
        return QStringLiteral("General");
    const int index = g.xfFormats[size_t(xf)];
    const auto it = g.formats.find(index);
    return it != g.formats.end() ? it->second : builtInFormat(index);
}

QString numberText(const Globals &g, int xf, double value) {
    return NumberCellText(value, formatOfXf(g, xf), g.date1904);
}

BiffResult readGlobals(const QByteArray &stream, Globals &g) {
    RecordReader reader(stream, 0);
    Record r;
    bool broken = false;
    if (!reader.Next(r, &broken) || r.type != kBof || r.data.size() < 4 || u16(r.data, 0) != kBiff8)
        return BiffResult::NotBiff8;
    while (reader.Next(r, &broken)) {
        const QByteArray &d = r.data;
        switch (r.type) {
        case kEof:
            return BiffResult::Ok;
        case kFilePass:
            return BiffResult::Encrypted;
        case kDateMode:
            if (d.size() >= 2)
                g.date1904 = u16(d, 0) == 1;
            break;
        case kWindow1:
            if (d.size() >= 12 && !g.window1Seen) {
                g.window1Seen = true;
                g.activeTab = u16(d, 10);
            }
            break;
        case kFormat: {
            if (d.size() < 2)
                return BiffResult::Broken;
            Fragments f;
            f.Add(d.mid(2));
            QString code;
            if (!f.UnicodeString(code))
                return BiffResult::Broken;
            g.formats[u16(d, 0)] = code;
            break;
        }
        case kXf:
            if (d.size() < 4)
                return BiffResult::Broken;
            g.xfFormats.push_back(u16(d, 2));
            break;
        case kBoundSheet: {
            if (d.size() < 8)
                return BiffResult::Broken;
            Globals::SheetEntry e;
            e.offset = u32(d, 0);
            e.sheet.Hidden = (static_cast<unsigned char>(d[4]) & 3) != 0;
            Fragments f;
            f.Add(d.mid(6));
            if (!f.UnicodeString(e.sheet.Name, 1))
                return BiffResult::Broken;
            g.sheets.push_back(std::move(e));
            break;
        }
        case kSst: {
            Fragments f;
            f.Add(d);
            while (reader.PeekType() == kContinue) {
                if (!reader.Next(r, &broken))
                    return BiffResult::Broken;
                f.Add(r.data);
            }
            const std::optional<uint32_t> total = f.Unsigned(4);
            const std::optional<uint32_t> unique = f.Unsigned(4);
            if (!total || !unique)
                return BiffResult::Broken;
            // Each string takes at least 3 bytes: a count beyond the data is a lie.
            if (*unique > uint32_t(stream.size() / 3))
                return BiffResult::Broken;
            g.strings.reserve(*unique);
            for (uint32_t i = 0; i < *unique; ++i) {
                QString s;
                if (!f.UnicodeString(s))
                    return BiffResult::Broken;
                g.strings.push_back(std::move(s));
            }
            break;
        }
        default:
            break;
        }
    }
    return BiffResult::Broken; // no EOF
}

bool cellInRange(int column) {
    return column >= 0 && column < kMaxColumns;
}

void setCell(WorkbookSheet &sheet, int row, int column, QString text) {
    if (cellInRange(column))
        sheet.Cells[{row, column}] = std::move(text);
}

// The cells of one worksheet's substream, which ends before `end` (where the next sheet starts);
// charts embedded in it are skipped.
BiffResult readSheet(const QByteArray &stream, const Globals &g, uint32_t offset, qsizetype end,
                     WorkbookSheet &sheet) {
    if (offset >= uint32_t(stream.size()))
        return BiffResult::Broken;
    RecordReader reader(stream, offset, end);
    Record r;
    bool broken = false;
    if (!reader.Next(r, &broken) || r.type != kBof || r.data.size() < 4)
        return BiffResult::Broken;
    if (u16(r.data, 2) != kWorksheetBof) {
        sheet.Worksheet = false;
        return BiffResult::Ok;
    }
    int depth = 1;
    while (reader.Next(r, &broken)) {
        const QByteArray &d = r.data;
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
        switch (r.type) {
        case kLabelSst:
            if (d.size() < 10)
                return BiffResult::Broken;
            if (u32(d, 6) >= g.strings.size())
                return BiffResult::Broken;
            setCell(sheet, u16(d, 0), u16(d, 2), g.strings[u32(d, 6)]);
            break;
        case kLabel:
        case kRString: {
            if (d.size() < 9)
                return BiffResult::Broken;
            Fragments f;
            f.Add(d.mid(6));
            QString text;
            if (!f.UnicodeString(text))
                return BiffResult::Broken;
            setCell(sheet, u16(d, 0), u16(d, 2), text);
            break;
        }
        case kNumber:
            if (d.size() < 14)
                return BiffResult::Broken;
            setCell(sheet, u16(d, 0), u16(d, 2), numberText(g, u16(d, 4), f64(d, 6)));
            break;
        case kRk:
            if (d.size() < 10)
                return BiffResult::Broken;
            setCell(sheet, u16(d, 0), u16(d, 2), numberText(g, u16(d, 4), rkValue(u32(d, 6))));
            break;
        case kMulRk: {
            if (d.size() < 6 || (d.size() - 6) % 6 != 0)
                return BiffResult::Broken;
            const int row = u16(d, 0);
            const int first = u16(d, 2);
            for (qsizetype i = 0; 4 + i * 6 + 6 <= d.size() - 2; ++i)
                setCell(sheet, row, first + int(i),
                        numberText(g, u16(d, 4 + i * 6), rkValue(u32(d, 4 + i * 6 + 2))));
            break;
        }
        case kBoolErr:
            if (d.size() < 8)
                return BiffResult::Broken;
            setCell(sheet, u16(d, 0), u16(d, 2),
                    d[7] ? errorText(static_cast<unsigned char>(d[6])) : boolText(d[6] != 0));
            break;
        case kFormula: {
            if (d.size() < 20)
                return BiffResult::Broken;
            const int row = u16(d, 0), column = u16(d, 2);
            if (u16(d, 12) != 0xFFFF) {
                setCell(sheet, row, column, numberText(g, u16(d, 4), f64(d, 6)));
                break;
            }
            switch (static_cast<unsigned char>(d[6])) {
            case 0: { // text: the STRING record after it (a shared or array formula may come between)
                while (reader.PeekType() == kSharedFormula || reader.PeekType() == kArray ||
                       reader.PeekType() == kTable) {
                    if (!reader.Next(r, &broken))
                        return BiffResult::Broken;
                }
                if (reader.PeekType() != kString)
                    break;
                if (!reader.Next(r, &broken))
                    return BiffResult::Broken;
                Fragments f;
                f.Add(r.data);
                while (reader.PeekType() == kContinue) {
                    if (!reader.Next(r, &broken))
                        return BiffResult::Broken;
                    f.Add(r.data);
                }
                QString text;
                if (!f.UnicodeString(text))
                    return BiffResult::Broken;
                setCell(sheet, row, column, text);
                break;
            }
            case 1:
                setCell(sheet, row, column, boolText(d[8] != 0));
                break;
            case 2:
                setCell(sheet, row, column, errorText(static_cast<unsigned char>(d[8])));
                break;
            default: // 3: an empty text
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    return BiffResult::Broken; // no EOF
}

} // namespace

BiffResult ReadBiff8Workbook(const QByteArray &stream, Workbook &workbook) {
    Globals g;
    const BiffResult globals = readGlobals(stream, g);
    if (globals != BiffResult::Ok)
        return globals;
    Workbook out;
    // Sheets never overlap: each is read up to the next one's start, so a damaged sheet list
    // cannot make the same records be read over and over.
    std::vector<uint32_t> starts;
    for (const Globals::SheetEntry &e : g.sheets)
        starts.push_back(e.offset);
    std::sort(starts.begin(), starts.end());
    if (std::adjacent_find(starts.begin(), starts.end()) != starts.end())
        return BiffResult::Broken;
    for (Globals::SheetEntry &e : g.sheets) {
        const auto next = std::upper_bound(starts.begin(), starts.end(), e.offset);
        const qsizetype end = next == starts.end() ? stream.size() : qsizetype(*next);
        const BiffResult sheet = readSheet(stream, g, e.offset, end, e.sheet);
        if (sheet != BiffResult::Ok)
            return sheet;
        out.Sheets.push_back(std::move(e.sheet));
    }
    out.ActiveSheet = g.activeTab;
    workbook = std::move(out);
    return BiffResult::Ok;
}

} // namespace import
