/*
 * Small helpers for paths, file names, sizes and Polish text: collapsing doubled separators,
 * stripping diacritics by their windows-1250 byte values, giving a file size in kilobytes,
 * replacing characters barred from file names, making a GUID string and taking a base name without
 * its extension.
 */
#include "platform/CommonHelpers.h"

#include "platform/CodePage.h"
#include "platform/Guid.h"

#include <QFileInfo>

QString CollapseDoubleBackslashes(const QString &path) {
    QString out = path;
    // One pass: a replaced pair is not scanned again.
    out.replace(QStringLiteral("//"), QStringLiteral("/"));
    return out;
}

QString StripPolishDiacritics(const QString &text) {
    // Keyed by windows-1250 byte values, not code points, so each character is first turned into
    // its byte.
    static const struct {
        unsigned char from;
        char to;
    } kLetters[] = {{0xB9, 'a'}, {0xEA, 'e'}, {0xF3, 'o'}, {0x9C, 's'}, {0xB3, 'l'}, {0xBF, 'z'},
                    {0x9F, 'z'}, {0xE6, 'c'}, {0xF1, 'n'}, {0xA5, 'A'}, {0xCA, 'E'}, {0xD3, 'O'},
                    {0x8C, 'S'}, {0xA3, 'L'}, {0xAF, 'Z'}, {0x8F, 'Z'}, {0xC6, 'C'}, {0xD1, 'N'}};
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        int b = platform::CharToCodePageByte(out.at(i).unicode(), platform::CodePage::Cp1250);
        if (b < 0x80)
            continue; // ASCII, or a character windows-1250 cannot hold: left as it is
        // All 18 byte values in the table are distinct, so at most one entry matches each
        // character.
        for (const auto &l : kLetters)
            if (b == l.from)
                out[i] = QChar(l.to);
    }
    return out;
}

long double FileSizeKB(const QString &path, quint32 &bytes) {
    bytes = 0;
    QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return 0;
    const quint64 size = static_cast<quint64>(info.size());
    // Sizes of 4 GiB or more wrap in bytes. For example, a 5368709120-byte file gives bytes =
    // 1073741824 but still returns 5242880 KB.
    bytes = static_cast<quint32>(size & 0xFFFFFFFFu);
    return static_cast<long double>(size) * (1.0L / 1024.0L);
}

QString SanitizeFileName(const QString &name) {
    QString out = name;
    for (QChar c : {QChar('\\'), QChar('/'), QChar(':'), QChar('*'), QChar('?'), QChar('"'), QChar('<'), QChar('>'),
                    QChar('|')})
        out.replace(c, QChar('_'));
    return out;
}

QString NewGuidString() { return platform::NewGuidText(); }

QString FileNameWithoutExt(const QString &path) {
    // Only '/' counts as a separator. With none, lastIndexOf gives -1 and the +1 keeps the whole
    // string. For example, "a/b.tar.gz" gives "b.tar", and ".bashrc" gives an empty name.
    QString name = path.mid(path.lastIndexOf('/') + 1);
    qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}
