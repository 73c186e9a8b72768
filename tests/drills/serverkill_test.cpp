// The server killed while a count document of 10 000 lines is being posted, then started again.
#include "tests/drills/drillfixture.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <random>

using namespace varnok;
using namespace std::chrono_literals;
using data::DataSetState;
using test::big5;

namespace {

constexpr int kLines = 10000;

enum class KillAt { AmongTheLines, AtTheCommit, WhileAnotherHoldsTheNumber };

struct Case {
    const char* name;
    KillAt at;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class ServerKilledDuringPost : public ::testing::TestWithParam<Case> {
protected:
    test::ScriptedMessages boxes;
    test::DrillHost d;
    std::unique_ptr<forms::TFormVarnok> f = d.host->open();
    QString number;

    // A new document of kLines lines, posted while the server is killed at the case's point.
    // Returns the boxes the post showed.
    std::vector<QString> postWhileKilled(KillAt at)
    {
        test::key(f.get(), Qt::Key_F5);
        number = f->CDS_PTMaster.fieldByName("MASTERBILLID").asString();
        f->CDS_PTMaster.fieldByName("PUT_IT").setAsString("KEEP");
        test::appendLines(*f, kLines, "K");

        f->SQLQuery1.setSql("select CURRENT_CONNECTION as ID from RDB$DATABASE");
        f->SQLQuery1.open();
        const std::int64_t attachment = f->SQLQuery1.fieldValue("ID").toInt();
        f->SQLQuery1.close();

        // Another workstation holds the number, uncommitted: the post takes the next one at once
        // instead of waiting behind it, and is killed among the lines of that one.
        std::optional<fb::Attachment> holder;
        std::optional<fb::Transaction> holding;
        if (at == KillAt::WhileAnotherHoldsTheNumber) {
            holder.emplace(fb::Attachment::connect(d.server.params(d.database)));
            holding.emplace(*holder);
            fb::Statement(*holder, *holding, "insert into PT_MASTER (MASTERBILLID) values (?)")
                .execute(*holding, {big5(number)});
        }

        std::int64_t before = 0;
        {
            fb::Attachment watch = fb::Attachment::connect(d.server.params(d.database));
            before = test::writesOf(watch, attachment, test::Writes::Inserts);
        }
        // The header, then the lines.
        std::int64_t target = before + kLines + 1;
        if (at == KillAt::AmongTheLines) {
            // VARNOK_DRILL_SEED repeats a run.
            const char* given = std::getenv("VARNOK_DRILL_SEED");
            const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
            std::mt19937 rng(seed);
            // Far enough from the end that the post is still writing when the kill comes.
            target = before + std::uniform_int_distribution<int>(100, kLines * 7 / 10)(rng);
            std::cout << "killing after " << target - before << " lines (seed " << seed << ")\n";
        } else if (at == KillAt::WhileAnotherHoldsTheNumber) {
            // The header refused, the next one, half the lines.
            target = before + 2 + kLines / 2;
        }
        test::ServerKiller killer(d.server, d.database, attachment, test::Writes::Inserts, target);
        const auto start = std::chrono::steady_clock::now();
        test::key(f.get(), Qt::Key_F8);
        const auto took = std::chrono::steady_clock::now() - start;
        killer.join();
        std::cout << "the post ended after " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                  << " ms; the killer saw " << killer.seen() - before << " inserts\n";
        EXPECT_TRUE(killer.killed()) << killer.error();
        holding.reset();
        holder.reset();
        d.server.restart();
        return boxes.take();
    }

    // The server holds the whole document under `number` or nothing of it, and nothing else.
    void expectWholeOrNone(bool whole)
    {
        const std::int64_t headers = d.count("select count(*) from PT_MASTER");
        const std::int64_t lines = d.count("select count(*) from PT_SUB");
        if (whole) {
            EXPECT_EQ(headers, 1);
            EXPECT_EQ(lines, kLines);
            EXPECT_EQ(d.count("select count(distinct PROD_ID) from PT_SUB where MASTERBILLID = ?", {big5(number)}), kLines);
            EXPECT_EQ(d.count("select count(*) from PT_MASTER where MASTERBILLID = ? and PUT_IT = 'KEEP'", {big5(number)}), 1);
        } else {
            EXPECT_EQ(headers, 0);
            EXPECT_EQ(lines, 0);
        }
    }
};

} // namespace

TEST_P(ServerKilledDuringPost, LeavesTheWholeDocumentOrNoneAndTheWindowKeepsIt)
{
    const std::vector<QString> shown = postWhileKilled(GetParam().at);
    for (const QString& s : shown)
        std::cout << "box: " << s.toStdString() << "\n";
    if (shown.empty()) {
        // The commit went through before the kill: the window was told the truth.
        ASSERT_EQ(GetParam().at, KillAt::AtTheCommit);
        EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Browse);
        expectWholeOrNone(true);
        return;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].trimmed().isEmpty());
    EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Insert);
    EXPECT_EQ(f->bsSkinStatusPanel1->text(), "資料新增狀態...");
    EXPECT_EQ(f->CDS_PTMaster.fieldByName("PUT_IT").asString(), "KEEP");
    EXPECT_EQ(f->CDS_PTSUB.recordCount(), kLines);
    EXPECT_EQ(f->CDS_PTSUB.changeCount(), kLines);
    if (d.count("select count(*) from PT_MASTER") > 0) {
        // Only the commit itself can have reached the server before the kill took its answer:
        // stored whole, though the window could not know. Posting it again would store it twice.
        ASSERT_EQ(GetParam().at, KillAt::AtTheCommit) << "stored although the commit never came";
        expectWholeOrNone(true);
        return;
    }
    expectWholeOrNone(false);

    // The server is back: the window opens its connection anew and the same document goes out
    // whole, once.
    test::key(f.get(), Qt::Key_F8);
    EXPECT_EQ(boxes.take(), std::vector<QString>{});
    EXPECT_EQ(f->CDS_PTMaster.state(), DataSetState::Browse);
    number = f->CDS_PTMaster.fieldByName("MASTERBILLID").asString();
    expectWholeOrNone(true);
}

INSTANTIATE_TEST_SUITE_P(Drill, ServerKilledDuringPost,
                         ::testing::Values(Case{"AmongTheLines", KillAt::AmongTheLines},
                                           Case{"AtTheCommit", KillAt::AtTheCommit},
                                           Case{"WhileAnotherHoldsTheNumber", KillAt::WhileAnotherHoldsTheNumber}),
                         [](const auto& info) { return std::string(info.param.name); });
