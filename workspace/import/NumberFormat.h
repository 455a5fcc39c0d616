#pragma once
// How a number cell reads as text through its number format (Excel's format code).
#include <QString>

namespace import {

// A date as "YYYY-MM-DD", a time as "HH:MM:SS", both when the format shows both (days counted
// from 1900 or, with date1904, from 1904, as Excel counts them), else the number as Excel's General
// format shows it: at most 15 significant digits, "0.00005", "1E-10", "3.10101195608231E+17".
QString NumberCellText(double value, const QString &format, bool date1904);

} // namespace import
