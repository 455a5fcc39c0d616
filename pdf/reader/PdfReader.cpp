// TPdfDocument::LoadFromFile / LoadFromStream: a file with classic cross-reference tables or
// cross-reference streams (object streams too) parsed into the object table, its page tree
// flattened into PageList under one new root.
#include "pdf/document/PdfDoc.h"
#include "pdf/filters/PdfStreamDecode.h"
#include "pdf/reader/PdfLoadLimits.h"
#include "pdf/reader/PdfParser.h"
#include "pdf/reader/PdfXrefStream.h"

#include "platform/Exception.h"

#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <exception>
#include <limits>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

namespace pdf {
namespace {

[[noreturn]] void fail(const char *text) {
    throw platform::Exception(QString::fromLatin1(text));
}

using Key = std::pair<std::int32_t, std::int32_t>;

Key keyOf(const TPdfObjectNumber &id) {
    return {id.ObjectNumber, id.GenerationNumber};
}

bool isDigits(const QByteArray &text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Chains of /Prev longer than this are taken as damage rather than followed.
constexpr int kMaxXrefSections = 4096;
// Entries kept from all cross-reference sections: a compressed cross-reference stream can list
// far more entries than a table of 20 bytes each could. A file may list about one per byte.
constexpr std::size_t kMaxXrefEntries = 8 * 1024 * 1024;
constexpr std::size_t kMinXrefEntryLimit = 1024 * 1024;
// Object streams whose own /Length lies in another object stream, followed this deep.
constexpr int kMaxObjectStreamDepth = 4;
// The header may follow other bytes, up to this many.
constexpr qsizetype kHeaderSearchSize = 1024;
// Page-tree levels followed before the tree counts as damaged.
constexpr int kMaxPageTreeDepth = 256;

// Pages listed more than once in the page tree, each repeat a copy of the page dictionary (whose
// values count against the load's object budget). A tree that repeats more is refused.
constexpr int kMaxRepeatedPages = 4096;
// The cross-reference and object streams of one file decode to no more than this many times the
// limit for one stream together, so that many small streams cannot keep a load busy for minutes.
constexpr qint64 kLoadDecodeStreams = 4;

// That budget for a limit of one stream; a limit too large to multiply leaves it unbounded.
qint64 loadDecodeBudget(qint64 streamLimit) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    return streamLimit > most / kLoadDecodeStreams ? most : kLoadDecodeStreams * streamLimit;
}

// Keys a page takes from the nearest page-tree node that has them when it lacks them itself.
const char *const kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

class Loader {
public:
    Loader(TPdfDocument &doc, const QByteArray &data)
        : m_doc(doc), m_data(data), m_objectBudget(LoadObjectLimit(doc.DecodedSizeLimit, data.size())),
          m_parser(data, &m_objectBudget),
          m_maxEntries(
              std::min(kMaxXrefEntries, std::max(kMinXrefEntryLimit, static_cast<std::size_t>(data.size())))),
          m_decodeLeft(loadDecodeBudget(doc.DecodedSizeLimit)) {}

    // The load; memory that runs out is refused as the object budget is.
    int Run() {
        try {
            return run();
        } catch (const std::bad_alloc &) {
            m_objectBudget.Refuse();
        }
    }

private:
    int run();
    qint64 startXref() const;
    bool readSection(qint64 offset, qint64 &prev, std::set<qint64> &seen);
    std::unique_ptr<TPdfObject> readClassicTable(qint64 offset);
    std::unique_ptr<TPdfObject> readXrefStream(qint64 offset);
    void readEntries();
    void loadObjects();
    std::int64_t resolveLength(const TPdfObjectNumber &id);
    std::unique_ptr<TPdfObject> parseAt(qint64 offset, TPdfObjectNumber &header, bool *linearized);
    std::unique_ptr<TPdfObject> takeCompressed(const TPdfXrefEntry &e);
    // A cross-reference or object stream decoded within the document's limit for one stream and
    // what is left of the load's budget for all of them.
    QByteArray decode(const TPdfStreamObject &stream, const Resolver &resolve);
    void unpackObjectStream(std::int32_t number, std::unique_ptr<TPdfObject> parsed);
    TPdfObject *byId(const TPdfObjectNumber &id) const {
        auto it = m_objects.find(keyOf(id));
        return it == m_objects.end() ? nullptr : it->second;
    }
    TPdfObject *resolve(TPdfObject *obj) const {
        return obj && obj->ObjectType() == otLink ? byId(static_cast<TPdfLink *>(obj)->Target) : obj;
    }
    void walk(TPdfDictionaryObject *node, const TPdfObjectNumber &id,
              std::map<QByteArray, TPdfObject *> inherited, int depth);

