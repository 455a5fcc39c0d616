#include "pdf/filters/PdfStreamDecode.h"

#include "pdf/filters/PdfFilters.h"
#include "platform/Exception.h"

#include <cstdlib>

namespace pdf {
namespace {

[[noreturn]] void cannotUndo() {
    throw platform::Exception(QStringLiteral("Cannot undo the predictor"));
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

QByteArray undoPng(const QByteArray &data, qint64 rowBytes, qint64 pixelBytes) {
    // A row longer than the data is one short row: its buffers need no more than the data.
    rowBytes = std::min<qint64>(rowBytes, std::max<qint64>(1, data.size()));
    QByteArray out;
    out.reserve(data.size() - data.size() / (rowBytes + 1));
    QByteArray previous(rowBytes, '\0');
    QByteArray row(rowBytes, '\0');
    for (qsizetype at = 0; at < data.size(); at += rowBytes + 1) {
        const int type = static_cast<unsigned char>(data[at]);
        // A last row cut short keeps the bytes it has.
        const qint64 have = std::min<qint64>(rowBytes, data.size() - at - 1);
        for (qint64 i = 0; i < have; ++i) {
            const int x = static_cast<unsigned char>(data[at + 1 + i]);
            const int left = i >= pixelBytes ? static_cast<unsigned char>(row[i - pixelBytes]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int upLeft = i >= pixelBytes ? static_cast<unsigned char>(previous[i - pixelBytes]) : 0;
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
                value = x + (left + up) / 2;
                break;
            case 4:
                value = x + paeth(left, up, upLeft);
                break;
            default:
                cannotUndo();
            }
            row[i] = static_cast<char>(value & 0xFF);
        }
        out.append(row.constData(), have);
        std::swap(previous, row);
    }
    return out;
}

QByteArray undoTiff(const QByteArray &data, qint64 rowBytes, int colors) {
    QByteArray out = data;
    for (qsizetype start = 0; start < out.size(); start += rowBytes)
        for (qsizetype i = start + colors; i < std::min<qsizetype>(start + rowBytes, out.size()); ++i)
            out[i] = static_cast<char>(out[i] + out[i - colors]);
    return out;
}

// (full filter name, its parameters) for each filter of the stream's /Filter, in order.
std::vector<std::pair<QByteArray, TPdfDictionaryObject *>>
filterChain(const TPdfStreamObject &stream, const std::function<TPdfObject *(TPdfObject *)> &resolve) {
    TPdfObject *filter = resolve(stream.Dictionary()->ValueByKey("Filter"));
    TPdfObject *parms = resolve(stream.Dictionary()->ValueByKey("DecodeParms"));
    std::vector<std::pair<TPdfObject *, TPdfObject *>> objects; // (name, parameters)
    if (filter && filter->ObjectType() == otName) {
        objects.push_back({filter, parms});
    } else if (filter && filter->ObjectType() == otArray) {
        auto *names = static_cast<TPdfArrayObject *>(filter);
        auto *parmsArray =
            parms && parms->ObjectType() == otArray ? static_cast<TPdfArrayObject *>(parms) : nullptr;
        for (int i = 0; i < names->ItemCount(); ++i)
            objects.push_back({resolve(names->GetIndexedItem(i)), parmsArray && i < parmsArray->ItemCount()
                                                                      ? resolve(parmsArray->GetIndexedItem(i))
                                                                      : nullptr});
    } else if (filter && filter->ObjectType() != otNull) {
        throw platform::Exception(QStringLiteral("Invalid stream filter"));
    }
    std::vector<std::pair<QByteArray, TPdfDictionaryObject *>> chain;
    for (const auto &[nameObject, parmsObject] : objects) {
        if (!nameObject || nameObject->ObjectType() != otName)
            throw platform::Exception(QStringLiteral("Invalid stream filter"));
        chain.push_back({FullFilterName(static_cast<TPdfNameObject *>(nameObject)->Value),
                         parmsObject && parmsObject->ObjectType() == otDictionary
                             ? static_cast<TPdfDictionaryObject *>(parmsObject)
                             : nullptr});
    }
    return chain;
}

int integerIn(TPdfDictionaryObject *parms, const char *key, int fallback,
              const std::function<TPdfObject *(TPdfObject *)> &resolve) {
    TPdfObject *v = parms ? resolve(parms->ValueByKey(key)) : nullptr;
    if (!v || v->ObjectType() != otNumeric)
        return fallback;
    const std::int64_t n = static_cast<TPdfNumericObject *>(v)->IntegerValue();
    return n < -1000000000 || n > 1000000000 ? -1 : static_cast<int>(n);
}

} // namespace

QByteArray UndoPredictor(const QByteArray &data, int predictor, int colors, int bitsPerComponent,
                         int columns) {
    if (predictor == 1)
        return data;
    const bool bitsOk = bitsPerComponent == 1 || bitsPerComponent == 2 || bitsPerComponent == 4 ||
                        bitsPerComponent == 8 || bitsPerComponent == 16;
    if (colors < 1 || colors > 32 || !bitsOk || columns < 1 || columns > (1 << 24))
        cannotUndo();
    const qint64 bitsPerPixel = static_cast<qint64>(colors) * bitsPerComponent;
    const qint64 rowBytes = (bitsPerPixel * columns + 7) / 8;
    if (predictor >= 10 && predictor <= 15)
        return undoPng(data, rowBytes, std::max<qint64>(1, bitsPerPixel / 8));
    if (predictor == 2 && bitsPerComponent == 8)
        return undoTiff(data, rowBytes, colors);
    cannotUndo();
}

QByteArray FullFilterName(const QByteArray &name) {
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

bool CanDecodeStreamData(const TPdfStreamObject &stream,
                         const std::function<TPdfObject *(TPdfObject *)> &resolve) {
    try {
        for (const auto &filter : filterChain(stream, resolve))
            if (!IsDecodableFilter(filter.first))
                return false;
    } catch (const platform::Exception &) {
        return false;
    }
    return true;
}

QByteArray DecodeStreamData(const TPdfStreamObject &stream,
                            const std::function<TPdfObject *(TPdfObject *)> &resolve) {
    const auto chain = filterChain(stream, resolve);
    QByteArray data = stream.ReadAll();
    for (const auto &[name, parms] : chain) {
        if (!IsDecodableFilter(name))
            throw platform::Exception(QStringLiteral("Unsupported stream filter"));
        if (name == "LZWDecode")
            data = LzwDecode(data, kMaxDecodedStreamSize, integerIn(parms, "EarlyChange", 1, resolve) != 0);
        else
            data = DecodeWithFilter(data, name);
        const int predictor = integerIn(parms, "Predictor", 1, resolve);
        if ((name == "FlateDecode" || name == "LZWDecode") && predictor != 1)
            data = UndoPredictor(data, predictor, integerIn(parms, "Colors", 1, resolve),
                                 integerIn(parms, "BitsPerComponent", 8, resolve),
                                 integerIn(parms, "Columns", 1, resolve));
    }
    return data;
}

bool DecodeStreamInPlace(TPdfStreamObject &stream, const std::function<TPdfObject *(TPdfObject *)> &resolve) {
    // A filter that cannot be undone here raises, as damaged data does.
    QByteArray data;
    try {
        data = DecodeStreamData(stream, resolve);
    } catch (const platform::Exception &) {
        return false;
    }
    TPdfDictionaryObject *dict = stream.Dictionary();
    dict->DeleteValue("Filter");
    dict->DeleteValue("DecodeParms");
    const qint64 size = data.size();
    stream.SetData(std::move(data));
    if (dict->FindValue("Length") >= 0)
        stream.SetLength(size);
    return true;
}

} // namespace pdf
