#pragma once
// The PDF object model. Containers own their direct values; an indirect object is owned by the
// document's object table alone, and a container holds a TPdfLink to it instead.
#include "pdf/objects/PdfStreamSource.h"
#include "pdf/objects/PdfTypes.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <vector>

namespace pdf {

class TPdfObjectTable;

enum TPdfObjectType : std::uint8_t {
    otBoolean = 0,
    otNumeric = 1,
    otString = 2,
    otName = 3,
    otArray = 4,
    otDictionary = 5,
    otStream = 6,
    otNull = 7,
    otLink = 8,
};

class TPdfObject {
public:
    virtual ~TPdfObject();
    TPdfObject(const TPdfObject &) = delete;
    TPdfObject &operator=(const TPdfObject &) = delete;

    TPdfObjectType ObjectType() const { return m_type; }

    TPdfObjectNumber ID;          // 0/0 until the object table makes it indirect
    TPdfObject *Parent = nullptr; // not owned
    bool IsIndirect = false;
    bool IsDeleted = false; // kept in memory, left out of the file

protected:
    TPdfObject(TPdfObjectType type, TPdfObject *parent) : Parent(parent), m_type(type) {}

private:
    const TPdfObjectType m_type;
};

class TPdfBooleanObject : public TPdfObject {
public:
    TPdfBooleanObject(TPdfObject *parent, bool value) : TPdfObject(otBoolean, parent), Value(value) {}
    bool Value;
};

// A number: an exact 64-bit whole number (lengths, counts, sizes), a single-precision value as the
// writer's coordinates are kept, or a real number read from a file, kept at double precision.
class TPdfNumericObject : public TPdfObject {
public:
    TPdfNumericObject(TPdfObject *parent, float value) : TPdfObject(otNumeric, parent) { SetValue(value); }
    static std::unique_ptr<TPdfNumericObject> Integer(TPdfObject *parent, std::int64_t value);
    // A number read from a file: written back as the shortest text that reads as the same double.
    static std::unique_ptr<TPdfNumericObject> Real(TPdfObject *parent, double value);

    void SetValue(float value) {
        m_single = value;
        m_kind = Kind::Single;
    }
    void SetIntegerValue(std::int64_t value) {
        m_integer = value;
        m_kind = Kind::Integer;
    }
    bool IsInteger() const { return m_kind == Kind::Integer; }
    bool IsReal() const { return m_kind == Kind::Real; }
    double Value() const {
        switch (m_kind) {
        case Kind::Integer:
            return static_cast<double>(m_integer);
        case Kind::Real:
            return m_real;
        case Kind::Single:
            break;
        }
        return static_cast<double>(m_single);
    }
    // The value rounded to the nearest whole number (saturated to the 64-bit range; NaN gives 0).
    std::int64_t IntegerValue() const;
    // The text the serializer writes.
    QByteArray Text() const;
    // The same kind of number with the same value.
    std::unique_ptr<TPdfNumericObject> Clone(TPdfObject *parent) const;

private:
    enum class Kind : std::uint8_t { Single, Integer, Real };
    union {
        float m_single;
        std::int64_t m_integer;
        double m_real;
    };
    Kind m_kind = Kind::Single;
};

class TPdfStringObject : public TPdfObject {
public:
    TPdfStringObject(TPdfObject *parent, QByteArray value, bool isHex = false)
        : TPdfObject(otString, parent), Value(std::move(value)), IsHex(isHex) {}
    QByteArray Value; // raw bytes; for a hex string its hexadecimal digits
    bool IsHex;
};

class TPdfNameObject : public TPdfObject {
public:
    TPdfNameObject(TPdfObject *parent, QByteArray value)
        : TPdfObject(otName, parent), Value(std::move(value)) {}
    QByteArray Value; // without the slash, unescaped
};

class TPdfNullObject : public TPdfObject {
public:
    TPdfNullObject() : TPdfObject(otNull, nullptr) {}
};

class TPdfLink : public TPdfObject {
public:
    explicit TPdfLink(TPdfObjectNumber target) : TPdfObject(otLink, nullptr), Target(target) {}
    TPdfObjectNumber Target;
};

class TPdfArrayObject : public TPdfObject {
public:
    explicit TPdfArrayObject(TPdfObject *parent) : TPdfObject(otArray, parent) {}
    ~TPdfArrayObject() override;

    // Null: nothing. Indirect: a new link to it is appended. Direct: the array takes ownership.
    void AddObject(TPdfObject *obj);
    template <class T> T *AddObject(std::unique_ptr<T> obj) {
        T *p = obj.get();
        AddObject(static_cast<TPdfObject *>(obj.release()));
        return p;
    }
    // Inserts at position i (0 <= i <= count); an indirect object goes in as a new link.
    void SetIndexedItem(int i, TPdfObject *obj);
    TPdfObject *GetIndexedItem(int i) const { return m_items.at(static_cast<std::size_t>(i)).get(); }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    // Removes and frees item i.
    void DeleteItem(int i);
    void Clear() { m_items.clear(); }

