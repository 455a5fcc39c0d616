/*
 * Serializes the direct values of a dictionary's entries into a flat byte array and reads them
 * back. Writer appends, for each value, a type byte, a flag byte holding the deleted bit, then a
 * payload; counts and byte-string lengths are 32-bit, and numbers are copied in host byte order.
 * Reader walks the same layout with a cursor, checks each read against the bytes left, and throws
 * on a short buffer, an unknown tag or trailing bytes. Writer refuses streams and anything
 * indirect or carrying an object number, and EncodeDictionaryItems then returns nothing.
 */
#include "pdf/objects/PdfObjectCodec.h"

#include "platform/Exception.h"

#include <cstring>

namespace pdf {
namespace {

// Bit of the flag byte that follows each type byte; it is set when the value is marked deleted.
constexpr std::uint8_t kDeleted = 1;
// Kinds of number.
constexpr std::uint8_t kSingle = 0;
// Numeric subtag: a float for numbers that are neither integer nor real, an int64 for integers and
// a double for reals; the reader picks the constructor by it.
constexpr std::uint8_t kInteger = 1;
constexpr std::uint8_t kReal = 2;

class Writer {
public:
    // Writes the entry count, then each key as length and bytes followed by its value, stopping at
    // the first value that cannot be encoded.
    bool Items(const std::vector<TPdfDictionaryItem> &items) {
        count(items.size());
        for (const TPdfDictionaryItem &item : items) {
            bytes(item.Key);
            if (!Value(*item.Value))
                return false;
        }
        return true;
    }

    bool Value(const TPdfObject &o) {
        // Only direct, unnumbered values can be encoded; a refusal leaves partial output, which
        // EncodeDictionaryItems then discards.
        if (o.IsIndirect || o.ObjectType() == otStream || o.ID.ObjectNumber != 0 ||
            o.ID.GenerationNumber != 0)
            return false;
        m_out.append(char(o.ObjectType()));
        m_out.append(char(o.IsDeleted ? kDeleted : 0));
        switch (o.ObjectType()) {
        case otBoolean:
            m_out.append(char(static_cast<const TPdfBooleanObject &>(o).Value));
            return true;
        case otNumeric: {
            const auto &n = static_cast<const TPdfNumericObject &>(o);
            if (n.IsInteger()) {
                m_out.append(char(kInteger));
                raw(n.IntegerValue());
            } else if (n.IsReal()) {
                m_out.append(char(kReal));
                raw(n.Value());
            } else {
                m_out.append(char(kSingle));
                // Numbers that are neither integer nor real are kept as 4-byte floats.
                raw(static_cast<float>(n.Value()));
            }
            return true;
        }
        case otString: {
            const auto &s = static_cast<const TPdfStringObject &>(o);
            m_out.append(char(s.IsHex));
            bytes(s.Value);
            return true;
        }
        case otName:
            bytes(static_cast<const TPdfNameObject &>(o).Value);
            return true;
        case otArray: {
            const auto &a = static_cast<const TPdfArrayObject &>(o);
            count(std::size_t(a.ItemCount()));
            for (int i = 0; i < a.ItemCount(); ++i)
                if (!Value(*a.GetIndexedItem(i)))
                    return false;
            return true;
        }
        case otDictionary: {
            const auto &d = static_cast<const TPdfDictionaryObject &>(o);
            count(std::size_t(d.ItemCount()));
            for (int i = 0; i < d.ItemCount(); ++i) {
                bytes(d.GetIndexedKey(i));
                if (!Value(*d.GetIndexedItem(i)))
                    return false;
            }
            return true;
        }
        case otLink: {
            const auto &l = static_cast<const TPdfLink &>(o);
            // A link keeps only its target's number and generation.
            raw(l.Target.ObjectNumber);
            raw(l.Target.GenerationNumber);
            return true;
        }
        case otNull:
            return true;
        case otStream:
            break;
        }
        return false;
    }

    // Moves the buffer out, leaving the writer empty.
    QByteArray Take() { return std::move(m_out); }

private:
    // Copies the value's bytes as they lie in memory, so the encoding follows this machine's
    // layout and byte order.
    template <class T> void raw(T v) { m_out.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void count(std::size_t n) { raw(static_cast<std::uint32_t>(n)); }
    void bytes(const QByteArray &b) {
        count(std::size_t(b.size()));
        m_out.append(b);
    }

    QByteArray m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray &in) : m_in(in) {}

