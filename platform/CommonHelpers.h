#pragma once
// Small string and file helpers shared across the program.
#include <QString>

// Turns every pair of path separators into one, left to right (three give two, four give two).
QString CollapseDoubleBackslashes(const QString &path);
// The 18 Polish letters with diacritics become their base letters (through windows-1250).
QString StripPolishDiacritics(const QString &text);
// The file's size / 1024; bytes receives the low 32 bits of the size. 0 and 0 for a missing file.
long double FileSizeKB(const QString &path, quint32 &bytes);
// Each of \ / : * ? " < > | becomes '_'.
QString SanitizeFileName(const QString &name);
// A new GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString NewGuidString();
// The file name part of the path without its last extension.
QString FileNameWithoutExt(const QString &path);