    TPdfDocument &m_doc;
    const QByteArray &m_data;
    TObjectBudget m_objectBudget;
    TPdfParser m_parser;
    const std::size_t m_maxEntries;
    std::vector<TPdfXrefEntry> m_entries;
    std::map<Key, std::size_t> m_entryById;
    // Objects of the object streams unpacked so far, by stream number and index (null once taken,
    // and for those no entry names).
    std::map<std::int32_t, std::vector<std::pair<std::int32_t, std::unique_ptr<TPdfObject>>>> m_unpacked;
    // The numbers that live entries take from each object stream: only those streams are decoded,
    // and of them only those objects parsed.
    std::map<std::int32_t, std::set<std::int32_t>> m_wanted;
    std::set<std::int32_t> m_unpacking;
    // Bytes the object parser may still read: objects that overlap are not parsed over and over.
    qint64 m_parseBudget = 0;
    std::map<Key, TPdfObject *> m_objects;
    std::set<const TPdfObject *> m_walked;
    int m_repeatedPages = 0;
    qint64 m_decodeLeft = 0;
    TPdfObjectNumber m_rootRef{0, 0}, m_infoRef{0, 0}, m_pagesRef{0, 0};
    bool m_haveRoot = false, m_haveInfo = false;
};

qint64 Loader::startXref() const {
    // The last "%%EOF" (any case); the line before it holds the offset.
    qint64 at = m_data.size();
    qint64 eof = -1;
    while (at > 0) {
        at = m_data.lastIndexOf("%%", at - 1);
        if (at < 0)
            break;
        if (m_data.mid(at + 2, 3).toLower() == "eof") {
            eof = at;
            break;
        }
    }
    if (eof < 0)
        fail("No end-of-file marker");
    qint64 lineStart = eof;
    while (lineStart > 0 && m_data[lineStart - 1] != '\r' && m_data[lineStart - 1] != '\n')
        --lineStart;
    qint64 end = lineStart;
    while (end > 0 && static_cast<unsigned char>(m_data[end - 1]) < 32)
        --end;
    qint64 begin = end;
    while (begin > 0 && m_data[begin - 1] != '\r' && m_data[begin - 1] != '\n')
        --begin;
    const QByteArray line = m_data.mid(begin, end - begin);
    qsizetype i = 0;
    while (i < line.size() && !(line[i] >= '0' && line[i] <= '9'))
        ++i;
    if (i >= line.size())
        fail("No cross-reference offset");
    qint64 offset = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        offset = offset * 10 + (line[i] - '0');
        if (offset > m_data.size())
            fail("Cross-reference offset outside the file");
    }
    return offset;
}

// The entries of a classic table at offset; returns its trailer dictionary.
std::unique_ptr<TPdfObject> Loader::readClassicTable(qint64 offset) {
    m_parser.Seek(offset);
    m_parser.SkipWhite();
    if (!m_parser.ReadLine().toLower().contains("xref"))
        fail("No cross-reference table at the offset");
    qint64 trailerAt = -1;
    while (!m_parser.AtEnd()) {
        const qint64 lineStart = m_parser.Pos();
        const QByteArray line = m_parser.ReadLine();
        const qsizetype t = line.toLower().indexOf("trailer");
        if (t >= 0) {
            trailerAt = lineStart + t + 7;
            break;
        }
        // "oooooooooo ggggg n": an entry in use; free entries and subsection headers add nothing.
        // Some writers give the offset fewer or more digits than ten: it is read all the same.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 3 && parts[2] == "n" && isDigits(parts[0]) && parts[0].size() <= 18) {
            const qint64 off = parts[0].toLongLong();
            if (m_entries.size() >= m_maxEntries)
                fail("Too many cross-reference entries");
            m_objectBudget.Take(kXrefEntrySize);
            TPdfXrefEntry e;
            e.offset = off;
            m_entries.push_back(e);
        }
    }
    if (trailerAt < 0)
        fail("No trailer");
    m_parser.Seek(trailerAt);
    std::unique_ptr<TPdfObject> trailer = m_parser.ParseValue(nullptr);
    if (trailer->ObjectType() != otDictionary)
        fail("Invalid trailer");
    return trailer;
}

