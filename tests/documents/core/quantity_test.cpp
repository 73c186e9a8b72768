// A quantity is a plain decimal within what a count keeps; anything else is refused as it
// stands, never read as another number.
#include "documents/core/quantity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace varnok::documents;

// Feeds parseQuantity a table of texts, each with a sign rule, and checks the variant that comes
// back: a double for an accepted text, a QuantityFault for a refused one. A row's optional value
// decides which of the two is expected. Some texts break more than one rule, so the table also
// fixes which fault is reported: a 1 with 400 zeros is TooLong, not TooLarge.
TEST(Quantity, IsAPlainDecimalWithinTheCountsRangeAndScale)
{
    // An accepted row leaves fault at {}, and the loop does not look at it. A refused row carries
    // nullopt, so a text that should be refused can't pass by yielding 0.
    struct Case {
        std::string text;
        // Positive admits zero but no minus sign at all: "0" gives 0, while "-0" is Negative
        // although its value would be zero. Either admits the minus but still refuses a leading
        // plus.
        Sign sign;
        std::optional<double> value;
        QuantityFault fault;
    } cases[] = {
        {"12", Sign::Positive, 12, {}},
        {" 2.5 ", Sign::Positive, 2.5, {}},
        {"0", Sign::Positive, 0, {}},
        {".5", Sign::Positive, 0.5, {}},
        {"3.", Sign::Positive, 3, {}},
        {"0.0001", Sign::Positive, 0.0001, {}},
        {"999999999", Sign::Positive, 999999999, {}},
        {"999999999.0000", Sign::Positive, 999999999, {}},
        {"000000000000012", Sign::Positive, 12, {}},
        {"-2", Sign::Either, -2, {}},
        {"-999999999", Sign::Either, -999999999, {}},
        {"", Sign::Positive, std::nullopt, QuantityFault::Empty},
        {"   ", Sign::Positive, std::nullopt, QuantityFault::Empty},
        {"nan", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"NaN", Sign::Either, std::nullopt, QuantityFault::NotNumber},
        {"inf", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"-inf", Sign::Either, std::nullopt, QuantityFault::NotNumber},
        {"infinity", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"0x10", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"1.2.3", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"1 2", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {".", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"-", Sign::Either, std::nullopt, QuantityFault::NotNumber},
        {"+3", Sign::Either, std::nullopt, QuantityFault::NotNumber},
        {"--3", Sign::Either, std::nullopt, QuantityFault::NotNumber},
        {"１２", Sign::Positive, std::nullopt, QuantityFault::NotNumber},
        {"1,5", Sign::Positive, std::nullopt, QuantityFault::Comma},
        {"1,000", Sign::Positive, std::nullopt, QuantityFault::Comma},
        {"1e308", Sign::Positive, std::nullopt, QuantityFault::Exponent},
        {"1E5", Sign::Positive, std::nullopt, QuantityFault::Exponent},
        {"2.5e-3", Sign::Positive, std::nullopt, QuantityFault::Exponent},
        {"-5", Sign::Positive, std::nullopt, QuantityFault::Negative},
        {"-0", Sign::Positive, std::nullopt, QuantityFault::Negative},
        {"1.00001", Sign::Positive, std::nullopt, QuantityFault::TooManyDecimals},
        {"1000000000", Sign::Positive, std::nullopt, QuantityFault::TooLarge},
        {"99999999999", Sign::Positive, std::nullopt, QuantityFault::TooLarge},
        {"999999999.5", Sign::Positive, std::nullopt, QuantityFault::TooLarge},
        {"-1000000000", Sign::Either, std::nullopt, QuantityFault::TooLarge},
        {std::string(21, '1'), Sign::Positive, std::nullopt, QuantityFault::TooLong},
        {"1" + std::string(400, '0'), Sign::Positive, std::nullopt, QuantityFault::TooLong},
    };
    for (const Case& c : cases) {
        // The quotes make the blank texts visible in a failure message, where "" and "   " would
        // otherwise look alike.
        SCOPED_TRACE("\"" + c.text + "\"");
        const std::variant<double, QuantityFault> q = parseQuantity(c.text, c.sign);
        // This asks whether a value is present, not whether it is nonzero, so the row "0" with the
        // value 0 takes this branch.
        if (c.value) {
            // std::get throws on the wrong alternative, so the kind is asserted first. A failed
            // ASSERT leaves the whole test, and the rows after it are not run.
            ASSERT_TRUE(std::holds_alternative<double>(q));
            // The comparison is exact: the parser must give the same double as the compiler does
            // for literals such as 0.0001.
            EXPECT_EQ(std::get<double>(q), *c.value);
        } else {
            ASSERT_TRUE(std::holds_alternative<QuantityFault>(q));
            EXPECT_EQ(std::get<QuantityFault>(q), c.fault);
        }
    }
}
