/*
 * Returns the product address fixed at build time, trimmed; an empty definition gives an empty
 * string.
 */
#include "platform/ProductInfo.h"

#ifndef VELLUMO_PRODUCT_URL
#define VELLUMO_PRODUCT_URL ""
#endif

namespace platform {

QString ProductWebAddress() {
    return QStringLiteral(VELLUMO_PRODUCT_URL).trimmed();
}

} // namespace platform