// The entries of the cross-reference stream at offset; returns its dictionary, the trailer.
std::unique_ptr<TPdfObject> Loader::readXrefStream(qint64 offset) {
    m_parser.Seek(offset);
    TPdfObjectNumber id;
    // Nothing is known of the other objects yet: the stream's /Length must be direct.
    const auto noLength = [](const TPdfObjectNumber &) -> std::int64_t {
        fail("Cross-reference stream with an indirect length");
    };
    std::unique_ptr<TPdfObject> obj = m_parser.ParseIndirectObject(id, noLength, nullptr);
    if (obj->ObjectType() != otStream)
        fail("No cross-reference stream at the offset");
    auto *stream = static_cast<TPdfStreamObject *>(obj.get());
    TPdfObject *type = stream->Dictionary()->ValueByKey("Type");
    if (!type || type->ObjectType() != otName || static_cast<TPdfNameObject *>(type)->Value != "XRef")
        fail("No cross-reference stream at the offset");
    const QByteArray data = decode(*stream, [](TPdfObject *o) { return o; });
    const std::size_t before = m_entries.size();
    ReadXrefStreamEntries(*stream->Dictionary(), data, m_entries, m_maxEntries);
    m_objectBudget.Take(static_cast<qint64>(m_entries.size() - before) * kXrefEntrySize);
    return CloneDirectValue(stream->Dictionary(), nullptr, &m_objectBudget);
}

// One cross-reference section at offset (a table, a table with a /XRefStm stream beside it, or a
// stream); false when its trailer names /Encrypt.
bool Loader::readSection(qint64 offset, qint64 &prev, std::set<qint64> &seen) {
    m_parser.Seek(offset);
    TPdfObjectNumber id;
    const bool isStream = m_parser.ReadObjectHeader(id);
    std::unique_ptr<TPdfObject> value = isStream ? readXrefStream(offset) : readClassicTable(offset);
    auto *trailer = static_cast<TPdfDictionaryObject *>(value.get());
    if (!isStream) {
        // A hybrid file: the stream's entries come after the table's and before older sections.
        if (TPdfObject *x = trailer->ValueByKey("XRefStm"); x && x->ObjectType() == otNumeric) {
            const std::int64_t at = static_cast<TPdfNumericObject *>(x)->IntegerValue();
            if (at < 0 || at >= m_data.size())
                fail("Cross-reference offset outside the file");
            if (!seen.insert(at).second || static_cast<int>(seen.size()) > kMaxXrefSections)
                fail("Cross-reference chain loops");
            readXrefStream(at);
        }
    }
    prev = -1;
    if (TPdfObject *p = trailer->ValueByKey("Prev")) {
        if (p->ObjectType() != otNumeric)
            fail("Invalid /Prev");
        prev = static_cast<TPdfNumericObject *>(p)->IntegerValue();
        if (prev < 0 || prev >= m_data.size())
            fail("Cross-reference offset outside the file");
    }
    if (TPdfObject *r = trailer->ValueByKey("Root"); r && r->ObjectType() == otLink) {
        m_rootRef = static_cast<TPdfLink *>(r)->Target;
        m_haveRoot = true;
    }
    if (TPdfObject *i = trailer->ValueByKey("Info"); i && i->ObjectType() == otLink) {
        m_infoRef = static_cast<TPdfLink *>(i)->Target;
        m_haveInfo = true;
    }
    if (trailer->ValueByKey("Encrypt")) {
        m_doc.SourceEncrypted = true;
        return false;
    }
    m_doc.SourceEncrypted = false;
    return true;
}

void Loader::readEntries() {
    // First pass: numbers from the object headers (or, in object streams, from the entries); an
    // older entry for the same number and generation loses to the newer one read before it.
    std::set<Key> taken;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        TPdfXrefEntry &e = m_entries[i];
        TPdfObjectNumber id = e.id;
        if (e.objectStream == 0) {
            if (e.offset <= 0)
                continue;
            if (e.offset >= m_data.size())
                fail("Object offset outside the file");
            m_parser.Seek(e.offset);
            if (!m_parser.ReadObjectHeader(id))
                fail("No object at the offset");
        }
        if (id.ObjectNumber > m_doc.LastObjectNumber)
            m_doc.LastObjectNumber = id.ObjectNumber;
        if (!taken.insert(keyOf(id)).second) {
            e.id = {0, 0};
        } else {
            e.id = id;
            e.consumed = false;
            m_entryById[keyOf(id)] = i;
            if (e.objectStream != 0)
                m_wanted[e.objectStream].insert(id.ObjectNumber);
        }
    }
}

