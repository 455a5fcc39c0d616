#include "lang/Lang_admin.h"

#include "platform/FileWrite.h"

#include "platform/Paths.h"

#include <QFile>
#include <algorithm>
#include <utility>

namespace {
bool lessNoCase(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
}
// Texts whose Polish wording was corrected after language files had keyed on it: such a file's
// key keeps the earlier wording.
QString storedKeyText(const QString &text) {
    static const std::pair<const char *, const char *> kCorrected[] = {
        {"Ogólne", "Ogóle"},
        {"Lista zdjęć w albumie", "Lista zdjęć w albume"},
        {"Użyj kodowania 128-bitowego", "Użyj kodowania 128 bitowego"},
    };
    for (const auto &[now, stored] : kCorrected)
        if (text == QString::fromUtf8(now))
            return QString::fromUtf8(stored);
    return text;
}
} // namespace

QString LANG_admin::LanguageFilePath(const QString &folder, const QString &code) {
    return platform::JoinPath(platform::JoinPath(folder, QStringLiteral("LANG")),
                              code + QStringLiteral(".txt"));
}

QString LANG_admin::LookupText(const QString &group, const QString &text) {
    if (m_code == QLatin1String("PL"))
        return text;
    const QString key = group + '_' + storedKeyText(text);
    // A key holding "=" can never match: a line's key ends at its first "=".
    if (!key.contains('=')) {
        // Lines with this key all begin with key + "=" and, the table being sorted without regard
        // to case, stand together from the first line not below that prefix.
        const QString prefix = key + '=';
        auto it = std::lower_bound(m_table.cbegin(), m_table.cend(), prefix, lessNoCase);
        if (it != m_table.cend() && it->startsWith(prefix, Qt::CaseInsensitive))
            return it->mid(prefix.size());
    }
    addLine(key + QStringLiteral("=NEW_") + text);
    return text;
}

void LANG_admin::addLine(const QString &line) {
    auto it = std::lower_bound(m_table.begin(), m_table.end(), line, lessNoCase);
    if (it != m_table.end() && it->compare(line, Qt::CaseInsensitive) == 0)
        return;
    m_table.insert(it, line);
}

void LANG_admin::SetLanguage(const QString &folder, const QString &code) {
    if (m_code != QLatin1String("PL"))
        saveTo(LanguageFilePath(folder, m_code)); // a failure is ignored
    m_code = code;
    m_table.clear();
    if (m_code != QLatin1String("PL"))
        loadFrom(LanguageFilePath(folder, m_code));
}

bool LANG_admin::saveTo(const QString &path) const {
    QByteArray data("\xEF\xBB\xBF");
    for (const QString &line : m_table) {
        data += line.toUtf8();
        data += "\r\n";
    }
    return platform::WriteFileAtomically(path, data, nullptr);
}

void LANG_admin::loadFrom(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace('\r', '\n');
    const QStringList lines = text.split('\n');
    for (const QString &line : lines)
        if (!line.isEmpty())
            addLine(line);
}
