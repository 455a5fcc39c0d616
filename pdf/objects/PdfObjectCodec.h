#pragma once
// A compact binary form of a dictionary's entries, in which a finished dictionary waits in the
// spool file until it is used or written. Only this process reads it back.
#include "pdf/objects/PdfObjects.h"

#include <QByteArray>
#include <optional>
#include <vector>

namespace pdf {

// The entries' keys and values (numbers keep their exact stored form, deleted values their flag),
// or nothing when a value cannot be kept this way: a stream or an indirect object held directly.
std::optional<QByteArray> EncodeDictionaryItems(const std::vector<TPdfDictionaryItem> &items);
// The entries back, every value's Parent its container (`owner` for the top level). Throws
// platform::Exception on bytes that EncodeDictionaryItems did not make.
std::vector<TPdfDictionaryItem> DecodeDictionaryItems(const QByteArray &bytes, TPdfObject *owner);

} // namespace pdf