std::unique_ptr<TPdfObject> Loader::parseAt(qint64 offset, TPdfObjectNumber &header, bool *linearized) {
    const auto length = [this](const TPdfObjectNumber &id) { return resolveLength(id); };
    m_parser.Seek(offset);
    std::unique_ptr<TPdfObject> obj = m_parser.ParseIndirectObject(header, length, linearized);
    // The parser resolved a /Length elsewhere and came back: what it read here is what counts.
    m_parseBudget -= m_parser.Pos() - offset;
    if (m_parseBudget < 0)
        fail("Objects overlap");
    return obj;
}

bool isStreamOfType(const TPdfObject *obj, const char *type) {
    if (!obj || obj->ObjectType() != otStream)
        return false;
    const TPdfObject *t = static_cast<const TPdfStreamObject *>(obj)->Dictionary()->ValueByKey("Type");
    return t && t->ObjectType() == otName && static_cast<const TPdfNameObject *>(t)->Value == type;
}

// Decodes the object stream with that number (parsed already, or read at its own entry) and keeps
// its objects until their entries take them.
void Loader::unpackObjectStream(std::int32_t number, std::unique_ptr<TPdfObject> parsed) {
    if (m_unpacked.count(number))
        return;
    if (m_unpacking.count(number) || static_cast<int>(m_unpacking.size()) >= kMaxObjectStreamDepth)
        fail("Object streams refer to each other");
    m_unpacking.insert(number);
    if (!parsed) {
        auto it = m_entryById.find({number, 0});
        if (it == m_entryById.end())
            fail("Object stream missing");
        const TPdfXrefEntry &e = m_entries[it->second];
        if (e.objectStream != 0)
            fail("Object stream inside an object stream");
        TPdfObjectNumber header;
        parsed = parseAt(e.offset, header, nullptr);
    }
    if (!isStreamOfType(parsed.get(), "ObjStm"))
        fail("Not an object stream");
    auto *stream = static_cast<TPdfStreamObject *>(parsed.get());
    const auto integer = [&](const char *key) -> std::int64_t {
        TPdfObject *v = resolve(stream->Dictionary()->ValueByKey(key));
        if (!v || v->ObjectType() != otNumeric)
            fail("Invalid object stream");
        return static_cast<TPdfNumericObject *>(v)->IntegerValue();
    };
    const QByteArray data = decode(*stream, [this](TPdfObject *o) { return resolve(o); });
    m_unpacked[number] =
        ParseObjectStream(data, integer("N"), integer("First"), m_wanted[number], m_objectBudget);
    m_unpacking.erase(number);
}

QByteArray Loader::decode(const TPdfStreamObject &stream, const Resolver &resolve) {
    const qint64 streamLimit = m_doc.DecodedSizeLimit;
    const bool loadBudgetSmaller = m_decodeLeft < streamLimit;
    TDecodeBudget budget(std::min(streamLimit, m_decodeLeft));
    QByteArray data;
    try {
        data = DecodeStreamData(stream, resolve, budget);
    } catch (const TDecodeLimitError &) {
        // The message names the limit that ran out: that of the load for all its streams when less
        // of it was left than one stream may take, else that of one stream.
        if (loadBudgetSmaller)
            throw TDecodeLimitError(loadDecodeBudget(streamLimit), TDecodeScope::Load);
        throw TDecodeLimitError(streamLimit);
    }
    m_decodeLeft -= budget.Limit() - budget.Left();
    return data;
}

// The object an entry in an object stream stands for; null when the stream does not hold it.
std::unique_ptr<TPdfObject> Loader::takeCompressed(const TPdfXrefEntry &e) {
    unpackObjectStream(e.objectStream, nullptr);
    auto &objects = m_unpacked[e.objectStream];
    const auto index = static_cast<std::size_t>(e.streamIndex);
    if (index < objects.size() && objects[index].first == e.id.ObjectNumber && objects[index].second)
        return std::move(objects[index].second);
    // The index disagrees with the stream's own header: its number decides.
    for (auto &[number, value] : objects)
        if (number == e.id.ObjectNumber && value)
            return std::move(value);
    return nullptr;
}

