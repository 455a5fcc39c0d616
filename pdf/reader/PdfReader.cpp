// TPdfDocument::LoadFromFile / LoadFromStream: a file with classic cross-reference tables parsed
// into the object table, its page tree flattened into PageList under one new root.
#include "pdf/document/PdfDoc.h"
#include "pdf/reader/PdfParser.h"

#include "platform/Exception.h"

#include <QFile>
#include <QIODevice>

#include <map>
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

struct XrefEntry {
    bool consumed = false;
    qint64 offset = 0;
    TPdfObjectNumber id{0, 0}; // from the object header; 0 when a newer entry took the number
};

// Chains of /Prev longer than this are taken as damage rather than followed.
constexpr int kMaxXrefSections = 4096;
// Page-tree levels followed before the tree counts as damaged.
constexpr int kMaxPageTreeDepth = 256;

// Keys a page takes from the nearest page-tree node that has them when it lacks them itself.
const char *const kInheritedKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

class Loader {
public:
    Loader(TPdfDocument &doc, const QByteArray &data) : m_doc(doc), m_data(data), m_parser(data) {}

    int Run();

private:
    qint64 startXref() const;
    bool readSection(qint64 offset, qint64 &prev);
    void readEntries();
    void loadObjects();
    std::int64_t resolveLength(const TPdfObjectNumber &id);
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
    TPdfParser m_parser;
    std::vector<XrefEntry> m_entries;
    std::map<Key, std::size_t> m_entryById;
    std::map<Key, TPdfObject *> m_objects;
    std::set<const TPdfObject *> m_walked;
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

// One cross-reference section at offset; false when its trailer names /Encrypt.
bool Loader::readSection(qint64 offset, qint64 &prev) {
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
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 3 && parts[2] == "n" && parts[0].size() == 10) {
            bool ok = false;
            const qint64 off = parts[0].toLongLong(&ok);
            if (!ok)
                fail("Invalid cross-reference entry");
            XrefEntry e;
            e.offset = off;
            m_entries.push_back(e);
        }
    }
    if (trailerAt < 0)
        fail("No trailer");
    m_parser.Seek(trailerAt);
    std::unique_ptr<TPdfObject> value = m_parser.ParseValue(nullptr);
    if (value->ObjectType() != otDictionary)
        fail("Invalid trailer");
    auto *trailer = static_cast<TPdfDictionaryObject *>(value.get());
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
    // First pass: numbers from the object headers; an older entry for the same number and
    // generation loses to the newer one read before it.
    std::set<Key> taken;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        XrefEntry &e = m_entries[i];
        if (e.offset <= 0)
            continue;
        if (e.offset >= m_data.size())
            fail("Object offset outside the file");
        m_parser.Seek(e.offset);
        TPdfObjectNumber id;
        if (!m_parser.ReadObjectHeader(id))
            fail("No object at the offset");
        if (id.ObjectNumber > m_doc.LastObjectNumber)
            m_doc.LastObjectNumber = id.ObjectNumber;
        if (!taken.insert(keyOf(id)).second) {
            e.id = {0, 0};
        } else {
            e.id = id;
            e.consumed = false;
            m_entryById[keyOf(id)] = i;
        }
    }
}

std::int64_t Loader::resolveLength(const TPdfObjectNumber &id) {
    auto it = m_entryById.find(keyOf(id));
    if (it == m_entryById.end())
        fail("Stream length object missing");
    XrefEntry &e = m_entries[it->second];
    e.consumed = true;
    m_parser.Seek(e.offset);
    TPdfObjectNumber header;
    if (!m_parser.ReadObjectHeader(header))
        fail("No object at the offset");
    return m_parser.ParseInteger();
}

void Loader::loadObjects() {
    const auto length = [this](const TPdfObjectNumber &id) { return resolveLength(id); };
    // Entries that repeat an offset lost to the first one (the header decides the number): their
    // copies would only be deleted again, and a file full of them would be parsed endlessly.
    std::set<qint64> loadedOffsets;
    for (XrefEntry &e : m_entries) {
        if (e.consumed || e.offset <= 0 || !loadedOffsets.insert(e.offset).second)
            continue;
        m_parser.Seek(e.offset);
        TPdfObjectNumber header;
        bool linearized = false;
        std::unique_ptr<TPdfObject> obj = m_parser.ParseIndirectObject(header, length, &linearized);
        if (linearized && obj->ObjectType() == otDictionary)
            continue; // the linearization dictionary means nothing in a rewritten file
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
    if (!m_walked.insert(node).second)
        return; // a node met twice (a cycle or a shared kid) is taken once
    TPdfObject *type = resolve(node->ValueByKey("Type"));
    if (!type || type->ObjectType() != otName)
        fail("Cannot load the pages.");
    if (!static_cast<TPdfNameObject *>(type)->Value.toLower().contains("pages")) {
        for (const char *key : kInheritedKeys) {
            auto it = inherited.find(key);
            if (node->FindValue(key) < 0 && it != inherited.end())
                node->AddValue(key, CloneDirectValue(it->second, node));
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

int Loader::Run() {
    // Cross-reference sections, newest first.
    qint64 offset = startXref();
    std::set<qint64> seen;
    for (;;) {
        if (!seen.insert(offset).second || static_cast<int>(seen.size()) > kMaxXrefSections)
            fail("Cross-reference chain loops");
        qint64 prev = -1;
        if (!readSection(offset, prev))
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

    if (!stream.seek(0))
        throw platform::Exception(QStringLiteral("The file is damaged."));
    const QByteArray data = stream.readAll();

    // The header's minor version digit.
    const qsizetype lineEnd = [&] {
        qsizetype i = 0;
        while (i < data.size() && data[i] != '\r' && data[i] != '\n')
            ++i;
        return i;
    }();
    const QByteArray header = data.left(lineEnd);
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

    try {
        Loader loader(*this, data);
        return loader.Run();
    } catch (...) {
        throw platform::Exception(QStringLiteral("The file is damaged."));
    }
}

} // namespace pdf
