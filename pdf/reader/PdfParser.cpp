/*
 * Parses PDF syntax out of a file held in memory. A position moves over the data while SkipWhite,
 * token and peekKeyword find the pieces. parseValue dispatches on the first byte to the readers of
 * names, strings, hex strings, arrays, dictionaries, numbers and keywords, which recurse with a
 * depth count. Each value built passes through counted, so the budget is charged for every object,
 * and dictionaries also take an entry size for each distinct key. ParseValue and
 * ParseIndirectObject turn std::bad_alloc into TLoadLimitError, while syntax errors leave as
 * platform::Exception.
 */
#include "pdf/reader/PdfParser.h"

#include "pdf/objects/PdfTypes.h"
#include "platform/Exception.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace pdf {
namespace {

// Every syntax error leaves through here as platform::Exception carrying a fixed Latin-1 message.
[[noreturn]] void fail(const char *text) {
    throw platform::Exception(QString::fromLatin1(text));
}

// Every byte up to the space counts as white space, control bytes and NUL included.
bool isWhite(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// NUL is ruled out first because strchr would otherwise match the terminating zero of the
// delimiter string.
bool isDelimiter(char c) {
    return c != '\0' && std::strchr("()<>[]{}/%", c) != nullptr;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool allDigits(const QByteArray &t) {
    // An empty text is never a number, so a missing token cannot pass as digits.
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (!isDigit(c))
            return false;
    return true;
}

// Whole number text with an optional sign; fails on anything else or on overflow.
std::int64_t toInteger(const QByteArray &text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i >= text.size())
        fail("Invalid number");
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            fail("Invalid number");
        // The check runs before the multiplication, so value * 10 + 9 never exceeds the int64
        // maximum. A 20-digit text fails here, and the negation below cannot overflow.
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10)
            fail("Number out of range");
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

} // namespace

void TPdfParser::Seek(qint64 pos) {
    // Seeking to exactly the size is allowed and leaves the parser AtEnd.
    if (pos < 0 || pos > m_data.size())
        fail("Offset outside the file");
    m_pos = pos;
}

void TPdfParser::SkipWhite() {
    while (m_pos < m_data.size()) {
        const char c = m_data[m_pos];
        if (isWhite(c)) {
            ++m_pos;
        } else if (c == '%') {
            // A comment runs to the end of its line; the CR or LF that ends it is then skipped as
            // white on the next pass.
            while (m_pos < m_data.size() && m_data[m_pos] != '\r' && m_data[m_pos] != '\n')
                ++m_pos;
        } else {
            break;
        }
    }
}

QByteArray TPdfParser::ReadLine() {
    const qint64 start = m_pos;
    while (m_pos < m_data.size() && m_data[m_pos] != '\r' && m_data[m_pos] != '\n')
        ++m_pos;
    const QByteArray line = m_data.mid(start, m_pos - start);
    if (m_pos < m_data.size()) {
        // CR LF counts as one line end, and a lone CR or LF counts as one too. At the end of the
        // data nothing is skipped.
        if (m_data[m_pos] == '\r' && at(m_pos + 1) == '\n')
            ++m_pos;
        ++m_pos;
    }
    return line;
}

// Returns an empty text when the position is on white space or a delimiter; callers check for
// that.
QByteArray TPdfParser::token() {
    const qint64 start = m_pos;
    while (m_pos < m_data.size() && !isWhite(m_data[m_pos]) && !isDelimiter(m_data[m_pos]))
        ++m_pos;
    return m_data.mid(start, m_pos - start);
}

// The file's bytes are lowercased before comparing, so keywords must be passed in lowercase and
// match in any case. A white byte, a delimiter or the end of the data must follow, so "objx" is
// not "obj".
bool TPdfParser::peekKeyword(const char *keyword) const {
    const qint64 n = static_cast<qint64>(std::strlen(keyword));
    if (m_pos + n > m_data.size())
        return false;
    for (qint64 i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(m_data[m_pos + i])) != keyword[i])
            return false;
    const char after = at(m_pos + n);
    return m_pos + n >= m_data.size() || isWhite(after) || isDelimiter(after);
}