std::int64_t Loader::resolveLength(const TPdfObjectNumber &id) {
    auto it = m_entryById.find(keyOf(id));
    if (it == m_entryById.end())
        fail("Stream length object missing");
    TPdfXrefEntry &e = m_entries[it->second];
    if (e.objectStream != 0) {
        // Kept in the object stream, so that a second stream with the same /Length finds it too.
        unpackObjectStream(e.objectStream, nullptr);
        for (const auto &[number, value] : m_unpacked[e.objectStream])
            if (number == id.ObjectNumber && value && value->ObjectType() == otNumeric) {
                e.consumed = true;
                return static_cast<TPdfNumericObject *>(value.get())->IntegerValue();
            }
        fail("Stream length object missing");
    }
    e.consumed = true;
    m_parser.Seek(e.offset);
    TPdfObjectNumber header;
    if (!m_parser.ReadObjectHeader(header))
        fail("No object at the offset");
    return m_parser.ParseInteger();
}

void Loader::loadObjects() {
    // Every object is parsed once in a sound file; overlapping ones are refused before the parse
    // time grows with the square of the file.
    m_parseBudget = 4 * static_cast<qint64>(m_data.size()) + (1 << 20);
    // Entries that repeat an offset lost to the first one (the header decides the number): their
    // copies would only be deleted again, and a file full of them would be parsed endlessly.
    std::set<qint64> loadedOffsets;
    for (TPdfXrefEntry &e : m_entries) {
        std::unique_ptr<TPdfObject> obj;
        bool linearized = false;
        if (e.objectStream != 0) {
            // Older versions of compressed objects are of no use: only the live ones are loaded.
            if (e.consumed || e.id.ObjectNumber == 0 || !(obj = takeCompressed(e)))
                continue;
        } else {
            if (e.consumed || e.offset <= 0 || !loadedOffsets.insert(e.offset).second)
                continue;
            // An object stream that compressed entries need is read when the first of them is.
            if (e.id.GenerationNumber == 0 && m_wanted.count(e.id.ObjectNumber))
                continue;
            TPdfObjectNumber header;
            obj = parseAt(e.offset, header, &linearized);
            if (linearized && obj->ObjectType() == otDictionary)
                continue; // the linearization dictionary means nothing in a rewritten file
            // The file's own storage: a rewritten file lists every object in a classic table.
            if (isStreamOfType(obj.get(), "XRef"))
                continue;
            // An object stream that no entry takes an object from is never decoded.
            if (isStreamOfType(obj.get(), "ObjStm"))
                continue;
        }
        obj->IsDeleted = false;
        const bool live = e.id.ObjectNumber != 0;
        obj->ID = live ? e.id : TPdfObjectNumber{0, 0};
        TPdfObject *added = m_doc.AppendObject(std::move(obj));
        if (!live) {
            added->IsDeleted = true;
            continue;
        }
        m_objects[keyOf(e.id)] = added;
        const int index = m_doc.ObjectCount() - 1;
        if (m_haveRoot && TPdfObjectTable::CompareObjectID(e.id, m_rootRef) == 0) {
            m_doc.CatalogIndex = index;
            if (added->ObjectType() == otDictionary)
                if (TPdfObject *p = static_cast<TPdfDictionaryObject *>(added)->ValueByKey("Pages");
                    p && p->ObjectType() == otLink)
                    m_pagesRef = static_cast<TPdfLink *>(p)->Target;
        }
        if (m_haveInfo && TPdfObjectTable::CompareObjectID(e.id, m_infoRef) == 0)
            m_doc.InfoIndex = index;
    }
}

