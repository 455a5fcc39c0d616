#pragma once
// Writes an object table as a PDF file: header, objects in list order, one cross-reference
// subsection and the trailer, with the line ends and layout every reader of our files relies on.
#include "pdf/objects/PdfObjectTable.h"

#include <QByteArray>

class QIODevice;

namespace pdf {

class TPdfSerializer {
public:
    // The table must already be renumbered (TPdfObjectTable::SaveToStream does both).
    TPdfSerializer(TPdfObjectTable &table, QIODevice &device);
    ~TPdfSerializer();

    void SaveToStream();

    // One object by its type; nested matters for dictionaries only. Returns the byte report that
    // the array line breaking adds up.
    qint64 SaveTypeObject(TPdfObject *obj, bool nested);
    qint64 SaveObjectValue(TPdfObject *obj, const QByteArray &text);
    qint64 SaveBooleanObject(TPdfBooleanObject *obj);
    qint64 SaveNumericObject(TPdfNumericObject *obj);
    qint64 SaveStringObject(TPdfStringObject *obj);
    qint64 SaveNameObject(TPdfNameObject *obj);
    qint64 SaveArrayObject(TPdfArrayObject *obj);
    qint64 SaveDictionaryObject(TPdfDictionaryObject *obj, bool nested);
    qint64 SaveStreamObject(TPdfStreamObject *obj);
    qint64 SaveNullObject(TPdfNullObject *obj);
    qint64 SaveLinkObject(TPdfLink *obj);

    void StreamSaveString(const QByteArray &text) { write(text.constData(), text.size()); }
    // Hands the buffered bytes to the device.
    void Flush() { flush(); }
    qint64 Position() const { return m_flushed + m_buffer.size(); }

private:
    qint64 saveDictionary(TPdfDictionaryObject *obj, bool nested, bool streamDictionary);
    bool cryptActive() const;
    QByteArray objectHeader(const TPdfObject *obj) const;
    void write(const char *data, qint64 size);
    void flush();

    TPdfObjectTable &m_table;
    QIODevice &m_device;
    QByteArray m_buffer;
    qint64 m_flushed = 0;
    TPdfObject *m_holder = nullptr; // the indirect object being written
    TPdfObject *m_encryptDict = nullptr;
};

} // namespace pdf
