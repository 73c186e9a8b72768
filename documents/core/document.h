#pragma once

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace varnok::data {
class Connection;
class Turn;
} // namespace varnok::data

namespace varnok::documents {

/// A change of counts the document refuses: it has been adjusted, or it is gone. The text is
/// what the clerk reads.
class CountsRefused : public std::runtime_error {
public:
    explicit CountsRefused(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

/// The stock adjustment of a document, as PT_APPLY records it: once adjusted, a document takes
/// no change of its counts, and the triggers seal it.
struct AdjustmentRecord {
    std::string date;
    std::string user;
};

/// The adjustment of `document` (its number's bytes); none while it has not been adjusted.
std::optional<AdjustmentRecord> adjustmentOf(data::Turn& turn, std::string_view document);
std::optional<AdjustmentRecord> adjustmentOf(data::Connection& connection, std::string_view document);

/// Holds the header of `document` for the running turn: counts, adjustments and posts of one
/// document take turns on it, and nobody deletes it meanwhile. False when there is no header.
bool holdHeader(data::Turn& turn, std::string_view document);
/// Holds the header for a change of counts: throws CountsRefused when there is no such
/// document, and when `refuseAdjusted` and its stock has been adjusted.
void lockDocument(data::Turn& turn, std::string_view document, bool refuseAdjusted);

/// The refusal of counts for a document whose stock was adjusted.
QString adjustedMessage(const QString& document);
/// The refusal of a second adjustment.
QString adjustedBeforeMessage(const QString& document, const AdjustmentRecord& record);
/// What the results window shows of an adjusted document.
QString adjustedNote(const AdjustmentRecord& record);

} // namespace varnok::documents
