#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnok::data {
class Connection;
}

namespace varnok::documents::results {

/// Another document that counted a product and adjusted its stock after this document's first
/// count of it: that count's book is older than the stock, and moving it again would move the
/// shelf twice.
struct AdjustedMeanwhile {
    std::string document; ///< its number
    std::string date;     ///< APPLY_DATE
};

/// One movement of an adjustment: a product's stock in one warehouse moves by its difference,
/// its counts in the document less its book quantity when its first count was taken, so that
/// what was sold before the count is in the book already and what was sold after stays sold.
struct Movement {
    std::string product;
    std::string warehouse;
    std::string name;
    std::optional<double> onHand; ///< STORE_QTY now, summed over its rows; none without a row
    double counted = 0;           ///< the sum of its counts in the document
    double bookAtCount = 0;       ///< the book quantity at its first count entry
    /// The book moved between its first and last count entry ("庫存於盤點中異動"): a sale or a
    /// receipt during the count, which a recount or the manager sorts out.
    bool bookChanged = false;
    double difference = 0;
    /// The other open documents that list it ("另有未調整盤點單 …").
    std::vector<std::string> otherOpen;
    /// The latest document that adjusted it since its first count here: it is not moved. A
    /// recount taken after that adjustment is its first count then, and it moves again.
    std::optional<AdjustedMeanwhile> adjustedMeanwhile;
    double after() const { return onHand.value_or(0.0) + difference; }
};

/// What the preview notes of a movement, in the manager's words ("庫存於盤點中異動"), each of its
/// marks once; empty for none.
QString movementNote(const Movement& movement);

struct AdjustmentPreview {
    std::vector<Movement> movements; ///< by product and warehouse
    /// Found lines whose code no product has: they move no stock until someone sorts them out.
    std::vector<std::string> unknownProducts;
    /// Lines marked for a recount and not counted since they were marked.
    int notRecounted = 0;
    /// Lines not counted at all: they move no stock.
    int uncounted = 0;
};

/// What adjusting `document` would move now. Lines whose warehouse is empty move the
/// document's warehouse. `reading`, when given, is told how many of the document's count
/// entries are read (`done` of `total`), every few hundred.
AdjustmentPreview previewAdjustment(data::Connection& connection, const std::string& document,
                                    const std::function<void(std::size_t done, std::size_t total)>& reading = {});

/// Moves the stock by the differences: STORE_QTY.NOW_QTY of each product and warehouse grows by
/// its Movement::difference, read from the count ledger (one quantity row takes it; a missing
/// row is made), so what was sold after the count stays sold. The movements go to the server in
/// batches and move the stock in set-based statements, so a STORE_QTY without an index is read
/// once, not once per movement. Products another document adjusted since their first count here
/// (Movement::adjustedMeanwhile) are not moved. With `leaveOutChanged`, products whose book
/// moved during their count (Movement::bookChanged) are left for a recount. One transaction with
/// the document's header
/// locked, recorded in PT_APPLY: all the movements or none. Throws CountsRefused for a
/// document adjusted before (by any workstation) or without a header. Returns the movements.
/// `moving`, when given, is told the movements made so far, every few hundred of them.
int adjustStock(data::Connection& connection, const std::string& document, const std::string& user,
                const std::string& date, const std::function<void(std::size_t made)>& moving = {},
                bool leaveOutChanged = false);

} // namespace varnok::documents::results
