#pragma once
// Fixed facts about the product that several areas show.
#include <QString>

namespace platform {

// The product's web address, set when the program is built (CMake cache variable
// VELLUMO_PRODUCT_URL); empty when the build names none. It is the source text of the language
// table's "APP_URL" entry and the default update server.
QString ProductWebAddress();

} // namespace platform
