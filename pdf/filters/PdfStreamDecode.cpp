/*
 * Decodes a PDF stream's bytes through its /Filter chain and, after each Flate or LZW step,
 * reverses the PNG or TIFF row predictor named in that step's /DecodeParms. filterChain resolves
 * /Filter and /DecodeParms into ordered (full name, parameter dictionary) pairs. DecodeStreamData
 * reads the raw bytes and passes them through each pair in turn, with one budget shared by all
 * steps. integerIn reads the numeric parameters, and UndoPredictor sizes the rows before handing
 * them to undoPng or undoTiff. DecodeStreamInPlace runs the whole decode first and only then
 * rewrites the stream and its dictionary.
 */
#include "pdf/filters/PdfStreamDecode.h"

#include "pdf/filters/PdfFilters.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace pdf {
namespace {

[[noreturn]] void cannotUndo() {
    throw platform::Exception(QStringLiteral("Cannot undo the predictor"));
}

// Returns whichever of left, up and upper-left lies nearest to left + up - upLeft, preferring left
// and then up on ties; for example, a=10, b=20, c=15 gives p=15 and distances 5, 5 and 0, so c is
// returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Rows are undone in place: row i goes to i * rowBytes, before the bytes of its own input row
// (filter-type byte, then rowBytes bytes), so no byte is overwritten before it is read.
QByteArray undoPng(QByteArray data, qint64 rowBytes, qint64 pixelBytes) {
    // A row longer than the data is one short row.
    rowBytes = std::min<qint64>(rowBytes, std::max<qint64>(1, data.size()));
    char *bytes = data.data();
    // Reads a byte as 0..255 so that the sums below never see a negative char.
    const auto at = [bytes](qint64 i) { return static_cast<int>(static_cast<unsigned char>(bytes[i])); };
    // Ends as the output length: for rowBytes 3 and 8 input bytes, rows start at inputs 0 and 4
    // and write outputs 0..2 and 3..5, so 6 bytes remain; empty data never enters the loop and
    // gives an empty result.
    qint64 written = 0;
    for (qint64 in = 0, row = 0; in < data.size(); in += rowBytes + 1, ++row) {
        // The type byte is checked only inside the byte loop, so a row that has no data bytes
        // never raises for an unknown type.
        const int type = at(in);
        const qint64 start = row * rowBytes; // this row's output; the row above ends there
        // A last row cut short keeps the bytes it has.
        const qint64 have = std::min<qint64>(rowBytes, data.size() - in - 1);
        for (qint64 i = 0; i < have; ++i) {
            const int x = at(in + 1 + i);
            // Left comes from this row's output, already written one pixel back; the first pixel's
            // bytes (i < pixelBytes) use 0 instead.
            const int left = i >= pixelBytes ? at(start + i - pixelBytes) : 0;
            // The row above is the previous row's output, which ends at start and which this row's
            // writes never touch; the first row uses 0 for up and upLeft.
            const int up = row > 0 ? at(start - rowBytes + i) : 0;
            const int upLeft = row > 0 && i >= pixelBytes ? at(start - rowBytes + i - pixelBytes) : 0;
            int value = 0;
            switch (type) {
            case 0:
                value = x;
                break;
            case 1:
                value = x + left;
                break;
            case 2:
                value = x + up;
                break;
            case 3:
                // The average rounds down, since both neighbours are non-negative.
                value = x + (left + up) / 2;
                break;
            case 4:
                value = x + paeth(left, up, upLeft);
                break;
            default:
                cannotUndo();
            }
            // Keeping only the low 8 bits makes every sum wrap modulo 256, so x 200 plus left 100
            // stores 44.
            bytes[start + i] = static_cast<char>(value & 0xFF);
        }
        written = start + std::max<qint64>(have, 0);
    }
    data.truncate(static_cast<qsizetype>(written));
    return data;
}

QByteArray undoTiff(QByteArray data, qint64 rowBytes, int colors) {
    // Each row is undone from offset colors onward in ascending order, so every byte adds the
    // already restored byte of the same component one pixel to the left; with colors 3, byte 3
    // adds byte 0 and byte 4 adds byte 1. The char arithmetic wraps modulo 256, and a short last
    // row is clamped to the data's end.
    for (qsizetype start = 0; start < data.size(); start += rowBytes)
        for (qsizetype i = start + colors; i < std::min<qsizetype>(start + rowBytes, data.size()); ++i)
            data[i] = static_cast<char>(data[i] + data[i - colors]);
    return data;
}

// (full filter name, its parameters) for each filter of the stream's /Filter, in order.
std::vector<std::pair<QByteArray, TPdfDictionaryObject *>> filterChain(const TPdfStreamObject &stream,
                                                                       const Resolver &resolve) {
    // Both entries are resolved, so either may be an indirect reference; when /Filter resolves to
    // null or to a null object, the chain is empty.
    TPdfObject *filter = resolve(stream.Dictionary()->ValueByKey("Filter"));
    TPdfObject *parms = resolve(stream.Dictionary()->ValueByKey("DecodeParms"));
    std::vector<std::pair<TPdfObject *, TPdfObject *>> objects; // (name, parameters)
    if (filter && filter->ObjectType() == otName) {
        objects.push_back({filter, parms});
    } else if (filter && filter->ObjectType() == otArray) {
        auto *names = static_cast<TPdfArrayObject *>(filter);
        // With an array of filters, parameters count only when /DecodeParms is also an array: the
        // i-th filter takes its i-th entry, and a filter past that array's end gets none.
        auto *parmsArray =
            parms && parms->ObjectType() == otArray ? static_cast<TPdfArrayObject *>(parms) : nullptr;
        for (int i = 0; i < names->ItemCount(); ++i)
            objects.push_back({resolve(names->GetIndexedItem(i)), parmsArray && i < parmsArray->ItemCount()
                                                                      ? resolve(parmsArray->GetIndexedItem(i))
                                                                      : nullptr});
    } else if (filter && filter->ObjectType() != otNull) {
        // Any other kind of /Filter, such as a string or a number, is rejected.
        throw platform::Exception(QStringLiteral("Invalid stream filter"));
    }
    std::vector<std::pair<QByteArray, TPdfDictionaryObject *>> chain;
    for (const auto &[nameObject, parmsObject] : objects) {
        // Array items that do not resolve to names are rejected as well, so the chain never holds
        // a null name.
        if (!nameObject || nameObject->ObjectType() != otName)
            throw platform::Exception(QStringLiteral("Invalid stream filter"));
        // Parameters that are not dictionaries, including null entries in a parameter array,
        // become nullptr, so later lookups fall back to their defaults.
        chain.push_back({FullFilterName(static_cast<TPdfNameObject *>(nameObject)->Value),
                         parmsObject && parmsObject->ObjectType() == otDictionary
                             ? static_cast<TPdfDictionaryObject *>(parmsObject)
                             : nullptr});
    }
    return chain;
}

// Missing parameters, missing keys and non-numeric values all give the fallback.
int integerIn(TPdfDictionaryObject *parms, const char *key, int fallback, const Resolver &resolve) {
    TPdfObject *v = parms ? resolve(parms->ValueByKey(key)) : nullptr;
    if (!v || v->ObjectType() != otNumeric)
        return fallback;
    const std::int64_t n = static_cast<TPdfNumericObject *>(v)->IntegerValue();
    // Values beyond a billion in either direction become -1. UndoPredictor's range checks reject
    // that for Predictor, Colors, BitsPerComponent and Columns, so /Columns 5000000000 ends in
    // "Cannot undo the predictor". For EarlyChange, -1 counts as nonzero.
    return n < -1000000000 || n > 1000000000 ? -1 : static_cast<int>(n);
}

} // namespace

