#pragma once
// The serializer's doors for encryption. The security handler installs a TPdfCryptHandler on the
// object table; without one nothing is encrypted.
#include "pdf/objects/PdfTypes.h"

#include <QByteArray>
#include <memory>

namespace pdf {

// Transforms one stream's data as it is written, chunk by chunk.
class TPdfStreamTransform {
public:
    virtual ~TPdfStreamTransform() = default;
    // The number of bytes that Process and Finish together produce for inputLength bytes; it is
    // written as /Length before the data.
    virtual qint64 OutputLength(qint64 inputLength) const = 0;
    // Appends the transformed bytes of the next chunk to out.
    virtual void Process(const char *data, qint64 size, QByteArray &out) = 0;
    // Appends whatever is left (padding) after the last chunk.
    virtual void Finish(QByteArray &out) = 0;
};

class TPdfCryptHandler {
public:
    virtual ~TPdfCryptHandler() = default;
    // The bytes of a string (literal, or hex after decoding its digits) held by the indirect object
    // `holder` (number after renumbering, generation 0). Strings of the Encrypt dictionary never
    // come here.
    virtual QByteArray CryptString(const QByteArray &plain, const TPdfObjectNumber &holder) = 0;
    // A transform for the data of the stream `holder`, or null to write it unchanged.
    virtual std::unique_ptr<TPdfStreamTransform> StreamTransform(const TPdfObjectNumber &holder,
                                                                 qint64 plainLength) = 0;
};

} // namespace pdf