bool TPdfParser::ReadObjectHeader(TPdfObjectNumber &id) {
    // The position goes back to start on every failure, so callers can probe for a header without
    // losing their place.
    const qint64 start = m_pos;
    SkipWhite();
    const QByteArray number = token();
    SkipWhite();
    const QByteArray generation = token();
    SkipWhite();
    if (allDigits(number) && allDigits(generation) && peekKeyword("obj")) {
        const std::int64_t n = toInteger(number), g = toInteger(generation);
        // An object number outside 1 to int32 max, or a generation above 65535, counts as no
        // header at all.
        if (n > 0 && n <= std::numeric_limits<std::int32_t>::max() && g <= 65535) {
            // Steps over the three bytes of "obj" that peekKeyword matched.
            m_pos += 3;
            id = {static_cast<std::int32_t>(n), static_cast<std::int32_t>(g)};
            return true;
        }
    }
    m_pos = start;
    return false;
}

std::int64_t TPdfParser::ParseInteger() {
    SkipWhite();
    return toInteger(token());
}

void TPdfParser::outOfMemory() const {
    // With a budget, an allocation failure raises the budget's own refusal, so it reads the same
    // as an exhausted budget.
    if (m_budget)
        m_budget->Refuse();
    throw TLoadLimitError(QStringLiteral("Out of memory"));
}

std::unique_ptr<TPdfObject> TPdfParser::ParseValue(TPdfObject *parent, bool *linearized) {
    try {
        // The catch covers the whole recursive parse; outOfMemory never returns, so no return
        // statement follows it.
        return parseValue(parent, 0, linearized);
    } catch (const std::bad_alloc &) {
        outOfMemory();
    }
}

std::unique_ptr<TPdfObject> TPdfParser::parseValue(TPdfObject *parent, int depth, bool *linearized) {
    // The top value has depth 0 and each array or dictionary level adds one. Nesting deeper than
    // kMaxDepth fails before the call stack can grow further.
    if (depth > kMaxDepth)
        fail("Objects nested too deeply");
    SkipWhite();
    if (AtEnd())
        fail("Unexpected end of file");
    const char c = m_data[m_pos];
    if (c == '/')
        return counted(std::make_unique<TPdfNameObject>(parent, parseName()));
    if (c == '(')
        return counted(parseLiteral(parent));
    // A single "<" opens a hex string and "<<" opens a dictionary. This test must come before the
    // dictionary test, since both start with '<'.
    if (c == '<' && at(m_pos + 1) != '<')
        return counted(parseHex(parent));
    // Arrays and dictionaries are counted inside their own readers, before any of their items.
    if (c == '[')
        return parseArray(parent, depth);
    if (c == '<')
        return parseDictionary(parent, depth, linearized);
    // A leading digit, sign or point goes to the number reader, which also recognises references.
    if (isDigit(c) || c == '-' || c == '+' || c == '.')
        return counted(parseNumberOrLink(parent));
    // Keywords match in any case, so "TRUE" and "Null" parse.
    const QByteArray word = token().toLower();
    if (word == "true" || word == "false")
        return counted(std::make_unique<TPdfBooleanObject>(parent, word == "true"));
    if (word == "null") {
        auto n = std::make_unique<TPdfNullObject>();
        n->Parent = parent;
        return counted(std::move(n));
    }
    fail("Unexpected token");
}

std::unique_ptr<TPdfObject> TPdfParser::parseArray(TPdfObject *parent, int depth) {
    ++m_pos; // "["
    auto array = counted(std::make_unique<TPdfArrayObject>(parent));
    for (;;) {
        SkipWhite();
        if (AtEnd())
            fail("Unexpected end of file");
        if (m_data[m_pos] == ']') {
            ++m_pos;
            return array;
        }
        // Items get depth + 1 and no linearized pointer, so /Linearized is noticed only among the
        // keys of the outermost dictionary.
        std::unique_ptr<TPdfObject> item = parseValue(array.get(), depth + 1, nullptr);
        item->Parent = array.get();
        array->AddObject(std::move(item));
    }
}