QByteArray UndoPredictor(QByteArray data, int predictor, int colors, int bitsPerComponent, int columns) {
    if (predictor == 1)
        return data;
    const bool bitsOk = bitsPerComponent == 1 || bitsPerComponent == 2 || bitsPerComponent == 4 ||
                        bitsPerComponent == 8 || bitsPerComponent == 16;
    // These limits keep bitsPerPixel at most 512 and rowBytes at most 2^30, so the qint64
    // arithmetic below cannot overflow.
    if (colors < 1 || colors > 32 || !bitsOk || columns < 1 || columns > (1 << 24))
        cannotUndo();
    const qint64 bitsPerPixel = static_cast<qint64>(colors) * bitsPerComponent;
    // Rows round up to whole bytes: 3 colors of 8 bits over 10 columns give 24 bits per pixel and
    // 30 bytes per row, while 1 color of 1 bit over 10 columns gives 2 bytes.
    const qint64 rowBytes = (bitsPerPixel * columns + 7) / 8;
    if (predictor >= 10 && predictor <= 15)
        return undoPng(std::move(data), rowBytes, std::max<qint64>(1, bitsPerPixel / 8));
    // The TIFF predictor is undone only for 8-bit components; other depths fall through to the
    // exception.
    if (predictor == 2 && bitsPerComponent == 8)
        return undoTiff(std::move(data), rowBytes, colors);
    cannotUndo();
}

