// Numbering and the stamps' clock on a bare connection, without a window.
#include "documents/core/clock.h"
#include "tests/documents/count/documentsfixture.h"

#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace varnok;
using test::big5;


// Covers document numbers, the key-in stamps and the clock behind the stamps. A number is the
// date's eight digits and a four-digit sequence, one above the highest in use for that date. The
// stamp tests compare two ways of making the same text, keyInTime from a QDateTime and keyInTimeAt
// from epoch milliseconds, and then check that both the set clock and the real one reach it.
TEST(Numbering, NextNumberOfADate)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> stored; // number, date
        const char* date;
        // Numbers and error texts share this field because the loop below puts either one into the
        // same string.
        const char* expected; // or the error text
        std::vector<const char*> lines = {}; // numbers of lines without a document
    };
    const Case cases[] = {
        {"none yet", {}, "2026/12/22", "202612220001"},
        {"gaps are not reused", {{"202612220001", "2026/12/22"}, {"202612220003", "2026/12/22"}}, "2026/12/22",
         "202612220004"},
        {"carry into the tens", {{"202612220009", "2026/12/22"}}, "2026/12/22", "202612220010"},
        {"a re-dated document counts toward its new date", {{"202612210005", "2026/12/22"}}, "2026/12/22",
         "202612220006"},
        {"other dates do not count", {{"202612210007", "2026/12/21"}}, "2026/12/22", "202612220001"},
        {"lines left by a deleted document keep their number", {}, "2026/12/22", "202612220002", {"202612220001"}},
        {"and the numbers after it", {{"202612220001", "2026/12/22"}}, "2026/12/22", "202612220004",
         {"202612220002", "202612220003", "202612220003"}},
        {"a text that is no date gives the same positions", {}, "26-1-5", "26-15"
                                                                         "0001"},
        {"a number without a sequence", {{"2026122", "2026/12/22"}}, "2026/12/22", "'' is not a valid integer value"},
        {"the last number of a date", {{"202612229999", "2026/12/22"}}, "2026/12/22",
         "No document number is left for the date 20261222: it already has document 202612229999"},
    };
    for (const Case& c : cases) {
        test::Documents d("numbering");
        for (auto [number, date] : c.stored)
            d.exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE) values (?, ?)", {big5(number), big5(date)});
        for (const char* number : c.lines)
            d.exec("insert into PT_SUB (MASTERBILLID, PROD_ID) values (?, 'LEFT')", {big5(number)});
        // The rows are stored first, by a separate connection, so the documents open on data that
        // is already there.
        d.docs.open();
        QString got;
        try {
            got = d.docs.GetNewBillID("PT_MASTER", "MASTERBILLID", "BILL_DATE", QString::fromUtf8(c.date));
        } catch (const std::exception& e) {
            got = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expected)) << c.name;
    }
}

// Milliseconds are padded to two digits, not three: 5 gives 05, 99 stays 99 and 100 takes three. A
// stamp therefore varies in length, and within one second a stamp ending in 99 sorts as text after
// one ending in 100.
TEST(Numbering, KeyInTimeHasTwoDigitsOfMillisecondsBelowAHundred)
{
    QDate d(2026, 12, 22);
    EXPECT_EQ(documents::keyInTime(QDateTime(d, QTime(9, 5, 7, 5))), "20261222-09050705");
    EXPECT_EQ(documents::keyInTime(QDateTime(d, QTime(23, 59, 59, 99))), "20261222-23595999");
    EXPECT_EQ(documents::keyInTime(QDateTime(d, QTime(0, 0, 0, 100))), "20261222-000000100");
    EXPECT_EQ(documents::keyInTime(QDateTime(d, QTime(10, 20, 30, 999))), "20261222-102030999");
    // Years are padded to four digits, and a longer year is written out in full, which makes the
    // date part nine characters.
    EXPECT_EQ(documents::keyInTime(QDateTime(QDate(987, 1, 2), QTime(0, 0, 0, 0))), "09870102-00000000");
    EXPECT_EQ(documents::keyInTime(QDateTime(QDate(12345, 6, 7), QTime(1, 2, 3, 4))), "123450607-01020304");
}

