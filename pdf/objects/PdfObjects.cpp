/*
 * Implements the object model's behaviour. Numbers have three representations: a float, an exact
 * int64 and a double. Arrays and dictionaries store values through storedValue, which turns any
 * indirect object into a fresh link so that only the table owns it. Dictionaries can park their
 * entries in the table's spool file as encoded bytes. Every accessor restores the parked entries
 * through loadItems before use, and the serializer reads them through UnspooledCopy without
 * restoring. A stream keeps its /Length in its own dictionary, and SetLength requires that entry
 * to exist.
 */
#include "pdf/objects/PdfObjects.h"

#include "pdf/objects/PdfObjectCodec.h"
#include "pdf/objects/PdfObjectTable.h"
#include "platform/Exception.h"

#include <cmath>
#include <limits>

namespace pdf {

TPdfObject::~TPdfObject() = default;

std::unique_ptr<TPdfNumericObject> TPdfNumericObject::Integer(TPdfObject *parent, std::int64_t value) {
    // Built as a float, then switched to the integer representation by SetIntegerValue.
    auto n = std::make_unique<TPdfNumericObject>(parent, 0.0f);
    n->SetIntegerValue(value);
    return n;
}

std::unique_ptr<TPdfNumericObject> TPdfNumericObject::Real(TPdfObject *parent, double value) {
    auto n = std::make_unique<TPdfNumericObject>(parent, 0.0f);
    n->m_real = value;
    n->m_kind = Kind::Real;
    return n;
}

std::unique_ptr<TPdfNumericObject> TPdfNumericObject::Clone(TPdfObject *parent) const {
    switch (m_kind) {
    case Kind::Integer:
        return Integer(parent, m_integer);
    case Kind::Real:
        return Real(parent, m_real);
    case Kind::Single:
        break;
    }
    // The single-precision case is copied through the float constructor.
    return std::make_unique<TPdfNumericObject>(parent, m_single);
}

std::int64_t TPdfNumericObject::IntegerValue() const {
    if (m_kind == Kind::Integer)
        return m_integer;
    // nearbyint uses the current rounding mode, by default ties-to-even: 2.5 gives 2 and 3.5 gives
    // 4.
    const double v = std::nearbyint(Value());
    if (std::isnan(v))
        return 0;
    // The 9.2e18 bound lies just under 2^63, so any value that reaches the cast fits in int64.
    // Larger magnitudes saturate instead.
    if (v >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

QByteArray TPdfNumericObject::Text() const {
    switch (m_kind) {
    case Kind::Integer:
        return IntToText(m_integer);
    case Kind::Real:
        return ShortestRealText(m_real);
    case Kind::Single:
        break;
    }
    return SingleToText(m_single);
}

namespace {
// What an array or a dictionary keeps of a value handed to it: a link to an indirect object, else the value.
std::unique_ptr<TPdfObject> storedValue(TPdfObject *value) {
    // The indirect object stays with the table; the container gets a new link holding its current
    // ID.
    if (value->IsIndirect)
        return std::make_unique<TPdfLink>(value->ID);
    // A direct value becomes owned by the container from here on.
    return std::unique_ptr<TPdfObject>(value);
}
} // namespace

// Arrays

TPdfArrayObject::~TPdfArrayObject() = default;

void TPdfArrayObject::AddObject(TPdfObject *obj) {
    if (!obj)
        return;
    m_items.push_back(storedValue(obj));
}

void TPdfArrayObject::SetIndexedItem(int i, TPdfObject *obj) {
    if (!obj)
        return;
    // i equal to the count is allowed and appends at the end.
    if (i < 0 || i > ItemCount())
        throw platform::Exception(QStringLiteral("Array index out of bounds (%1)").arg(i));
    m_items.insert(m_items.begin() + i, storedValue(obj));
}

void TPdfArrayObject::DeleteItem(int i) {
    if (i < 0 || i >= ItemCount())
        throw platform::Exception(QStringLiteral("Array index out of bounds (%1)").arg(i));
    m_items.erase(m_items.begin() + i);
}

TPdfNameObject *TPdfArrayObject::AddNameValue(const QByteArray &name) {
    return AddObject(std::make_unique<TPdfNameObject>(this, name));
}
TPdfNumericObject *TPdfArrayObject::AddNumericValue(float value) {
    return AddObject(std::make_unique<TPdfNumericObject>(this, value));
}
TPdfNumericObject *TPdfArrayObject::AddIntegerValue(std::int64_t value) {
    return AddObject(TPdfNumericObject::Integer(this, value));
}
TPdfStringObject *TPdfArrayObject::AddStringValue(const QByteArray &value) {
    return AddObject(std::make_unique<TPdfStringObject>(this, value));
}
TPdfBooleanObject *TPdfArrayObject::AddBooleanValue(bool value) {
    return AddObject(std::make_unique<TPdfBooleanObject>(this, value));
}

// Dictionaries

TPdfDictionaryObject::~TPdfDictionaryObject() = default;

void TPdfDictionaryObject::AddValue(const QByteArray &key, TPdfObject *value) {
    if (!value)
        return;
    // Parked entries are restored first; otherwise the search and the push would act on an empty
    // vector.
    loadItems();
    std::unique_ptr<TPdfObject> stored = storedValue(value);
    const int at = FindValue(key);
    // An existing key keeps its position; its old value is freed when replaced.
    if (at >= 0)
        m_items[static_cast<std::size_t>(at)].Value = std::move(stored);
    else
        m_items.push_back({key, std::move(stored)});
}

void TPdfDictionaryObject::AppendValue(const QByteArray &key, TPdfObject *value) {
    if (!value)
        return;
    loadItems();
    // No duplicate check is made: a repeated key gets a second entry, and FindValue returns the
    // first one.
    m_items.push_back({key, storedValue(value)});
}

TPdfBooleanObject *TPdfDictionaryObject::AddBooleanValue(const QByteArray &key, bool value) {
    return AddValue(key, std::make_unique<TPdfBooleanObject>(this, value));
}
TPdfNumericObject *TPdfDictionaryObject::AddNumericValue(const QByteArray &key, float value) {
    return AddValue(key, std::make_unique<TPdfNumericObject>(this, value));
}
TPdfNumericObject *TPdfDictionaryObject::AddIntegerValue(const QByteArray &key, std::int64_t value) {
    return AddValue(key, TPdfNumericObject::Integer(this, value));
}
TPdfStringObject *TPdfDictionaryObject::AddStringValue(const QByteArray &key, const QByteArray &value) {
    return AddValue(key, std::make_unique<TPdfStringObject>(this, value));
}
TPdfNameObject *TPdfDictionaryObject::AddNameValue(const QByteArray &key, const QByteArray &name) {
    return AddValue(key, std::make_unique<TPdfNameObject>(this, name));
}

int TPdfDictionaryObject::FindValue(const QByteArray &key) const {
    loadItems();
    // Linear search with exact byte comparison of keys.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Key == key)
            return static_cast<int>(i);
    return -1;
}

TPdfObject *TPdfDictionaryObject::ValueByKey(const QByteArray &key) const {
    const int i = FindValue(key);
    return i < 0 ? nullptr : m_items[static_cast<std::size_t>(i)].Value.get();
}

void TPdfDictionaryObject::ReplaceValue(const QByteArray &key, TPdfObject *value) {
    // Unlike AddValue, the entry moves to the end of the dictionary.
    DeleteValue(key);
    AddValue(key, value);
}

void TPdfDictionaryObject::DeleteValue(const QByteArray &key) {
    const int i = FindValue(key);
    // Only the first entry with the key is removed.
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
}

void TPdfDictionaryObject::loadSpooledItems() const {
    // The decoded entries take this dictionary as their parent. Dropping the spool source
    // afterwards makes ItemsSpooled false.
    m_items = DecodeDictionaryItems(m_spooled->ReadAll(), const_cast<TPdfDictionaryObject *>(this));
    m_spooled.reset();
}

bool TPdfDictionaryObject::SpoolItems(TPdfObjectTable &table) {
    // Already parked: reported as parked, with nothing redone.
    if (m_spooled)
        return true;
    if (m_items.empty())
        return false;
    std::optional<QByteArray> bytes = EncodeDictionaryItems(m_items);
    // An encoding failure (no value) or a small result keeps the entries in memory. For example, a
    // 50-byte encoding with the default threshold of 64 is not parked.
    if (!bytes || bytes->size() <= table.DictionarySpoolThreshold)
        return false;
    m_spooled = table.Spool().Append(*bytes);
    // Swapping with an empty vector releases the capacity as well, which clear() would keep.
    std::vector<TPdfDictionaryItem>().swap(m_items);
    return true;
}

std::unique_ptr<TPdfDictionaryObject> TPdfDictionaryObject::UnspooledCopy() const {
    if (!m_spooled)
        return nullptr;
    auto copy = std::make_unique<TPdfDictionaryObject>(Parent);
    copy->ID = ID;
    copy->IsIndirect = IsIndirect;
    copy->IsDeleted = IsDeleted;
    // Decoding goes into the copy only, so this dictionary stays parked and its spool source is
    // kept.
    copy->m_items = DecodeDictionaryItems(m_spooled->ReadAll(), copy.get());
    return copy;
}

// Streams

TPdfStreamObject::TPdfStreamObject(TPdfObject *parent)
    : TPdfObject(otStream, parent), m_dictionary(std::make_unique<TPdfDictionaryObject>(this)),
      m_source(std::make_unique<TPdfMemorySource>()) {}

TPdfStreamObject::~TPdfStreamObject() = default;

void TPdfStreamObject::SetDictionary(std::unique_ptr<TPdfDictionaryObject> dictionary) {
    if (!dictionary)
        dictionary = std::make_unique<TPdfDictionaryObject>(this);
    dictionary->Parent = this;
    m_dictionary = std::move(dictionary);
}

void TPdfStreamObject::SetSource(std::unique_ptr<TPdfStreamSource> source) {
    // A null source becomes an empty memory source, so Source() can always be dereferenced.
    m_source = source ? std::move(source) : std::make_unique<TPdfMemorySource>();
}

void TPdfStreamObject::SetData(QByteArray bytes) {
    m_source = std::make_unique<TPdfMemorySource>(std::move(bytes));
}

std::int64_t TPdfStreamObject::GetLength() const {
    auto *n = m_dictionary->ValueByKey("Length");
    // A missing entry and a non-numeric one (such as a link) raise the same error.
    if (!n)
        throw platform::Exception(QStringLiteral("This stream without a length item"));
    if (n->ObjectType() != otNumeric)
        throw platform::Exception(QStringLiteral("This stream without a length item"));
    return static_cast<TPdfNumericObject *>(n)->IntegerValue();
}

void TPdfStreamObject::SetLength(std::int64_t length) {
    const int i = m_dictionary->FindValue("Length");
    // Callers must add /Length before calling this; the serializer adds a zero first for that
    // reason.
    if (i < 0)
        throw platform::Exception(QStringLiteral("This stream without a length item"));
    TPdfObject *v = m_dictionary->GetIndexedItem(i);
    // A numeric entry is changed in place. Any other kind, such as a link to an indirect length,
    // is replaced by a direct integer at the same position.
    if (v->ObjectType() == otNumeric)
        static_cast<TPdfNumericObject *>(v)->SetIntegerValue(length);
    else
        m_dictionary->AddValue("Length", TPdfNumericObject::Integer(m_dictionary.get(), length));
}

} // namespace pdf
