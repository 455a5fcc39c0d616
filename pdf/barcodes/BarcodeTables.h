#pragma once
// The symbologies' published patterns, as element strings or module counts.
#include <QByteArray>

namespace pdf::barcodetables {

// 2 of 5: five elements per digit, '1' wide.
extern const char *const TwoOfFive[10];
// Code 39: the 43 data characters and '*'; nine elements, bar first, '1' wide.
extern const char Code39Chars[];
extern const char *const Code39[44];
// Full-ASCII replacements of the characters 0..127 (Code 39 and Code 93 extended).
extern const char *const FullAscii[128];
// Code 93: 47 characters (the four shift characters written "[", "]", "{", "}"); module counts.
extern const char Code93Chars[];
extern const char *const Code93[47];
extern const char Code93Start[];
extern const char Code93Stop[];
// Code 128 values 0..105 as module counts; the stop pattern.
extern const char *const Code128[106];
extern const char Code128Stop[];
// Codabar: 20 characters, seven elements, bar first, '1' wide.
extern const char CodabarChars[];
extern const char *const Codabar[20];
// EAN/UPC: the odd-parity (left) set as module counts, space first.
extern const char *const EanLeftOdd[10];
// EAN-13 parity of digits 2..7 by the first digit ('O' odd, 'E' even).
extern const char *const Ean13Parity[10];
// UPC-E parity of the six digits by the check digit, number system 0.
extern const char *const UpcEParity[10];
// Five-digit add-on parity by its check value.
extern const char *const Supp5Parity[10];
// PostNet: five bars per digit, '1' tall.
extern const char *const PostNet[10];

} // namespace pdf::barcodetables
