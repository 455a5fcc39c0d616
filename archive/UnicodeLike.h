#pragma once
// LIKE for the archive's SQLite connection that ignores the case of every letter. SQLite's own
// LIKE folds only A-Z, so a name filter "łódź" would miss "Łódź".
#include <QSqlDatabase>
#include <QStringView>

#include <optional>

namespace archive {

// SQL LIKE: "%" matches any run of characters, "_" exactly one; the escape character, when given,
// makes the character after it literal. Letters compare by Unicode simple case folding.
bool LikeMatches(QStringView pattern, QStringView text, std::optional<char32_t> escape = std::nullopt);

// Replaces like(pattern, text) and like(pattern, text, escape) on the open SQLite connection, so
// "x LIKE y" and "x LIKE y ESCAPE z" use LikeMatches. False when the connection is no open SQLite
// connection or SQLite refuses the function.
bool InstallUnicodeLike(const QSqlDatabase &db);

} // namespace archive
