#pragma once
// Tokenizer and value parser over a whole PDF file in memory. Every read is bounds-checked; a
// malformed value raises platform::Exception (the loader reports it as a damaged file). Every
// value parsed counts against the load's object budget when one is given; past it, or when memory
// runs out, TLoadLimitError.
#include "pdf/objects/PdfObjects.h"
#include "pdf/reader/PdfLoadLimits.h"

#include <QByteArray>
#include <functional>
#include <memory>

namespace pdf {

class TPdfParser {
public:
    // Resolves a /Length given as a reference to its number; may throw.
    using LengthResolver = std::function<std::int64_t(const TPdfObjectNumber &)>;

    explicit TPdfParser(const QByteArray &data, TObjectBudget *budget = nullptr)
        : m_data(data), m_budget(budget) {}

    qint64 Pos() const { return m_pos; }
    void Seek(qint64 pos);
    qint64 Size() const { return m_data.size(); }
    bool AtEnd() const { return m_pos >= m_data.size(); }

    // Skips white space and comments.
    void SkipWhite();
    // Reads the line from the position (without its CR, LF or CR LF) and moves past its end.
    QByteArray ReadLine();

    // "n g obj" at the position; false (position unchanged) when there is none.
    bool ReadObjectHeader(TPdfObjectNumber &id);
    // One value; references become TPdfLink. linearized is set when a dictionary holds /Linearized.
    std::unique_ptr<TPdfObject> ParseValue(TPdfObject *parent, bool *linearized = nullptr);
    // The object at the position: its header, its value and, after a dictionary, its stream data.
    std::unique_ptr<TPdfObject> ParseIndirectObject(TPdfObjectNumber &id, const LengthResolver &length,
                                                    bool *linearized);
    // A whole number at the position (the value of a /Length object).
    std::int64_t ParseInteger();

    static constexpr int kMaxDepth = 256;

private:
    std::unique_ptr<TPdfObject> parseValue(TPdfObject *parent, int depth, bool *linearized);
    std::unique_ptr<TPdfObject> parseArray(TPdfObject *parent, int depth);
    std::unique_ptr<TPdfObject> parseDictionary(TPdfObject *parent, int depth, bool *linearized);
    std::unique_ptr<TPdfObject> parseIndirect(TPdfObjectNumber &id, const LengthResolver &length,
                                              bool *linearized);
    template <class T> std::unique_ptr<T> counted(std::unique_ptr<T> value) {
        if (m_budget)
            m_budget->Take(StoredSize(*value));
        return value;
    }
    [[noreturn]] void outOfMemory() const;
    std::unique_ptr<TPdfObject> parseNumberOrLink(TPdfObject *parent);
    std::unique_ptr<TPdfStringObject> parseLiteral(TPdfObject *parent);
    std::unique_ptr<TPdfStringObject> parseHex(TPdfObject *parent);
    QByteArray parseName();
    QByteArray token();
    bool peekKeyword(const char *keyword) const;
    char at(qint64 i) const { return i >= 0 && i < m_data.size() ? m_data[i] : '\0'; }

    const QByteArray &m_data;
    TObjectBudget *m_budget;
    qint64 m_pos = 0;
};

// Deep copy of a direct value; links are copied as links (to the same number). Each value copied
// counts against the budget when one is given.
std::unique_ptr<TPdfObject> CloneDirectValue(const TPdfObject *obj, TPdfObject *parent,
                                             TObjectBudget *budget = nullptr);

} // namespace pdf
