/*
 * Gives the build's web address through the interface language table, group APP_URL, or nothing.
 */
#include "lang/ProductAddress.h"

#include "lang/Lang_admin.h"
#include "platform/ProductInfo.h"

QString TranslatedProductAddress() {
    const QString address = platform::ProductWebAddress();
    if (address.isEmpty())
        return {};
    return Translate(QStringLiteral("APP_URL"), address);
}
