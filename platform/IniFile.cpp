/*
 * Reads an INI file into sections of lines that keep comments and unknown text verbatim. Keys and
 * sections are looked up case-insensitively, lines are edited in place, and the content is
 * serialised back in file order. Save writes the result atomically with mode 0600. The first
 * section has no name: it holds the lines before any header, and lookups skip it.
 */
#include "platform/IniFile.h"

#include "platform/FileWrite.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform {
namespace {
bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString unquote(QString v) {
    v = v.trimmed();
    // After trimming, one pair of matching quotes is stripped: '  "a b"  ' reads as 'a b', while
    // '"a\'' is kept as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}
} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {
    // The nameless first section collects the lines that come before the first header.
    m_sections.push_back({});
    QFile f(m_fileName);
    // A missing or unreadable file gives an empty IniFile and no error; the first Save creates it.
    if (!f.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace("\r\n", "\n");
    const QStringList lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &raw = lines[i];
        // Text that ends with "\n" splits into a trailing empty string. Dropping it keeps each
        // save from adding a blank line.
        if (i == lines.size() - 1 && raw.isEmpty())
            break; // the final line break
        QString t = raw.trimmed();
        // The header is recognised on the trimmed line, and its name is trimmed too: "[ Main ]"
        // becomes "Main".
        if (t.startsWith('[') && t.endsWith(']')) {
            m_sections.push_back({t.mid(1, t.size() - 2).trimmed(), {}});
            continue;
        }
        qsizetype eq = raw.indexOf('=');
        // A line that starts with ';' stays raw even when it contains '='. A value keeps the raw
        // text after the first '=', including spaces, which unquote trims when the value is read.
        if (eq > 0 && !t.startsWith(';')) {
            QString key = raw.left(eq).trimmed();
            if (!key.isEmpty()) {
                m_sections.back().lines.push_back({key, raw.mid(eq + 1), {}});
                continue;
            }
        }
        // Blank lines, comments and lines such as "  =x", whose key trims to nothing, are kept
        // unchanged for ToText.
        m_sections.back().lines.push_back({{}, {}, raw});
    }
}

const IniFile::Line *IniFile::find(const QString &section, const QString &key) const {
    // Repeated sections are searched in file order, and the first matching key in any of them
    // wins.
    for (const Section &s : m_sections) {
        if (s.name.isEmpty() || !sameName(s.name, section))
            continue;
        for (const Line &l : s.lines)
            if (!l.key.isEmpty() && sameName(l.key, key))
                return &l;
    }
    return nullptr;
}

IniFile::Section &IniFile::sectionFor(const QString &section) {
    for (Section &s : m_sections)
        if (!s.name.isEmpty() && sameName(s.name, section))
            return s;
    // An unknown section is appended at the end, under the name as given.
    m_sections.push_back({section, {}});
    return m_sections.back();
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    const Line *l = find(section, key);
    return l ? unquote(l->value) : def;
}

// Accepts an optional sign and then a "0x" or "$" prefix for hex: "-0x10" gives -16, "$FFFFFFFF"
// gives -1, "+-5" fails, and "2147483648" fails as out of range.
bool IniFile::ParseInteger(const QString &text, int &value) {
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        neg = t.startsWith('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith("0x", Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    } else if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    }
    if (t.isEmpty())
        return false;
    bool ok = false;
    qlonglong v = t.toLongLong(&ok, base);
    if (!ok || t.startsWith('-') || t.startsWith('+'))
        return false;
    if (neg)
        v = -v;
    if (base == 10 && (v < INT32_MIN || v > INT32_MAX))
        return false;
    if (base == 16) {
        if (v > 0xFFFFFFFFLL || v < -0xFFFFFFFFLL)
            return false;
        // Hex between -0xFFFFFFFF and 0xFFFFFFFF keeps its low 32 bits: 0xFFFFFFFF becomes -1 and
        // 0x80000000 becomes INT_MIN.
        v = static_cast<int>(static_cast<quint32>(v)); // hex wraps like a 32-bit value
    }
    value = static_cast<int>(v);
    return true;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    const Line *l = find(section, key);
    int v = 0;
    return l && ParseInteger(unquote(l->value), v) ? v : def;
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const {
    // Any nonzero integer is true; text such as "true" does not parse, so the default is returned.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const { return find(section, key); }

QStringList IniFile::Sections() const {
    QStringList out;
    for (const Section &s : m_sections)
        if (!s.name.isEmpty())
            out << s.name;
    return out;
}

QStringList IniFile::Keys(const QString &section) const {
    QStringList out;
    for (const Section &s : m_sections)
        if (!s.name.isEmpty() && sameName(s.name, section))
            for (const Line &l : s.lines)
                if (!l.key.isEmpty())
                    out << l.key;
    return out;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    // A value is one line: line breaks would split it.
    QString v = value;
    // Both CR and LF become spaces, so "a\r\nb" is stored as "a  b".
    v.replace('\r', ' ').replace('\n', ' ');
    Section &s = sectionFor(section);
    for (Line &l : s.lines) {
        if (!l.key.isEmpty() && sameName(l.key, key)) {
            l.value = v;
            return;
        }
    }
    // Append after the last key, before trailing blank lines.
    auto pos = s.lines.end();
    // Only blank raw lines are skipped, not comments: with "a=1", "", "" in the section, the new
    // key goes directly after "a=1".
    while (pos != s.lines.begin() && (pos - 1)->key.isEmpty() && (pos - 1)->raw.trimmed().isEmpty())
        --pos;
    s.lines.insert(pos, Line{key, v, {}});
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::DeleteKey(const QString &section, const QString &key) {
    for (Section &s : m_sections)
        if (!s.name.isEmpty() && sameName(s.name, section))
            std::erase_if(s.lines, [&](const Line &l) { return !l.key.isEmpty() && sameName(l.key, key); });
}

QByteArray IniFile::ToText() const {
    QString out;
    for (const Section &s : m_sections) {
        if (!s.name.isEmpty())
            out += '[' + s.name + "]\n";
        for (const Line &l : s.lines)
            out += (l.key.isEmpty() ? l.raw : l.key + '=' + l.value) + '\n';
    }
    return out.toUtf8();
}

bool IniFile::Save(FileWriteError *error) const {
    QString folder = QFileInfo(m_fileName).absolutePath();
    // A missing folder is created through EnsurePrivateFolder. If that fails, FailedWriteErrno
    // reports ENOENT while the folder is still absent.
    if (!QFileInfo(folder).isDir() && !EnsurePrivateFolder(folder)) {
        if (error)
            *error = FileWriteError(QStringLiteral("Cannot create folder \"%1\"").arg(folder), m_fileName,
                                    FailedWriteErrno(0, m_fileName));
        return false;
    }
    // The mode 0600 is given explicitly, so even an existing file with wider permissions is saved
    // as 0600.
    return WriteFileAtomically(m_fileName, ToText(), error, 0600);
}

} // namespace platform
