#pragma once
// One stream of an OLE2 compound file, the container of Excel 97-2003 workbooks. The file is
// untrusted: every sector number, chain and size is checked.
#include <QByteArray>
#include <QString>

namespace import {

enum class CompoundResult {
    Ok,
    NotCompound,  // not an OLE2 compound file at all
    Broken,       // a compound file whose tables or chains are damaged
    NoSuchStream, // no stream of that name
};

// Reads the root storage's stream `name` (compared without regard to case, as the format does)
// into `stream`; a stream of that name inside an embedded object's storage is not taken.
CompoundResult ReadCompoundStream(const QByteArray &file, const QString &name, QByteArray &stream);

} // namespace import
