// TPdfDocument::GetIsHaveSimpleText: does any page show a literal string with Tj?
#include "pdf/document/PdfDoc.h"
#include "pdf/filters/PdfStreamDecode.h"

#include <QByteArrayView>
#include <set>

namespace pdf {
namespace {

bool lineShowsText(QByteArrayView line) {
    if (!line.contains("Tj"))
        return false;
    const QByteArrayView t = line.trimmed();
    if (t.startsWith('<'))
        return true;
    qsizetype close = t.indexOf(')');
    if (close < 0)
        close = t.size();
    for (qsizetype i = 1; i < close; ++i)
        if (t[i] != ' ')
            return true;
    return false;
}

} // namespace

bool TPdfDocument::GetIsHaveSimpleText() const {
    // One budget for the whole document: many small pages must not each decode up to the limit.
    TDecodeBudget budget(DecodedSizeLimit);
    // A stream that several pages show is read once.
    std::set<const TPdfStreamObject *> read;
    const auto resolve = [this](TPdfObject *o) { return Resolve(o); };
    for (const TPdfPageEntry &entry : PageList) {
        if (!entry.Page)
            continue;
        TPdfObject *contents = entry.Page->ValueByKey("Contents");
        if (!contents)
            continue;
        std::vector<TPdfObject *> streams;
        if (contents->ObjectType() == otArray) {
            auto *array = static_cast<TPdfArrayObject *>(contents);
            for (int i = 0; i < array->ItemCount(); ++i)
                streams.push_back(Resolve(array->GetIndexedItem(i)));
        } else {
            TPdfObject *target = Resolve(contents);
            // A reference to an array counts as one stream: its first element.
            if (target && target->ObjectType() == otArray) {
                auto *array = static_cast<TPdfArrayObject *>(target);
                target = array->ItemCount() ? Resolve(array->GetIndexedItem(0)) : nullptr;
            }
            streams.push_back(target);
        }
        for (TPdfObject *s : streams) {
            if (!s || s->ObjectType() != otStream)
                continue;
            auto *stream = static_cast<TPdfStreamObject *>(s);
            if (!read.insert(stream).second)
                continue;
            // Filters of pictures (DCT and the like) hold no text to find.
            QByteArray decoded;
            if (CanDecodeStreamData(*stream, resolve)) {
                const bool first = budget.Left() == budget.Limit();
                try {
                    decoded = DecodeStreamData(*stream, resolve, budget);
                } catch (const TDecodeLimitError &) {
                    // Past the limit by itself, or past what the streams before it left.
                    if (first)
                        throw;
                    throw TDecodeLimitError(budget.Limit(), TDecodeScope::Document);
                }
            }
            qsizetype start = 0;
            while (start <= decoded.size()) {
                qsizetype end = start;
                while (end < decoded.size() && decoded[end] != '\r' && decoded[end] != '\n')
                    ++end;
                if (lineShowsText(QByteArrayView(decoded).sliced(start, end - start)))
                    return true;
                if (end >= decoded.size())
                    break;
                start = end + 1;
                if (decoded[end] == '\r' && start < decoded.size() && decoded[start] == '\n')
                    ++start;
            }
        }
    }
    return false;
}

} // namespace pdf
