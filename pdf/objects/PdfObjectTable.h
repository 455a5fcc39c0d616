#pragma once
// The document's table of indirect objects: creation order, numbering, renumbering at save time,
// the crypt hook and the spool file for large stream data.
#include "pdf/objects/PdfCryptHooks.h"
#include "pdf/objects/PdfObjects.h"
#include "pdf/objects/PdfStreamSource.h"

#include <QByteArray>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QIODevice;

namespace pdf {

class TPdfObjectTable {
public:
    TPdfObjectTable();
    virtual ~TPdfObjectTable();
    TPdfObjectTable(const TPdfObjectTable &) = delete;
    TPdfObjectTable &operator=(const TPdfObjectTable &) = delete;

    // Every indirect object, in creation order; the table owns them.
    const std::vector<std::unique_ptr<TPdfObject>> &ObjectList() const { return m_objects; }
    int ObjectCount() const { return static_cast<int>(m_objects.size()); }
    TPdfObject *ObjectAt(int index) const;
    // Position of obj in ObjectList, or -1.
    int IndexOfObject(const TPdfObject *obj) const;

    // The last object number handed out (0 in a new table).
    std::int32_t LastObjectNumber = 0;
    // Positions in ObjectList (-1: none).
    int CatalogIndex = -1;
    int InfoIndex = -1;
    int PagesIndex = -1;
    int EncryptIndex = -1;
    // 32 lower-case hexadecimal digits; written in the trailer's /ID with the Encrypt dictionary.
    QByteArray FileID;
    // Header version text after "%PDF-" (the AES crypt filter needs 1.6).
    QByteArray HeaderVersion = "1.5";

    // Filled at save time: row n-1 for old number n, one column per generation 0..9, the new number
    // or 0 when the object was not written. Other pairs live in RenumberOverflow.
    std::vector<std::array<std::int32_t, 10>> RenumberTable;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> RenumberOverflow;

    // Next number, indirect, generation 0, appended to ObjectList; returns the object.
    TPdfObject *AddIndirectObject(std::unique_ptr<TPdfObject> obj);
    template <class T> T *AddIndirect(std::unique_ptr<T> obj) {
        T *p = obj.get();
        AddIndirectObject(std::unique_ptr<TPdfObject>(obj.release()));
        return p;
    }
    // Appends an object that already has its number (a parsed file's); LastObjectNumber is raised
    // to it, so that objects made later take the numbers after it.
    TPdfObject *AppendObject(std::unique_ptr<TPdfObject> obj);
    TPdfDictionaryObject *CreateIndirectDictionary();
    TPdfStreamObject *CreateIndirectStream();

    // First object of ObjectList whose ID equals the link's target, or null. Found through an
    // index by number, so that resolving every reference of a large page stays linear.
    TPdfObject *GetObjectByLink(const TPdfLink *link) const;
    TPdfObject *GetObjectByNumber(const TPdfObjectNumber &id) const;
    // A link's target (null when missing); any other object as it is.
    TPdfObject *Resolve(TPdfObject *obj) const;
    TPdfDictionaryObject *ResolveDictionary(TPdfObject *obj) const;
    static int CompareObjectID(const TPdfObjectNumber &a, const TPdfObjectNumber &b);
    // Frees every indirect object.
    void CloseIndirectObjects();

    TPdfDictionaryObject *DictionaryAt(int index) const;

    // Encryption: installed by the security handler; null writes everything in the clear.
    void SetCryptHandler(std::unique_ptr<TPdfCryptHandler> handler) { m_crypt = std::move(handler); }
    TPdfCryptHandler *CryptHandler() const { return m_crypt.get(); }

    // A spool file for stream data that should not stay in memory (made on first use).
    TPdfSpoolFile &Spool();
    // Stream data the writer makes goes to the spool file when it is longer than this many bytes
    // (pdf/objects/PdfStreamStore.h); the bytes written are the same wherever the data lives.
    static constexpr qint64 kDefaultSpoolThreshold = 1024;
    qint64 SpoolThreshold = kDefaultSpoolThreshold;
    // Finished dictionaries (a released page's) have their entries parked in the spool file when
    // the parked form is longer than this (TPdfDictionaryObject::SpoolItems); in memory the same
    // entries take several times that.
    static constexpr qint64 kDefaultDictionarySpoolThreshold = 64;
    qint64 DictionarySpoolThreshold = kDefaultDictionarySpoolThreshold;

    // Renumbers the live objects 1..N and writes the whole file at the device's position.
    void SaveToStream(QIODevice &device);
    // The number written for a link to old, or 0 when that object is not written.
    std::int32_t RenumberedNumber(const TPdfObjectNumber &old) const;

private:
    void renumber();
    void indexObject(TPdfObject *obj) const;
    void rebuildIndex() const;

    std::vector<std::unique_ptr<TPdfObject>> m_objects;
    std::unique_ptr<TPdfCryptHandler> m_crypt;
    std::unique_ptr<TPdfSpoolFile> m_spool;
    // (number, generation) -> the first object of m_objects with that ID; rebuilt on demand after
    // renumbering.
    mutable std::unordered_map<std::uint64_t, TPdfObject *> m_byNumber;
    mutable bool m_indexValid = true;
    friend class TPdfSerializer;
};

} // namespace pdf
