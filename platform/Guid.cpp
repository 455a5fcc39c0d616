/*
 * Makes random UUIDs, either as braced upper-case text or as the 16 bytes of RFC 4122.
 */
#include "platform/Guid.h"

namespace platform {
QString NewGuidText() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }
QByteArray NewGuidBytes() { return QUuid::createUuid().toRfc4122(); }
} // namespace platform