    TPdfNameObject *AddNameValue(const QByteArray &name);
    TPdfNumericObject *AddNumericValue(float value);
    TPdfNumericObject *AddIntegerValue(std::int64_t value);
    TPdfStringObject *AddStringValue(const QByteArray &value);
    TPdfBooleanObject *AddBooleanValue(bool value);

private:
    std::vector<std::unique_ptr<TPdfObject>> m_items;
};

struct TPdfDictionaryItem {
    QByteArray Key; // the name without its slash
    std::unique_ptr<TPdfObject> Value;
};

class TPdfDictionaryObject : public TPdfObject {
public:
    explicit TPdfDictionaryObject(TPdfObject *parent) : TPdfObject(otDictionary, parent) {}
    ~TPdfDictionaryObject() override;

    // Null: nothing. Indirect: stored as a new link. Direct: the dictionary takes ownership.
    // An existing key keeps its place and gets the new value.
    void AddValue(const QByteArray &key, TPdfObject *value);
    template <class T> T *AddValue(const QByteArray &key, std::unique_ptr<T> value) {
        T *p = value.get();
        AddValue(key, static_cast<TPdfObject *>(value.release()));
        return p;
    }
    // The same for a key the dictionary does not hold (entries copied from another dictionary, or
    // keys a parser has checked): added at the end without a search, so that building a
    // dictionary of many entries takes time in proportion to them.
    void AppendValue(const QByteArray &key, TPdfObject *value);
    template <class T> T *AppendValue(const QByteArray &key, std::unique_ptr<T> value) {
        T *p = value.get();
        AppendValue(key, static_cast<TPdfObject *>(value.release()));
        return p;
    }
    TPdfBooleanObject *AddBooleanValue(const QByteArray &key, bool value);
    TPdfNumericObject *AddNumericValue(const QByteArray &key, float value);
    TPdfNumericObject *AddIntegerValue(const QByteArray &key, std::int64_t value);
    TPdfStringObject *AddStringValue(const QByteArray &key, const QByteArray &value);
    TPdfNameObject *AddNameValue(const QByteArray &key, const QByteArray &name);

    // Position of the entry with exactly this key, or -1.
    int FindValue(const QByteArray &key) const;
    // The value under key, or null.
    TPdfObject *ValueByKey(const QByteArray &key) const;
    TPdfObject *GetIndexedItem(int i) const {
        loadItems();
        return m_items.at(static_cast<std::size_t>(i)).Value.get();
    }
    const QByteArray &GetIndexedKey(int i) const {
        loadItems();
        return m_items.at(static_cast<std::size_t>(i)).Key;
    }
    int ItemCount() const {
        loadItems();
        return static_cast<int>(m_items.size());
    }
    // Removes the entry (if any), then adds the value at the end.
    void ReplaceValue(const QByteArray &key, TPdfObject *value);
    void DeleteValue(const QByteArray &key);

    // Parks the entries in the spool file until they are next used: every call above brings them
    // back first, so pointers to entries taken before parking must not be kept. False, and nothing
    // changes, when an entry cannot be parked (a stream or an indirect object held directly).
    // Only entries whose parked form is longer than the table's DictionarySpoolThreshold are parked.
    bool SpoolItems(TPdfObjectTable &table);
    bool ItemsSpooled() const { return m_spooled != nullptr; }
    // A parked dictionary as a separate object with its entries (same ID and flags), leaving this
    // one parked: how the serializer writes it. Null when the entries are in memory.
    std::unique_ptr<TPdfDictionaryObject> UnspooledCopy() const;

private:
    void loadItems() const {
        if (m_spooled)
            loadSpooledItems();
    }
    void loadSpooledItems() const;

    mutable std::vector<TPdfDictionaryItem> m_items;
    mutable std::unique_ptr<TPdfStreamSource> m_spooled;
};

// A stream: its dictionary and its data source (memory by default).
class TPdfStreamObject : public TPdfObject {
public:
    explicit TPdfStreamObject(TPdfObject *parent);
    ~TPdfStreamObject() override;

    TPdfDictionaryObject *Dictionary() const { return m_dictionary.get(); }
    // Replaces the dictionary (the reader's loaded one); its Parent becomes this stream.
    void SetDictionary(std::unique_ptr<TPdfDictionaryObject> dictionary);

    const TPdfStreamSource &Source() const { return *m_source; }
    void SetSource(std::unique_ptr<TPdfStreamSource> source);
    void SetData(QByteArray bytes);
    qint64 DataSize() const { return m_source->Size(); }
    QByteArray ReadAll() const { return m_source->ReadAll(); }

    // The /Length entry rounded to a whole number; "This stream without a length item" without it.
    std::int64_t GetLength() const;
    void SetLength(std::int64_t length);

private:
    std::unique_ptr<TPdfDictionaryObject> m_dictionary;
    std::unique_ptr<TPdfStreamSource> m_source;
};

} // namespace pdf
