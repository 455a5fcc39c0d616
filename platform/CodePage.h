#pragma once
// The Windows 8-bit code pages that the program's 8-bit texts use.
#include <QByteArray>
#include <QString>

namespace platform {

enum class CodePage { Cp1250, Cp1252 };

// UTF-16 to 8-bit. Characters the page cannot hold become '?'; *lossless tells whether all fit.
QByteArray ToCodePage(const QString &text, CodePage page = CodePage::Cp1250, bool *lossless = nullptr);
// 8-bit to UTF-16.
QString FromCodePage(const QByteArray &bytes, CodePage page = CodePage::Cp1250);
// The byte of one character, or -1 when the page has none.
int CharToCodePageByte(char16_t ch, CodePage page = CodePage::Cp1250);
char16_t CodePageByteToChar(unsigned char byte, CodePage page = CodePage::Cp1250);

// The Windows code page a font character set names (EASTEUROPE_CHARSET 238 gives 1250); 0 for the
// sets that name none: ANSI, default, symbol and OEM.
int CodePageOfCharset(int charset);

// The "system code page" of the program: windows-1250.
inline QByteArray ToSystemCodePage(const QString &text, bool *lossless = nullptr) {
    return ToCodePage(text, CodePage::Cp1250, lossless);
}
inline QString FromSystemCodePage(const QByteArray &bytes) { return FromCodePage(bytes, CodePage::Cp1250); }

} // namespace platform
