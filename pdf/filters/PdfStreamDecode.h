#pragma once
// Stream data decoded through its whole /Filter chain with each filter's /DecodeParms, for the
// reader's cross-reference and object streams.
#include "pdf/filters/PdfFilters.h"
#include "pdf/objects/PdfObjects.h"

#include <QByteArray>
#include <functional>

namespace pdf {

// Turns a reference into its object (null when missing); other objects come back as they are.
using Resolver = std::function<TPdfObject *(TPdfObject *)>;

// Undoes the predictor of /DecodeParms: PNG predictors (10 to 15, a filter-type byte per row) and
// the TIFF predictor 2 for 8-bit components; 1 leaves the data as it is. Other values, impossible
// row sizes and unknown PNG filter types raise "Cannot undo the predictor". The rows are undone
// in the data's own buffer.
QByteArray UndoPredictor(QByteArray data, int predictor, int colors, int bitsPerComponent, int columns);

// The full name of a filter given by its abbreviation (Fl, LZW, AHx, A85, RL, CCF, DCT, as inline
// images name them and some writers name stream filters); any other name as it is.
QByteArray FullFilterName(const QByteArray &name);
// Whether DecodeStreamData undoes this filter (full name or abbreviation): Flate, LZW, ASCIIHex,
// ASCII85 and RunLength.
bool IsDecodableFilter(const QByteArray &name);

// The stream's data after every filter of its /Filter (a name or an array, abbreviations
// included) with its /DecodeParms (predictors, LZW /EarlyChange). A filter that cannot be decoded
// here (images' DCT and the like) raises an exception. Every filter's output counts against the
// budget; past it, or when memory runs out, TDecodeLimitError.
QByteArray DecodeStreamData(const TPdfStreamObject &stream, const Resolver &resolve, TDecodeBudget &budget);
QByteArray DecodeStreamData(const TPdfStreamObject &stream, const Resolver &resolve,
                            qint64 limit = kMaxDecodedStreamSize);
// Whether every filter of the stream's /Filter is one that DecodeStreamData undoes.
bool CanDecodeStreamData(const TPdfStreamObject &stream, const Resolver &resolve);
// Replaces the stream's data by its decoded bytes and drops /Filter and /DecodeParms (its /Length
// follows), so that the data can be appended to and encoded anew. False, and nothing changes, when
// a filter cannot be undone here, the data does not decode or it decodes past the limit.
bool DecodeStreamInPlace(TPdfStreamObject &stream, const Resolver &resolve,
                         qint64 limit = kMaxDecodedStreamSize);

} // namespace pdf
