/*
 * Tokenizes the pattern into literals and wildcards, folds the text the same way, and matches them
 * with a scan that falls back to the last run wildcard. InstallUnicodeLike takes the raw sqlite3
 * handle from the Qt driver and registers likeFunction as like for two and three arguments; that
 * function turns NULLs, an overlong pattern or a bad escape into SQLite's results and otherwise
 * calls LikeMatches.
 */
#include "archive/UnicodeLike.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <vector>

namespace archive {

namespace {

struct PatternToken {
    enum Kind { Literal, AnyOne, AnyRun } kind;
    char32_t folded = 0;
};

// Pattern literals and text both pass through this, so matching is plain equality of folded code
// points.
char32_t fold(char32_t c) {
    return QChar::toCaseFolded(c);
}

// The pattern as tokens; false for an escape character with nothing after it (matches nothing).
bool tokenize(QStringView pattern, std::optional<char32_t> escape, std::vector<PatternToken> &tokens) {
    // Works on code points, so a character outside the BMP is one token and "_" matches it whole.
    const QList<uint> chars = pattern.toUcs4();
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars.at(i);
        // The escape test comes first, so an escaped "%", "_" or escape character becomes a
        // literal.
        if (escape && c == *escape) {
            if (++i == chars.size())
                return false;
            tokens.push_back({PatternToken::Literal, fold(chars.at(i))});
        } else if (c == U'%') {
            // Runs of "%" are one wildcard.
            if (tokens.empty() || tokens.back().kind != PatternToken::AnyRun)
                tokens.push_back({PatternToken::AnyRun});
        } else if (c == U'_') {
            tokens.push_back({PatternToken::AnyOne});
        } else {
            tokens.push_back({PatternToken::Literal, fold(c)});
        }
    }
    return true;
}

// The text is fetched before its byte count, so the count belongs to the UTF-8 form just produced.
QString textOf(sqlite3_value *value) {
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(bytes, sqlite3_value_bytes(value));
}

// like(pattern, text[, escape]) as SQLite calls it for "text LIKE pattern [ESCAPE escape]".
void likeFunction(sqlite3_context *context, int argc, sqlite3_value **argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return; // NULL, as SQLite's own LIKE gives
    // A limit of -1 only reads the connection's setting; the pattern's UTF-8 byte length is
    // compared with it.
    const int maxPattern =
        sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
    if (sqlite3_value_bytes(argv[0]) > maxPattern) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    std::optional<char32_t> escape;
    if (argc == 3) {
        const QList<uint> e = textOf(argv[2]).toUcs4();
        // An empty or longer escape is an error; a single character outside the BMP passes.
        if (e.size() != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e.front();
    }
    sqlite3_result_int(context, LikeMatches(textOf(argv[0]), textOf(argv[1]), escape) ? 1 : 0);
}

} // namespace

bool LikeMatches(QStringView pattern, QStringView text, std::optional<char32_t> escape) {
    std::vector<PatternToken> tokens;
    if (!tokenize(pattern, escape, tokens))
        return false;
    std::vector<char32_t> chars;
    for (const uint c : text.toUcs4())
        chars.push_back(fold(c));

    // Greedy matching that returns to the last "%" on a mismatch: time bounded by
    // pattern length x text length, whatever the pattern.
    const size_t none = static_cast<size_t>(-1);
    // Example: a%c against abcc. a matches; % sets runAt 1 and runText 1; b fails against c, so
    // the run takes b and c matches at t 2; the last c finds no token, the run widens to t 3 and c
    // matches again, ending with p at the end: true.
    size_t p = 0, t = 0, runAt = none, runText = 0;
    while (t < chars.size()) {
        if (p < tokens.size() &&
            (tokens[p].kind == PatternToken::AnyOne ||
             (tokens[p].kind == PatternToken::Literal && tokens[p].folded == chars[t]))) {
            ++p;
            ++t;
        } else if (p < tokens.size() && tokens[p].kind == PatternToken::AnyRun) {
            runAt = p++;
            runText = t;
        } else if (runAt != none) {
            p = runAt + 1;
            t = ++runText;
        } else {
            return false;
        }
    }
    // Trailing runs match the empty rest, so abc% matches abc; an empty pattern matches only empty
    // text.
    while (p < tokens.size() && tokens[p].kind == PatternToken::AnyRun)
        ++p;
    return p == tokens.size();
}

bool InstallUnicodeLike(const QSqlDatabase &db) {
    if (!db.isOpen() || !db.driver())
        return false;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    // The variant holds a sqlite3 pointer, so constData points at that pointer.
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    if (!connection)
        return false;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // If the three-argument form fails, the two-argument one stays installed while false is
    // returned.
    for (const int arguments : {2, 3})
        if (sqlite3_create_function_v2(connection, "like", arguments, flags, nullptr, &likeFunction, nullptr,
                                       nullptr, nullptr) != SQLITE_OK)
            return false;
    return true;
}

} // namespace archive
