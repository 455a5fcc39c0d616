/*
 * Writes a whole PDF file in one pass. It writes the header, then each non-deleted object of the
 * table in list order, recording each byte offset. A cross-reference table and a trailer follow.
 * All output passes through a 64 KiB buffer and write and flush. m_holder names the top-level
 * object being written, so strings and stream data nested inside it are encrypted with that
 * object's ID; the Encrypt dictionary itself is written in the clear. Links and headers use the
 * numbers from the table's renumbering, which must run before SaveToStream.
 */
#include "pdf/objects/PdfSerializer.h"

#include "platform/Exception.h"
#include "platform/FileWrite.h"

#include <QFileDevice>
#include <QIODevice>
#include <algorithm>
#include <cerrno>

namespace pdf {
namespace {

constexpr qint64 kBufferSize = 1 << 16;
constexpr qint64 kChunkSize = 1 << 18;
// Each cross-reference entry has a fixed ten-digit offset field, so no object may start beyond
// this.
constexpr qint64 kMaxXrefOffset = 9999999999LL; // ten digits

// A write to the output that fell short: the file and the system's reason go with the error.
[[noreturn]] void throwWriteError(const QIODevice &device) {
    // errno is captured first, because the calls that build the error may change it.
    const int saved = errno;
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    // Only a QFileDevice supplies a file name; any other device reports an empty one.
    platform::ThrowFileWriteError("Cannot write the PDF file", file ? file->fileName() : QString(), saved);
}

bool isEmptyArray(const TPdfObject *o) {
    return o && o->ObjectType() == otArray && static_cast<const TPdfArrayObject *>(o)->ItemCount() == 0;
}

} // namespace

TPdfSerializer::TPdfSerializer(TPdfObjectTable &table, QIODevice &device) : m_table(table), m_device(device) {
    // The extra 1024 bytes leave headroom above the flush limit.
    m_buffer.reserve(kBufferSize + 1024);
    // The Encrypt dictionary is null when EncryptIndex is -1, since ObjectAt range-checks.
    m_encryptDict = table.ObjectAt(table.EncryptIndex);
}

TPdfSerializer::~TPdfSerializer() = default;

void TPdfSerializer::write(const char *data, qint64 size) {
    if (size <= 0)
        return;
    // Example: with 60000 bytes buffered, a 10000-byte write flushes the buffer and is then
    // buffered. A 100000-byte write is flushed and then sent to the device directly.
    if (m_buffer.size() + size > kBufferSize) {
        flush();
        if (size > kBufferSize) {
            // errno is cleared so that a failed write reports only its own cause.
            errno = 0;
            if (m_device.write(data, size) != size)
                throwWriteError(m_device);
            m_flushed += size;
            return;
        }
    }
    m_buffer.append(data, static_cast<qsizetype>(size));
}

void TPdfSerializer::flush() {
    if (m_buffer.isEmpty())
        return;
    errno = 0;
    if (m_device.write(m_buffer) != m_buffer.size())
        throwWriteError(m_device);
    // m_flushed counts bytes already handed to the device.
    m_flushed += m_buffer.size();
    m_buffer.clear();
}

bool TPdfSerializer::cryptActive() const {
    // Encryption needs a handler and a current holder that is not the Encrypt dictionary.
    return m_table.CryptHandler() && m_holder && m_holder != m_encryptDict;
}

QByteArray TPdfSerializer::objectHeader(const TPdfObject *obj) const {
    return IntToText(obj->ID.ObjectNumber) + ' ' + IntToText(obj->ID.GenerationNumber) + " obj";
}

void TPdfSerializer::SaveToStream() {
    StreamSaveString("%PDF-" + m_table.HeaderVersion + "\n%vPlC\n");

    std::vector<qint64> offsets;
    std::vector<TPdfObject *> written;
    for (const auto &o : m_table.ObjectList()) {
        if (o->IsDeleted)
            continue;
        const qint64 at = Position();
        // The check comes before the object is written, so no offset is recorded that the
        // ten-digit field cannot hold.
        if (at > kMaxXrefOffset)
            throw platform::Exception(
                QStringLiteral("The PDF file is too large for its cross-reference table"));
        offsets.push_back(at);
        written.push_back(o.get());
        // A parked dictionary is written from a passing copy, so that writing the file does not
        // bring every parked dictionary back into memory.
        std::unique_ptr<TPdfDictionaryObject> unparked;
        if (o->ObjectType() == otDictionary)
            unparked = static_cast<TPdfDictionaryObject *>(o.get())->UnspooledCopy();
        m_holder = unparked ? unparked.get() : o.get();
        // false marks a top-level object, so a dictionary gets its "n g obj" header and endobj.
        SaveTypeObject(m_holder, false);
    }
    // Cleared so that nothing written after the objects is encrypted.
    m_holder = nullptr;

    const qint64 xref = Position();
    const qint64 n = static_cast<qint64>(offsets.size());
    // Entry 0 heads the free list with generation 65535. After renumbering, the i-th recorded
    // offset belongs to object i.
    StreamSaveString("xref\r\n0 " + IntToText(n + 1) + "\r\n0000000000 65535 f\r\n");
    for (qint64 off : offsets) {
        QByteArray digits = IntToText(off);
        // Offsets are zero-padded to ten digits, e.g. 1234 gives "0000001234 00000 n\r\n", the
        // fixed 20-byte entry.
        StreamSaveString(QByteArray(10 - digits.size(), '0') + digits + " 00000 n\r\n");
    }

    auto refText = [&](int index) -> QByteArray {
        TPdfObject *o = m_table.ObjectAt(index);
        // Returning empty for a missing (-1) or deleted object omits that trailer key.
        if (!o || o->IsDeleted)
            return {};
        return IntToText(o->ID.ObjectNumber) + ' ' + IntToText(o->ID.GenerationNumber) + " R";
    };
    QByteArray trailer = "trailer\r\n<<\r\n/Size " + IntToText(n + 1) + "\r\n";
    if (QByteArray r = refText(m_table.CatalogIndex); !r.isEmpty())
        trailer += "/Root " + r + "\r\n";
    if (QByteArray r = refText(m_table.InfoIndex); !r.isEmpty())
        trailer += "/Info " + r + "\r\n";
    if (QByteArray r = refText(m_table.EncryptIndex); !r.isEmpty()) {
        trailer += "/Encrypt " + r + "\r\n";
        // /ID is written only alongside /Encrypt, with FileID used for both elements.
        trailer += "/ID [<" + m_table.FileID + "> <" + m_table.FileID + ">]\r\n";
    }
    trailer += ">>\r\nstartxref\r\n" + IntToText(xref) + "\r\n%%EOF\r\n";
    StreamSaveString(trailer);
    flush();
}

qint64 TPdfSerializer::SaveTypeObject(TPdfObject *obj, bool nested) {
    switch (obj->ObjectType()) {
    case otBoolean:
        return SaveBooleanObject(static_cast<TPdfBooleanObject *>(obj));
    case otNumeric:
        return SaveNumericObject(static_cast<TPdfNumericObject *>(obj));
    case otString:
        return SaveStringObject(static_cast<TPdfStringObject *>(obj));
    case otName:
        return SaveNameObject(static_cast<TPdfNameObject *>(obj));
    case otArray:
        return SaveArrayObject(static_cast<TPdfArrayObject *>(obj));
    case otDictionary:
        return SaveDictionaryObject(static_cast<TPdfDictionaryObject *>(obj), nested);
    case otStream:
        return SaveStreamObject(static_cast<TPdfStreamObject *>(obj));
    case otNull:
        return SaveNullObject(static_cast<TPdfNullObject *>(obj));
    case otLink:
        return SaveLinkObject(static_cast<TPdfLink *>(obj));
    }
    return 0;
}

qint64 TPdfSerializer::SaveObjectValue(TPdfObject *obj, const QByteArray &text) {
    // An indirect value is wrapped in its own header and endobj. Only the value's text length is
    // returned, which the arrays use for line breaking.
    if (obj->IsIndirect)
        StreamSaveString(objectHeader(obj) + "\r\n" + text + "\r\nendobj\r\n");
    else
        StreamSaveString(text);
    return text.size();
}

qint64 TPdfSerializer::SaveBooleanObject(TPdfBooleanObject *obj) {
    return SaveObjectValue(obj, obj->Value ? QByteArray("true") : QByteArray("false"));
}

qint64 TPdfSerializer::SaveNumericObject(TPdfNumericObject *obj) {
    return SaveObjectValue(obj, obj->Text());
}

qint64 TPdfSerializer::SaveStringObject(TPdfStringObject *obj) {
    QByteArray text;
    if (obj->IsHex) {
        // A hex string stores hex digits, so they are turned into bytes, encrypted with the
        // holder's ID, and turned back into hex.
        if (cryptActive())
            text = '<' +
                   _StrToHex(m_table.CryptHandler()->CryptString(HexToBytes(obj->Value), m_holder->ID)) + '>';
        else
            text = '<' + obj->Value + '>';
    } else {
        const QByteArray bytes =
            cryptActive() ? m_table.CryptHandler()->CryptString(obj->Value, m_holder->ID) : obj->Value;
        // Literal strings are encrypted first, then escaped, so that encrypted bytes such as
        // parentheses are escaped too.
        text = '(' + _EscapeText(bytes) + ')';
    }
    return SaveObjectValue(obj, text);
}

qint64 TPdfSerializer::SaveNameObject(TPdfNameObject *obj) {
    return SaveObjectValue(obj, NameToText(obj->Value));
}

qint64 TPdfSerializer::SaveNullObject(TPdfNullObject *obj) {
    return SaveObjectValue(obj, "null");
}

qint64 TPdfSerializer::SaveLinkObject(TPdfLink *obj) {
    // A link to an object that is not written (deleted, never created) is null, never a stale number.
    const std::int32_t n = obj->Target.ObjectNumber == 0 ? 0 : m_table.RenumberedNumber(obj->Target);
    return SaveObjectValue(obj, n ? IntToText(n) + " 0 R" : QByteArray("null"));
}

qint64 TPdfSerializer::SaveArrayObject(TPdfArrayObject *obj) {
    if (obj->IsIndirect)
        StreamSaveString(objectHeader(obj) + "\r\n");
    StreamSaveString("[ ");
    qint64 report = 2;
    qint64 sinceBreak = 0;
    const int count = obj->ItemCount();
    for (int i = 0; i < count; ++i) {
        // A line break is inserted once more than 99 reported characters have been written since
        // the last one.
        if (sinceBreak > 99) {
            StreamSaveString("\r\n");
            report += 2;
            sinceBreak = 0;
        }
        TPdfObject *item = obj->GetIndexedItem(i);
        // A deleted item is skipped: nothing is written for it and it adds nothing to the count.
        if (item->IsDeleted)
            continue;
        const qint64 r = SaveTypeObject(item, true);
        report += r;
        sinceBreak += r;
        if (i != count - 1)
            StreamSaveString(" ");
    }
    StreamSaveString(" ]");
    if (obj->IsIndirect)
        StreamSaveString("\r\nendobj\r\n");
    return report;
}

qint64 TPdfSerializer::SaveDictionaryObject(TPdfDictionaryObject *obj, bool nested) {
    return saveDictionary(obj, nested, false);
}

qint64 TPdfSerializer::saveDictionary(TPdfDictionaryObject *obj, bool nested, bool streamDictionary) {
    // A dictionary nested in another value, or a stream's dictionary, is written inline without a
    // header.
    const bool topLevel = !nested && obj->IsIndirect;
    if (topLevel)
        StreamSaveString(objectHeader(obj) + "\n<< \n");
    else
        StreamSaveString("<< ");
    qint64 report = 4;
    for (int i = 0; i < obj->ItemCount(); ++i) {
        TPdfObject *value = obj->GetIndexedItem(i);
        if (value->IsDeleted)
            continue;
        const QByteArray &key = obj->GetIndexedKey(i);
        // An empty filter list means "no filter": leave the entry out rather than write [ ].
        if (streamDictionary && (key == "Filter" || key == "DecodeParms") && isEmptyArray(value))
            continue;
        const QByteArray keyText = NameToText(key);
        StreamSaveString(keyText + ' ');
        const qint64 r = SaveTypeObject(value, true);
        // A string value ends with its closing delimiter and a dictionary value with ">> ", so
        // neither needs a separating blank.
        const bool noBlank = value->ObjectType() == otString || value->ObjectType() == otDictionary;
        if (!noBlank)
            StreamSaveString(" ");
        if (topLevel)
            StreamSaveString("\n");
        // Approximate character count, used only for array line breaking.
        report += (keyText.size() - 1) + 3 + r;
    }
    if (topLevel)
        StreamSaveString(">> \nendobj\n");
    else
        StreamSaveString(">> ");
    return report;
}

qint64 TPdfSerializer::SaveStreamObject(TPdfStreamObject *obj) {
    TPdfDictionaryObject *dict = obj->Dictionary();
    if (dict->FindValue("Length") < 0)
        dict->AddValue("Length", TPdfNumericObject::Integer(nullptr, 0));

    const TPdfStreamSource &source = obj->Source();
    const qint64 size = source.Size();
    // An indirect stream is encrypted under its own ID; a direct stream uses the enclosing
    // top-level object's ID.
    TPdfObject *holder = obj->IsIndirect ? obj : m_holder;
    std::unique_ptr<TPdfStreamTransform> transform;
    if (m_table.CryptHandler() && holder && holder != m_encryptDict)
        transform = m_table.CryptHandler()->StreamTransform(holder->ID, size);
    // /Length must be known before the dictionary is written, so it is computed from the
    // transform's predicted output size.
    const qint64 length = transform ? transform->OutputLength(size) : size;
    obj->SetLength(length);

    const qint64 start = Position();
    if (obj->IsIndirect)
        StreamSaveString(objectHeader(obj) + "\n");
    saveDictionary(dict, true, true);
    StreamSaveString("\nstream\n");

    qint64 produced = 0;
    // At least one byte is allocated, so that data() is usable even for an empty stream. The size
    // is capped at 256 KiB per read.
    QByteArray chunk(static_cast<qsizetype>(std::min(kChunkSize, std::max<qint64>(size, 1))),
                     Qt::Uninitialized);
    QByteArray out;
    for (qint64 done = 0; done < size;) {
        const qint64 n = source.Read(done, chunk.data(), std::min<qint64>(chunk.size(), size - done));
        // A short source (zero or an error) stops the save instead of looping forever.
        if (n <= 0)
            throw platform::Exception(QStringLiteral("Cannot read stream data"));
        if (transform) {
            out.clear();
            transform->Process(chunk.constData(), n, out);
            write(out.constData(), out.size());
            produced += out.size();
        } else {
            write(chunk.constData(), n);
            produced += n;
        }
        done += n;
    }
    if (transform) {
        out.clear();
        // Finish may emit trailing bytes, such as padding, that count toward the length.
        transform->Finish(out);
        write(out.constData(), out.size());
        produced += out.size();
    }
    // Guards the /Length already written: a source that changed size, or a transform whose output
    // differs from its prediction, is rejected.
    if (produced != length)
        throw platform::Exception(QStringLiteral("Stream data changed its length while written"));

    StreamSaveString("\nendstream\n");
    if (obj->IsIndirect)
        StreamSaveString("endobj\n");
    // Returns the bytes written for this stream, header included.
    return Position() - start;
}

} // namespace pdf
