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
