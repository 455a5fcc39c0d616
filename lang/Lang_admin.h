#pragma once
// The interface language table. "PL" is built in: a lookup returns its Polish source text. Any
// other language is loaded from LANG/<code>.txt beside the program, and every text the file lacks
// is added as "<key>=NEW_<text>", so that saving the table lists what is still to be translated.
#include "platform/ProgramObject.h"

#include <QString>
#include <QStringList>

class LANG_admin {
public:
    LANG_admin() = default;

    // The text for (group, Polish source text) in the current language. A text whose wording was
    // corrected is still looked up under its earlier wording, the key language files hold.
    QString LookupText(const QString &group, const QString &text);
    QString Translate(const QString &group, const QString &text) { return LookupText(group, text); }
    // The same lookup, used where a window's caption is set (group = the window's name).
    QString TranslateFormText(const QString &group, const QString &text) { return LookupText(group, text); }

    // Saves the current language's file (unless "PL"), then switches to code and loads its file
    // (unless "PL"). folder is the program folder; the files live in folder + "LANG/".
    void SetLanguage(const QString &folder, const QString &code);

    const QString &LanguageCode() const { return m_code; }
    // The table's lines in their sorted order.
    const QStringList &Table() const { return m_table; }

    static QString LanguageFilePath(const QString &folder, const QString &code);

private:
    // Adds a line in sorted position; a line equal to one already there (ignoring case) is dropped.
    void addLine(const QString &line);
    bool saveTo(const QString &path) const;
    void loadFrom(const QString &path);

    QString m_code = QStringLiteral("PL");
    QStringList m_table; // sorted without regard to case
};

// The program-wide table (built by main() before any form; a default one in unit tests).
inline LANG_admin &LangAdmin() {
    return platform::ProgramObject<LANG_admin>::Get();
}

inline QString Translate(const QString &group, const QString &text) {
    return LangAdmin().Translate(group, text);
}
inline QString TranslateFormText(const QString &group, const QString &text) {
    return LangAdmin().TranslateFormText(group, text);
}
