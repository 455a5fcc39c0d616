/*
 * Enumerations used by the barcode component: the symbology to draw, the kind of one bar line, the
 * checksum method, the text options and where the text sits. Each is one byte wide (std::uint8_t).
 */
#pragma once
// Enumerations of the barcode component.
#include <cstdint>

namespace pdf {

// No enumerator sets its own value, so the values run from 0 in declaration order.
enum TPdfBarcodeType : std::uint8_t {
    bcCode_2_5_interleaved,
    bcCode_2_5_industrial,
    bcCode_2_5_matrix,
    bcCode39,
    bcCode39Extended,
    bcCode128A,
    bcCode128B,
    bcCode128C,
    bcCode93,
    bcCode93Extended,
    bcCodeMSI,
    bcCodePostNet,
    bcCodeCodabar,
    bcCodeEAN8,
    bcCodeEAN13,
    bcCodeUPC_A,
    bcCodeUPC_E0,
    bcCodeUPC_E1,
    bcCodeUPC_Supp2,
    bcCodeUPC_Supp5,
    bcCodeEAN128A,
    bcCodeEAN128B,
    bcCodeEAN128C
};

enum TPdfBarLineType : std::uint8_t { white, black, black_half };
enum TPdfCheckSumMethod : std::uint8_t { csmNone, csmModulo10 };
enum TPdfBarcodeOption : std::uint8_t { bcoNone, bcoCode, bcoTyp, bcoBoth };
enum TPdfShowTextPosition : std::uint8_t {
    stpTopLeft,
    stpTopRight,
    stpTopCenter,
    stpBottomLeft,
    stpBottomRight,
    stpBottomCenter
};

} // namespace pdf