TEST(Numbering, TheStampOfAMomentIsTheStampOfItsDateAndTime)
{
    struct Case {
        const char* name;
        QDateTime moment; // at its own offset
    };
    auto at = [](int y, int mo, int d, int h, int mi, int s, int ms, int offsetHours) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::OffsetFromUTC, offsetHours * 3600);
    };
    // The rows sit where calendar arithmetic on a millisecond count goes wrong. One millisecond
    // before the epoch is -1, which must round down to the previous day. 01:02:03.045 on 31
    // December at +14 is still 30 December in UTC, yet the stamp must read 20261231-01020345. Year
    // -1 comes directly before year 1, since QDate has no year 0.
    const Case cases[] = {
        {"the first moment of the epoch", at(1970, 1, 1, 0, 0, 0, 0, 0)},
        {"before the epoch", at(1969, 12, 31, 23, 59, 59, 999, 0)},
        {"a leap day", at(2024, 2, 29, 12, 0, 0, 7, 8)},
        {"a leap day of a year of four hundred", at(2000, 2, 29, 23, 59, 59, 100, -5)},
        {"no leap day in a year of a hundred", at(1900, 3, 1, 0, 0, 0, 1, 0)},
        {"a day that the offset moves back", at(2026, 12, 31, 1, 2, 3, 45, 14)},
        {"a day that the offset moves ahead", at(2026, 1, 1, 22, 59, 0, 999, -11)},
        {"the last moment of four digits", at(9999, 12, 31, 23, 59, 59, 999, 0)},
        {"the first year", at(1, 1, 1, 0, 0, 0, 0, 0)},
        {"before the first year", at(-1, 12, 31, 23, 0, 0, 0, 0)},
        {"five digits", at(12345, 6, 7, 1, 2, 3, 4, 0)},
    };
    for (const Case& c : cases) {
        char text[documents::kKeyInTimeRoom];
        // The text is read by the returned length, so the check does not depend on a terminating
        // zero in the buffer.
        const std::size_t n =
            documents::keyInTimeAt(c.moment.toMSecsSinceEpoch(), c.moment.offsetFromUtc(), text);
        EXPECT_EQ(QString::fromLatin1(text, static_cast<qsizetype>(n)), documents::keyInTime(c.moment)) << c.name;
    }
}

TEST(Numbering, TheStampOfNowIsTheTestClocksWhenOneIsSet)
{
    documents::setClockForTesting([] { return QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 5)); });
    EXPECT_EQ(documents::keyInTimeNow(), "20261222-10000005");
    // A second clock one millisecond later shows that the stamp follows the clock set now and is
    // not kept from the earlier call.
    documents::setClockForTesting([] { return QDateTime(QDate(2026, 12, 22), QTime(10, 0, 0, 6)); });
    EXPECT_EQ(documents::keyInTimeNow(), "20261222-10000006");
    // The clock is shared by the whole process, so it is cleared for the tests that follow.
    documents::setClockForTesting({});
}

TEST(Numbering, WithoutATestClockTheStampsAreTheWorkstationsLocalTime)
{
    // A zone far from UTC, so that a stamp in UTC could not pass for local time.
    setenv("TZ", "Asia/Taipei", 1);
    // The C library takes up the changed TZ here, before any local time is read.
    tzset();
    documents::setClockForTesting({});
    // Relabels the local date and time as UTC, so that two readings are compared by what the clock
    // shows. A stamp taken in UTC would then be eight hours off instead of equal.
    auto wall = [](const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC).toMSecsSinceEpoch(); };
    for (int i = 0; i < 3; ++i) {
        const QDateTime stamped = documents::now();
        const QDateTime local = QDateTime::currentDateTime();
        EXPECT_EQ(stamped.offsetFromUtc(), 8 * 3600);
        EXPECT_LT(std::abs(wall(local) - wall(stamped)), 1000) << stamped.toString(Qt::ISODateWithMs).toStdString();
        // The stamp of a line: the same local second as the moment read between two of them.
        for (;;) {
            // Fifteen characters are the date, the dash and the time to the second, as in
            // 20261222-100000. The milliseconds are left out because they differ between readings.
            const std::string before(documents::keyInTimeNow().substr(0, 15));
            const QString between = documents::keyInTime(QDateTime::currentDateTime()).left(15);
            const std::string after(documents::keyInTimeNow().substr(0, 15));
            // The reading in between can be compared only if both outer stamps fall in the same
            // second; otherwise the round is repeated.
            if (before != after)
                continue; // a second ended meanwhile
            EXPECT_EQ(between.toStdString(), before);
            break;
        }
        // The pause lets the three rounds fall at different points of a second.
        QThread::msleep(400);
    }
}