    std::vector<TPdfDictionaryItem> Items(TPdfObject *owner) {
        const std::uint32_t n = count();
        // Each entry needs at least four bytes for its key length, so a count above the bytes left
        // means damage. The check stops a huge vector from being allocated, for example a count of
        // a million with 40 bytes left.
        if (n > m_in.size() - m_at)
            fail(); // every entry takes bytes
        std::vector<TPdfDictionaryItem> items(n);
        for (TPdfDictionaryItem &item : items) {
            item.Key = bytes();
            item.Value = Value(owner);
        }
        // Bytes left after the last entry also mean damage.
        if (m_at != m_in.size())
            fail();
        return items;
    }

    std::unique_ptr<TPdfObject> Value(TPdfObject *parent) {
        const auto type = TPdfObjectType(raw<std::uint8_t>());
        const bool deleted = raw<std::uint8_t>() & kDeleted;
        std::unique_ptr<TPdfObject> o;
        switch (type) {
        case otBoolean:
            o = std::make_unique<TPdfBooleanObject>(parent, raw<std::uint8_t>() != 0);
            break;
        case otNumeric:
            switch (raw<std::uint8_t>()) {
            case kSingle:
                o = std::make_unique<TPdfNumericObject>(parent, raw<float>());
                break;
            case kInteger:
                o = TPdfNumericObject::Integer(parent, raw<std::int64_t>());
                break;
            case kReal:
                o = TPdfNumericObject::Real(parent, raw<double>());
                break;
            default:
                fail();
            }
            break;
        case otString: {
            const bool hex = raw<std::uint8_t>() != 0;
            o = std::make_unique<TPdfStringObject>(parent, bytes(), hex);
            break;
        }
        case otName:
            o = std::make_unique<TPdfNameObject>(parent, bytes());
            break;
        case otArray: {
            auto a = std::make_unique<TPdfArrayObject>(parent);
            // Arrays and dictionaries need no pre-check: a damaged count fails at the first read
            // past the end.
            for (std::uint32_t n = count(); n > 0; --n)
                a->AddObject(Value(a.get()));
            o = std::move(a);
            break;
        }
        case otDictionary: {
            auto d = std::make_unique<TPdfDictionaryObject>(parent);
            for (std::uint32_t n = count(); n > 0; --n) {
                const QByteArray key = bytes();
                d->AppendValue(key, Value(d.get())); // the keys of one dictionary, each once
            }
            o = std::move(d);
            break;
        }
        case otLink: {
            // The number is read in its own statement so it comes before the generation, as
            // written.
            const std::int32_t number = raw<std::int32_t>();
            o = std::make_unique<TPdfLink>(TPdfObjectNumber{number, raw<std::int32_t>()});
            o->Parent = parent;
            break;
        }
        case otNull:
            o = std::make_unique<TPdfNullObject>();
            o->Parent = parent;
            break;
        // Unknown types throw, so o is set on every path that reaches the deleted flag.
        default:
            fail();
        }
        o->IsDeleted = deleted;
        return o;
    }

private:
    [[noreturn]] static void fail() {
        throw platform::Exception(QStringLiteral("Damaged spooled object data"));
    }

    template <class T> T raw() {
        T v;
        // The size check comes first; memcpy then reads the value regardless of alignment.
        if (m_in.size() - m_at < qsizetype(sizeof v))
            fail();
        std::memcpy(&v, m_in.constData() + m_at, sizeof v);
        m_at += sizeof v;
        return v;
    }
    std::uint32_t count() { return raw<std::uint32_t>(); }
    QByteArray bytes() {
        const std::uint32_t n = count();
        if (m_in.size() - m_at < qsizetype(n))
            fail();
        QByteArray b = m_in.mid(m_at, n);
        m_at += n;
        return b;
    }

    // Holds a reference, so the input must outlive the reader.
    const QByteArray &m_in;
    qsizetype m_at = 0;
};

} // namespace

// Returns nothing when any value is refused.
std::optional<QByteArray> EncodeDictionaryItems(const std::vector<TPdfDictionaryItem> &items) {
    Writer w;
    if (!w.Items(items))
        return std::nullopt;
    return w.Take();
}

std::vector<TPdfDictionaryItem> DecodeDictionaryItems(const QByteArray &bytes, TPdfObject *owner) {
    return Reader(bytes).Items(owner);
}

} // namespace pdf
