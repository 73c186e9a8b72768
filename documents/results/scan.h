#pragma once

#include "documents/results/counts.h"
#include "documents/results/lines.h"

#include <QString>

#include <optional>
#include <string>

namespace varnok::data {
class Connection;
}

namespace varnok::documents::results {

/// The Big5 bytes a scanned code (PROD_ID, PROD_BARCODE) and a location (PUT_ID) keep.
inline constexpr std::size_t kCodeBytes = 20;
inline constexpr std::size_t kLocationBytes = 10;

/// Why `text`, the `what` a clerk typed, cannot be kept in a column of `bytes` Big5 bytes (a
/// character Big5 lacks, or too long: a Chinese character takes two); empty when it can.
QString big5Refusal(const QString& what, const QString& text, std::size_t bytes);
/// `text` cut at the last whole character that fits in `bytes` Big5 bytes.
QString cutToBig5Bytes(const QString& text, std::size_t bytes);

/// What a scanner or a clerk typed into the scan box: a product id or bar code, optionally
/// followed by "*" and a quantity ("4710001*12"); without one the scan counts 1.
struct ScanInput {
    std::string code; ///< Big5 bytes
    double qty = 1;
};
/// Nothing for an empty text, a text without a code, or a quantity that is not one
/// (readQuantity; "*0" counts nothing); `refusal`, when given, is told why in the clerk's words
/// (empty for an empty text).
std::optional<ScanInput> parseScan(const QString& text, QString* refusal = nullptr);

/// Where the scans of a document go: its number, its warehouse, the location being counted
/// (empty: none) and the moment stamped on a found line.
struct ScanContext {
    std::string document;
    std::string warehouse;
    std::string location;
    std::string keyinTime;
};

struct ScanResult {
    /// Refused: a correction that would take the count below 0; nothing was taken.
    enum class Outcome { Counted, FoundInMaster, FoundUnknown, Refused };
    Outcome outcome = Outcome::Counted;
    int row = -1;
    QString message; ///< what the scan did, for the clerk
};

/// The remark of a found line, and of one whose code no product has.
QString foundRemark();
QString unknownRemark();

/// Counts one scan: finds the code's line among `lines` (in the context's location first), or
/// makes a found line from the product master (its quantity on hand, unless another line of
/// the product holds it already), or one flagged for review when no product has the code.
/// The count and any found line go to `pending`; the line shows the count at once.
ScanResult scanCode(data::Connection& connection, const ScanContext& context, ResultLines& lines,
                    PendingCounts& pending, const ScanInput& input, CountKind kind = CountKind::Scanned);

} // namespace varnok::documents::results