std::unique_ptr<TPdfObject> TPdfParser::parseDictionary(TPdfObject *parent, int depth, bool *linearized) {
    m_pos += 2; // "<<"
    auto dict = counted(std::make_unique<TPdfDictionaryObject>(parent));
    // The entries are gathered first: a repeated key replaces the earlier value in its place, and a
    // dictionary of many keys finds them through the index instead of a search of every entry.
    constexpr std::size_t kSearchedEntries = 16;
    std::vector<std::pair<QByteArray, std::unique_ptr<TPdfObject>>> entries;
    QHash<QByteArray, std::size_t> index;
    // Up to kSearchedEntries entries are searched one by one, and a missing key yields
    // entries.size(). When the 18th key arrives, find sees 17 entries, builds the index from all
    // of them once, and from then on each new key is inserted with its position.
    const auto find = [&](const QByteArray &key) -> std::size_t {
        if (entries.size() <= kSearchedEntries) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].first == key)
                    return i;
            return entries.size();
        }
        if (index.isEmpty())
            for (std::size_t i = 0; i < entries.size(); ++i)
                index.insert(entries[i].first, i);
        return index.value(key, entries.size());
    };
    for (;;) {
        SkipWhite();
        if (AtEnd())
            fail("Unexpected end of file");
        if (m_data[m_pos] == '>') {
            if (at(m_pos + 1) != '>')
                fail("Invalid dictionary end");
            m_pos += 2;
            // Entries go to the dictionary in order of first appearance, and only after the
            // closing ">>" is read.
            for (auto &[key, value] : entries)
                dict->AppendValue(key, std::move(value));
            return dict;
        }
        if (m_data[m_pos] != '/')
            fail("Dictionary key expected");
        const QByteArray key = parseName();
        // The key is compared without regard to case.
        if (linearized && key.compare("Linearized", Qt::CaseInsensitive) == 0)
            *linearized = true;
        std::unique_ptr<TPdfObject> value = parseValue(dict.get(), depth + 1, nullptr);
        value->Parent = dict.get();
        // Every value stored inside a dictionary is marked as not indirect.
        value->IsIndirect = false;
        const std::size_t at = find(key);
        // A repeated key keeps its first position and takes the later value, and no entry size is
        // charged for it.
        if (at < entries.size()) {
            entries[at].second = std::move(value);
            continue;
        }
        if (m_budget)
            m_budget->Take(EntrySize(key));
        entries.emplace_back(key, std::move(value));
        // Until the index has been built, new keys are found by the linear search alone.
        if (!index.isEmpty())
            index.insert(key, at);
    }
}

std::unique_ptr<TPdfObject> TPdfParser::parseNumberOrLink(TPdfObject *parent) {
    const QByteArray first = token();
    if (allDigits(first)) {
        // "n g R"?
        const qint64 after = m_pos;
        SkipWhite();
        const QByteArray second = token();
        if (allDigits(second)) {
            SkipWhite();
            if (peekKeyword("r")) {
                ++m_pos;
                const std::int64_t n = toInteger(first), g = toInteger(second);
                // Reference numbers above the int32 maximum fail rather than being truncated.
                if (n > std::numeric_limits<std::int32_t>::max() ||
                    g > std::numeric_limits<std::int32_t>::max())
                    fail("Reference out of range");
                auto link = std::make_unique<TPdfLink>(
                    TPdfObjectNumber{static_cast<std::int32_t>(n), static_cast<std::int32_t>(g)});
                link->Parent = parent;
                return link;
            }
        }
        m_pos = after;
    }
    const qsizetype point = first.indexOf('.');
    // With no point, the token is a signed integer checked by toInteger, so "1e5" fails.
    if (point < 0)
        return TPdfNumericObject::Integer(parent, toInteger(first));
    // A real number: sign, digits, one point, digits; kept at double precision, every digit counted.
    QByteArray whole = first.left(point);
    const QByteArray fraction = first.mid(point + 1);
    const bool negative = whole.startsWith('-');
    if (whole.startsWith('-') || whole.startsWith('+'))
        whole.remove(0, 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || (!whole.isEmpty() && !allDigits(whole)) ||
        (!fraction.isEmpty() && !allDigits(fraction)))
        fail("Invalid number");
    // The result is discarded; the call only fails when the whole part is outside the int64 range.
    toInteger(whole.isEmpty() ? QByteArray("0") : whole); // the whole part stays in range
    // For example, "-.5" leaves an empty whole part after the sign, giving digits "0.5" and the
    // value 0.5, which is returned as -0.5.
    const QByteArray digits = (whole.isEmpty() ? QByteArray("0") : whole) + '.' + fraction;
    double value = 0;
    const auto r = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    // Too many leading zeros to hold is zero.
    if (r.ec == std::errc::result_out_of_range)
        value = 0;
    else if (r.ec != std::errc() || r.ptr != digits.constData() + digits.size())
        fail("Invalid number");
    return TPdfNumericObject::Real(parent, negative ? -value : value);
}