void Loader::walk(TPdfDictionaryObject *node, const TPdfObjectNumber &id,
                  std::map<QByteArray, TPdfObject *> inherited, int depth) {
    if (depth > kMaxPageTreeDepth)
        fail("Page tree too deep");
    TPdfObject *type = resolve(node->ValueByKey("Type"));
    if (!type || type->ObjectType() != otName)
        fail("Cannot load the pages.");
    const bool leaf = !static_cast<TPdfNameObject *>(type)->Value.toLower().contains("pages");
    if (!m_walked.insert(node).second) {
        // A page listed twice is shown twice, as a page of its own that uses the same objects, so
        // that deleting one leaves the other. A tree node met twice (a cycle or a shared kid) is
        // taken once.
        if (!leaf)
            return;
        // Past the cap the file is refused rather than shown without the pages it lists.
        if (m_repeatedPages >= kMaxRepeatedPages)
            throw RepeatedPagesError(kMaxRepeatedPages);
        ++m_repeatedPages;
        TPdfDictionaryObject *copy = m_doc.CreateIndirectDictionary();
        for (int i = 0; i < node->ItemCount(); ++i) {
            m_objectBudget.Take(EntrySize(node->GetIndexedKey(i)));
            copy->AppendValue(node->GetIndexedKey(i),
                              CloneDirectValue(node->GetIndexedItem(i), copy, &m_objectBudget));
        }
        m_doc.PageList.push_back({copy, copy->ID.ObjectNumber, copy->ID.GenerationNumber});
        ++m_doc.PageFillIndex;
        return;
    }
    if (leaf) {
        for (const char *key : kInheritedKeys) {
            auto it = inherited.find(key);
            if (node->FindValue(key) < 0 && it != inherited.end())
                node->AddValue(key, CloneDirectValue(it->second, node, &m_objectBudget));
        }
        // A page without resources of its own or inherited uses none: it gets an empty
        // dictionary, so that it can be drawn on, written and copied like any other.
        if (TPdfObject *r = resolve(node->ValueByKey("Resources")); !r || r->ObjectType() != otDictionary)
            node->AddValue("Resources", std::make_unique<TPdfDictionaryObject>(node));
        if (m_doc.DefaultPageBoxKnown && node->FindValue("MediaBox") < 0) {
            auto box = std::make_unique<TPdfArrayObject>(node);
            for (float v : m_doc.DefaultPageBox)
                box->AddNumericValue(v);
            node->AddValue("MediaBox", std::move(box));
        }
        m_doc.PageList.push_back({node, id.ObjectNumber, id.GenerationNumber});
        ++m_doc.PageFillIndex;
        return;
    }
    node->IsDeleted = true;
    for (const char *key : kInheritedKeys)
        if (TPdfObject *v = node->ValueByKey(key))
            inherited[key] = v;
    TPdfObject *kids = resolve(node->ValueByKey("Kids"));
    if (!kids || kids->ObjectType() != otArray)
        fail("Missing /Kids");
    auto *array = static_cast<TPdfArrayObject *>(kids);
    for (int i = 0; i < array->ItemCount(); ++i) {
        TPdfObject *kid = array->GetIndexedItem(i);
        if (kid->ObjectType() != otLink)
            fail("Invalid page-tree kid");
        const TPdfObjectNumber kidId = static_cast<TPdfLink *>(kid)->Target;
        TPdfObject *target = byId(kidId);
        if (!target || target->ObjectType() != otDictionary)
            fail("Missing page-tree node");
        walk(static_cast<TPdfDictionaryObject *>(target), kidId, inherited, depth + 1);
    }
}

int Loader::run() {
    // Cross-reference sections, newest first.
    qint64 offset = startXref();
    std::set<qint64> seen;
    for (;;) {
        if (!seen.insert(offset).second || static_cast<int>(seen.size()) > kMaxXrefSections)
            fail("Cross-reference chain loops");
        qint64 prev = -1;
        if (!readSection(offset, prev, seen))
            return 0;
        if (prev < 0)
            break;
        offset = prev;
    }
    readEntries();
    loadObjects();

    TPdfDictionaryObject *catalog = m_doc.Catalog();
    if (!catalog)
        fail("No catalog");
    TPdfObject *root = byId(m_pagesRef);
    if (!root || root->ObjectType() != otDictionary)
        fail("No page tree");
    auto *rootDict = static_cast<TPdfDictionaryObject *>(root);
    m_doc.PagesIndex = m_doc.IndexOfObject(root);
    if (TPdfObject *box = resolve(rootDict->ValueByKey("MediaBox")); box && box->ObjectType() == otArray) {
        auto *array = static_cast<TPdfArrayObject *>(box);
        bool numbers = array->ItemCount() >= 4;
        for (int i = 0; numbers && i < 4; ++i) {
            TPdfObject *v = resolve(array->GetIndexedItem(i));
            if (v && v->ObjectType() == otNumeric)
                m_doc.DefaultPageBox[static_cast<std::size_t>(i)] =
                    static_cast<float>(static_cast<TPdfNumericObject *>(v)->Value());
            else
                numbers = false;
        }
        m_doc.DefaultPageBoxKnown = numbers;
    }
    m_doc.PageFillIndex = 0;
    if (resolve(rootDict->ValueByKey("Count")))
        walk(rootDict, m_pagesRef, {}, 0);
    // The leaves found are the pages, whatever /Count claimed.
    const int pages = static_cast<int>(m_doc.PageList.size());
    m_doc.SetPagesCount(pages);

    TPdfDictionaryObject *newRoot = m_doc.CreateIndirectDictionary();
    newRoot->AddNameValue("Type", "Pages");
    newRoot->AddIntegerValue("Count", pages);
    newRoot->AddValue("Kids", std::make_unique<TPdfArrayObject>(newRoot));
    m_doc.PagesIndex = m_doc.ObjectCount() - 1;
    rootDict->IsDeleted = true;
    for (const TPdfPageEntry &page : m_doc.PageList)
        page.Page->AddValue("Parent", newRoot);
    catalog->AddValue("Pages", newRoot);
    if (!m_doc.Info()) {
        m_doc.CreateIndirectDictionary();
        m_doc.InfoIndex = m_doc.ObjectCount() - 1;
    }
    return pages;
}

} // namespace

