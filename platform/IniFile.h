#pragma once
// A small INI file in UTF-8 with the semantics of the Windows private-profile calls:
// section and key names compare without regard to case, values are trimmed and lose one
// pair of enclosing quotes, keys and lines the program does not know are kept as they were.
#include <QString>
#include <QStringList>
#include <vector>

namespace platform {

class FileWriteError;

class IniFile {
public:
    // Reads the file if it exists; a missing or unreadable file gives an empty INI.
    explicit IniFile(QString fileName);

    const QString &fileName() const { return m_fileName; }

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    // Decimal, or hexadecimal with "0x" or "$"; anything else gives def.
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void DeleteKey(const QString &section, const QString &key);

    // Writes the whole file through the verified replacement (WriteFileAtomically); the file gets
    // mode 0600 and its folder is created with mode 0700 when missing. Returns false on failure,
    // with `error` (when given) naming the file and the reason; the old file is then kept whole.
    bool Save(FileWriteError *error = nullptr) const;
    // The file's text as Save() would write it.
    QByteArray ToText() const;

    // Parses the integer forms that ReadInteger accepts.
    static bool ParseInteger(const QString &text, int &value);

private:
    struct Line {
        QString key; // empty for blank lines and comments
        QString value;
        QString raw; // the text of a line that is not a key
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
    };
    const Line *find(const QString &section, const QString &key) const;
    Section &sectionFor(const QString &section);

    QString m_fileName;
    std::vector<Section> m_sections; // the first one, with an empty name, holds lines before any section
};

} // namespace platform