QByteArray TPdfParser::parseName() {
    // A "/" followed at once by white space or a delimiter yields an empty name.
    ++m_pos; // the solidus
    QByteArray name;
    while (m_pos < m_data.size() && !isWhite(m_data[m_pos]) && !isDelimiter(m_data[m_pos])) {
        const char c = m_data[m_pos++];
        // "#xx" stands for one byte; the writer escapes such bytes again.
        if (c == '#' && HexDigitValue(at(m_pos)) >= 0 && HexDigitValue(at(m_pos + 1)) >= 0 &&
            m_pos + 1 < m_data.size()) {
            name += static_cast<char>(HexDigitValue(m_data[m_pos]) * 16 + HexDigitValue(m_data[m_pos + 1]));
            m_pos += 2;
        } else {
            name += c;
        }
    }
    return name;
}

std::unique_ptr<TPdfStringObject> TPdfParser::parseLiteral(TPdfObject *parent) {
    ++m_pos; // "("
    QByteArray text;
    // Balanced parentheses that are not escaped belong to the text; only a ")" at nesting 0 ends
    // the string.
    int nesting = 0;
    for (;;) {
        if (AtEnd())
            fail("Unterminated string");
        const char c = m_data[m_pos++];
        if (c == '(') {
            ++nesting;
            text += c;
        } else if (c == ')') {
            if (nesting == 0)
                break;
            --nesting;
            text += c;
        } else if (c == '\r') {
            // An end of line inside a string is one LF.
            if (at(m_pos) == '\n')
                ++m_pos;
            // A lone LF falls to the last branch and stays LF, so every kind of line end becomes
            // one LF.
            text += '\n';
        } else if (c == '\\') {
            if (AtEnd())
                fail("Unterminated string");
            const char e = m_data[m_pos++];
            switch (e) {
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            case 't':
                text += '\t';
                break;
            case 'b':
                text += '\b';
                break;
            case 'f':
                text += '\f';
                break;
            // A backslash before a line end drops both of them, joining the lines; CR LF counts as
            // one line end.
            case '\r':
                if (at(m_pos) == '\n')
                    ++m_pos;
                break; // a continued line
            case '\n':
                break;
            default:
                // Reads up to three octal digits: "\101" gives 65, and "\777" gives 511 & 0xFF =
                // 255.
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int k = 0; k < 2 && at(m_pos) >= '0' && at(m_pos) <= '7' && !AtEnd(); ++k)
                        value = value * 8 + (m_data[m_pos++] - '0');
                    text += static_cast<char>(value & 0xFF);
                } else {
                    text += e; // "\(", "\)", "\\" and an escaped ordinary byte
                }
            }
        } else {
            text += c;
        }
    }
    // false marks a literal string, as opposed to a hex one.
    return std::make_unique<TPdfStringObject>(parent, text, false);
}

std::unique_ptr<TPdfStringObject> TPdfParser::parseHex(TPdfObject *parent) {
    ++m_pos; // "<"
    QByteArray digits;
    for (;;) {
        if (AtEnd())
            fail("Unterminated hex string");
        const char c = m_data[m_pos++];
        if (c == '>')
            break;
        // White space between hex digits is ignored.
        if (isWhite(c))
            continue;
        if (HexDigitValue(c) < 0)
            fail("Invalid hex string");
        digits += c;
    }
    // An odd count of digits is padded with a trailing 0, so "<ABC>" holds "ABC0". The digits
    // themselves are stored, flagged as hex, not the bytes they encode.
    if (digits.size() % 2)
        digits += '0';
    return std::make_unique<TPdfStringObject>(parent, digits, true);
}

std::unique_ptr<TPdfObject> TPdfParser::ParseIndirectObject(TPdfObjectNumber &id,
                                                            const LengthResolver &length, bool *linearized) {
    try {
        return parseIndirect(id, length, linearized);
    } catch (const std::bad_alloc &) {
        outOfMemory();
    }
}