int TPdfDocument::LoadFromFile(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw platform::Exception(
            QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, file.errorString()));
    return LoadFromStream(file);
}

int TPdfDocument::LoadFromStream(QIODevice &stream) {
    if (DocumentStarted())
        throw platform::Exception(QStringLiteral("Please load the document before using BeginDoc."));
    // A second load replaces the first.
    const auto reset = [this] {
        m_currentPage.reset();
        m_currentPageIndex = -1;
        CloseIndirectObjects();
        PageList.clear();
        CatalogIndex = InfoIndex = PagesIndex = EncryptIndex = -1;
        m_pagesCount = 0;
        PageFillIndex = 0;
        DefaultPageBoxKnown = false;
        LastObjectNumber = 0;
        DocumentLoaded = true;
        SourceEncrypted = false;
    };
    reset();

    if (!stream.seek(0))
        throw platform::Exception(QStringLiteral("The file is damaged."));
    const QByteArray data = stream.readAll();
    // Some files carry bytes of a transfer or mail wrapper before their header.
    qsizetype headerAt = data.indexOf("%PDF-");
    if (headerAt < 0 || headerAt >= kHeaderSearchSize)
        headerAt = 0;

    // The header's minor version digit.
    const qsizetype lineEnd = [&] {
        qsizetype i = headerAt;
        while (i < data.size() && data[i] != '\r' && data[i] != '\n')
            ++i;
        return i;
    }();
    const QByteArray header = data.mid(headerAt, lineEnd - headerAt);
    const qsizetype point = header.indexOf('.');
    qsizetype digitsEnd = point + 1;
    while (point >= 0 && digitsEnd < header.size() && header[digitsEnd] >= '0' && header[digitsEnd] <= '9')
        ++digitsEnd;
    if (point < 0 || digitsEnd == point + 1 || digitsEnd - point > 4)
        throw platform::Exception(
            QStringLiteral("'%1' is not a valid integer value")
                .arg(QString::fromLatin1(point < 0 ? QByteArray() : header.mid(point + 1))));
    const int minor = header.mid(point + 1, digitsEnd - point - 1).toInt();
    Version = static_cast<TPDFVersType>(std::min(minor, static_cast<int>(pdf17)));

    const auto load = [this](const QByteArray &bytes) {
        Loader loader(*this, bytes);
        return loader.Run();
    };
    // A limit that runs out is reported as such, naming the limit, not as damage.
    std::exception_ptr overLimit;
    try {
        if (headerAt > 0) {
            // Offsets count from the header as a rule; some writers count from the first byte.
            const QByteArray fromHeader = data.mid(headerAt);
            try {
                return load(fromHeader);
            } catch (const TDecodeLimitError &) {
                overLimit = std::current_exception();
                reset();
            } catch (const TLoadLimitError &) {
                overLimit = std::current_exception();
                reset();
            } catch (...) {
                reset();
            }
        }
        return load(data);
    } catch (const TDecodeLimitError &) {
        throw;
    } catch (const TLoadLimitError &) {
        throw;
    } catch (...) {
        if (overLimit)
            std::rethrow_exception(overLimit);
        throw platform::Exception(QStringLiteral("The file is damaged."));
    }
}

} // namespace pdf