QByteArray FullFilterName(const QByteArray &name) {
    // Matching is exact and case-sensitive; full names and unknown names pass through unchanged.
    static const std::pair<const char *, const char *> kAbbreviations[] = {
        {"Fl", "FlateDecode"},    {"LZW", "LZWDecode"},      {"AHx", "ASCIIHexDecode"},
        {"A85", "ASCII85Decode"}, {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"},
        {"DCT", "DCTDecode"},
    };
    for (const auto &[abbreviation, full] : kAbbreviations)
        if (name == abbreviation)
            return full;
    return name;
}

bool IsDecodableFilter(const QByteArray &name) {
    const QByteArray full = FullFilterName(name);
    return full == "FlateDecode" || full == "LZWDecode" || full == "ASCIIHexDecode" ||
           full == "ASCII85Decode" || full == "RunLengthDecode";
}

bool CanDecodeStreamData(const TPdfStreamObject &stream, const Resolver &resolve) {
    // The chain is built only to check its names; an invalid /Filter counts as not decodable
    // instead of raising.
    try {
        for (const auto &filter : filterChain(stream, resolve))
            if (!IsDecodableFilter(filter.first))
                return false;
    } catch (const platform::Exception &) {
        return false;
    }
    return true;
}

QByteArray DecodeStreamData(const TPdfStreamObject &stream, const Resolver &resolve, TDecodeBudget &budget) {
    // The chain is built outside the try, so an invalid /Filter raises its own exception to the
    // caller instead of the limit error.
    const auto chain = filterChain(stream, resolve);
    try {
        QByteArray data = stream.ReadAll();
        for (const auto &[name, parms] : chain) {
            if (!IsDecodableFilter(name))
                throw platform::Exception(QStringLiteral("Unsupported stream filter"));
            // Each step replaces the data, so that no earlier stage outlives the next one.
            if (name == "LZWDecode")
                data = LzwDecode(data, budget, integerIn(parms, "EarlyChange", 1, resolve) != 0);
            else
                data = DecodeWithFilter(data, name, budget);
            // The predictor is read after every step but applied only after Flate and LZW;
            // /Colors, /BitsPerComponent and /Columns default to 1, 8 and 1.
            const int predictor = integerIn(parms, "Predictor", 1, resolve);
            if ((name == "FlateDecode" || name == "LZWDecode") && predictor != 1)
                data = UndoPredictor(std::move(data), predictor, integerIn(parms, "Colors", 1, resolve),
                                     integerIn(parms, "BitsPerComponent", 8, resolve),
                                     integerIn(parms, "Columns", 1, resolve));
        }
        return data;
    } catch (const std::bad_alloc &) {
        throw TDecodeLimitError(budget.Limit());
    }
}

QByteArray DecodeStreamData(const TPdfStreamObject &stream, const Resolver &resolve, qint64 limit) {
    // A fresh budget is made for each call, so the limit covers this one stream's decoding.
    TDecodeBudget budget(limit);
    return DecodeStreamData(stream, resolve, budget);
}

bool DecodeStreamInPlace(TPdfStreamObject &stream, const Resolver &resolve, qint64 limit) {
    // A filter that cannot be undone here raises, as damaged data and data past the limit do.
    QByteArray data;
    try {
        data = DecodeStreamData(stream, resolve, limit);
    } catch (const platform::Exception &) {
        return false;
    }
    // The dictionary changes only after decoding has succeeded, so a false return leaves the
    // stream untouched.
    TPdfDictionaryObject *dict = stream.Dictionary();
    dict->DeleteValue("Filter");
    dict->DeleteValue("DecodeParms");
    // The size is taken before the data is moved into the stream.
    const qint64 size = data.size();
    stream.SetData(std::move(data));
    // /Length is updated only when the dictionary already has one.
    if (dict->FindValue("Length") >= 0)
        stream.SetLength(size);
    return true;
}

} // namespace pdf