std::unique_ptr<TPdfObject> TPdfParser::parseIndirect(TPdfObjectNumber &id, const LengthResolver &length,
                                                      bool *linearized) {
    if (!ReadObjectHeader(id))
        fail("Object header expected");
    std::unique_ptr<TPdfObject> value = parseValue(nullptr, 0, linearized);
    // An indirect object is a top-level value, so it has no parent.
    value->Parent = nullptr;
    // Only a dictionary can start a stream; any other value returns at once.
    if (value->ObjectType() != otDictionary)
        return value;
    SkipWhite();
    if (!peekKeyword("stream"))
        return value;
    m_pos += 6;
    // The data starts after the end of the keyword's line: CR LF, LF, or a lone CR.
    if (at(m_pos) == '\r')
        ++m_pos;
    if (at(m_pos) == '\n')
        ++m_pos;

    // The type was checked above, so ownership can move to a dictionary pointer.
    std::unique_ptr<TPdfDictionaryObject> dict(static_cast<TPdfDictionaryObject *>(value.release()));
    TPdfObject *lengthValue = dict->ValueByKey("Length");
    if (!lengthValue)
        fail("Cannot load stream length");
    std::int64_t size = 0;
    if (lengthValue->ObjectType() == otNumeric) {
        size = static_cast<TPdfNumericObject *>(lengthValue)->IntegerValue();
    } else if (lengthValue->ObjectType() == otLink) {
        // The position is restored after the resolver, so reading resumes at the stream data even
        // if resolving moved this parser. The reference is then replaced in the dictionary by the
        // number it resolved to.
        const qint64 here = m_pos;
        size = length(static_cast<TPdfLink *>(lengthValue)->Target);
        m_pos = here;
        dict->AddValue("Length", TPdfNumericObject::Integer(dict.get(), size));
    } else {
        fail("Cannot load stream length");
    }
    // Written against the remaining size so that m_pos + size cannot overflow; a negative length
    // fails as well.
    if (size < 0 || size > m_data.size() - m_pos)
        fail("Stream length outside the file");
    // The stream object is counted here; its dictionary was counted when it was parsed.
    auto stream = counted(std::make_unique<TPdfStreamObject>(nullptr));
    stream->SetDictionary(std::move(dict));
    // Exactly size bytes are taken, and nothing after them is checked here.
    stream->SetData(m_data.mid(m_pos, size));
    m_pos += size;
    return stream;
}

std::unique_ptr<TPdfObject> CloneDirectValue(const TPdfObject *obj, TPdfObject *parent,
                                             TObjectBudget *budget) {
    // Each value's StoredSize is taken before it is copied, and each dictionary key also takes
    // EntrySize. A refusal therefore stops the copy partway through with the exception.
    if (budget)
        budget->Take(StoredSize(*obj));
    switch (obj->ObjectType()) {
    case otBoolean:
        return std::make_unique<TPdfBooleanObject>(parent,
                                                   static_cast<const TPdfBooleanObject *>(obj)->Value);
    case otNumeric:
        return static_cast<const TPdfNumericObject *>(obj)->Clone(parent);
    case otString: {
        auto *s = static_cast<const TPdfStringObject *>(obj);
        return std::make_unique<TPdfStringObject>(parent, s->Value, s->IsHex);
    }
    case otName:
        return std::make_unique<TPdfNameObject>(parent, static_cast<const TPdfNameObject *>(obj)->Value);
    case otNull: {
        auto n = std::make_unique<TPdfNullObject>();
        n->Parent = parent;
        return n;
    }
    case otLink: {
        auto l = std::make_unique<TPdfLink>(static_cast<const TPdfLink *>(obj)->Target);
        l->Parent = parent;
        return l;
    }
    case otArray: {
        auto *a = static_cast<const TPdfArrayObject *>(obj);
        auto copy = std::make_unique<TPdfArrayObject>(parent);
        for (int i = 0; i < a->ItemCount(); ++i)
            copy->AddObject(CloneDirectValue(a->GetIndexedItem(i), copy.get(), budget));
        return copy;
    }
    case otDictionary: {
        auto *d = static_cast<const TPdfDictionaryObject *>(obj);
        auto copy = std::make_unique<TPdfDictionaryObject>(parent);
        for (int i = 0; i < d->ItemCount(); ++i) {
            if (budget)
                budget->Take(EntrySize(d->GetIndexedKey(i)));
            copy->AppendValue(d->GetIndexedKey(i),
                              CloneDirectValue(d->GetIndexedItem(i), copy.get(), budget));
        }
        return copy;
    }
    case otStream: {
        auto *s = static_cast<const TPdfStreamObject *>(obj);
        auto copy = std::make_unique<TPdfStreamObject>(parent);
        // The stream's dictionary is copied with no parent, and its data is copied through
        // ReadAll.
        copy->SetDictionary(std::unique_ptr<TPdfDictionaryObject>(static_cast<TPdfDictionaryObject *>(
            CloneDirectValue(s->Dictionary(), nullptr, budget).release())));
        copy->SetData(s->ReadAll());
        return copy;
    }
    }
    // Reached only for a type outside the listed cases.
    return nullptr;
}

} // namespace pdf
