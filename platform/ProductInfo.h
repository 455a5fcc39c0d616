#pragma once
// Fixed facts about the product that several areas show.
#include <QString>

namespace platform {

// The publisher's web page: the source text of the language table's "APP_URL" entry.
inline QString ProductWebAddress() {
    return QStringLiteral("https://qorvix.example/vellumo/");
}

} // namespace platform
