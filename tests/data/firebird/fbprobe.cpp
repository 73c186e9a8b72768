// A second process for the tests: opens a database the way a second window or the report
// program would, and says what it sees on its standard output.
//   varnok_fbprobe hold DATABASE     insert an employee "PROBE", commit, print "attached", wait
//                                    for a line on stdin, print "employees N", exit
//   varnok_fbprobe connect DATABASE  print "connected" (exit 0) or the error (exit 3)
//   varnok_fbprobe two DATABASE OTHER  connect to both, one after the other
//   varnok_fbprobe post DATABASE TAG N LINES
//                                    print "ready", wait for a line, then store N documents
//                                    TAG-1... of LINES lines each, one transaction and one turn
//                                    each, as a window posts them; print "posted N, turns K"
//   varnok_fbprobe watch DATABASE    as a results window: read every document and line in a
//                                    transaction kept open, print "ready", wait for a line, then
//                                    save a count into every line read (of a document not
//                                    adjusted: the others are sealed) and a document WATCH of
//                                    one line; print "saved N"
//   varnok_fbprobe count DATABASE    print "documents N lines M"
// Every failure prints the error and exits 3.
#include "data/firebird/fb.h"
#include "data/firebird/writeturn.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace varnok;

namespace {

data::Value text(const std::string& s) { return data::Value::fromBytes(s); }

std::int64_t scalar(fb::Attachment& att, fb::Transaction& tra, const std::string& sql)
{
    fb::Statement st(att, tra, sql);
    fb::ResultSet rs = st.open(tra);
    std::vector<data::Value> row;
    rs.fetch(row);
    return row.at(0).toInt();
}

void waitForGo()
{
    std::string line;
    std::getline(std::cin, line);
}

void storeDocument(fb::Attachment& att, fb::Transaction& tra, const std::string& number, int lines)
{
    fb::Statement header(att, tra, "INSERT INTO PT_MASTER (MASTERBILLID, BILL_DATE, PT_KIND) VALUES (?, '2027/01/02', '1')");
    header.execute(tra, {text(number)});
    fb::Statement line(att, tra, "INSERT INTO PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, NOW_QTY) VALUES (?, ?, ?, 1)");
    for (int i = 1; i <= lines; ++i)
        line.execute(tra, {text(number), text("P" + std::to_string(i)), text("line " + std::to_string(i))});
}

int post(fb::Attachment& att, const std::string& tag, int documents, int lines)
{
    std::cout << "ready" << std::endl;
    waitForGo();
    int turns = 0;
    for (int d = 1; d <= documents; ++d) {
        const fb::WriteTurn turn(att);
        turns += turn.held();
        fb::Transaction tra(att);
        storeDocument(att, tra, tag + "-" + std::to_string(d), lines);
        tra.commit();
    }
    std::cout << "posted " << documents << ", turns " << turns << std::endl;
    return 0;
}

int watch(fb::Attachment& att)
{
    fb::Transaction browsing(att);
    std::vector<std::pair<std::string, std::string>> seen;
    {
        fb::Statement all(att, browsing, "SELECT MASTERBILLID, PROD_ID FROM PT_SUB ORDER BY MASTERBILLID, PROD_ID");
        fb::ResultSet rs = all.open(browsing);
        std::vector<data::Value> row;
        while (rs.fetch(row))
            seen.emplace_back(std::string(row[0].bytes()), std::string(row[1].bytes()));
    }
    scalar(att, browsing, "SELECT COUNT(*) FROM PT_MASTER");
    std::cout << "ready" << std::endl;
    waitForGo();
    fb::Transaction save(att);
    // The lines of an adjusted document are sealed: they are read, and left as they are.
    fb::Statement count(att, save,
                        "UPDATE PT_SUB SET PT_QTY = 1, ER_QTY = 0 WHERE MASTERBILLID = ? AND PROD_ID = ? AND NOT EXISTS "
                        "(SELECT 1 FROM PT_APPLY P WHERE P.MASTERBILLID = PT_SUB.MASTERBILLID)");
    for (const auto& [number, product] : seen)
        count.execute(save, {text(number), text(product)});
    storeDocument(att, save, "WATCH", 1);
    save.commit();
    browsing.commit();
    std::cout << "saved " << seen.size() << std::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const int wanted = mode == "two" ? 4 : mode == "post" ? 6 : 3;
    if (argc != wanted) {
        std::cerr << "usage: varnok_fbprobe hold|connect|watch|count DATABASE | two DATABASE OTHER"
                     " | post DATABASE TAG N LINES\n";
        return 2;
    }
    fb::ConnectParams params;
    params.database = argv[2];
    try {
        fb::Attachment att = fb::Attachment::connect(params);
        if (mode == "connect") {
            std::cout << "connected" << std::endl;
            return 0;
        }
        if (mode == "two") {
            params.database = argv[3];
            fb::Attachment other = fb::Attachment::connect(params);
            std::cout << "connected to both" << std::endl;
            return 0;
        }
        if (mode == "post")
            return post(att, argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
        if (mode == "watch")
            return watch(att);
        if (mode == "count") {
            fb::Transaction tra(att);
            std::cout << "documents " << scalar(att, tra, "SELECT COUNT(*) FROM PT_MASTER") << " lines "
                      << scalar(att, tra, "SELECT COUNT(*) FROM PT_SUB") << std::endl;
            return 0;
        }
        {
            fb::Transaction tra(att);
            fb::Statement insert(att, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES (?, ?)");
            insert.execute(tra, {data::Value::fromBytes("PROBE"), data::Value::fromBytes("probe")});
            tra.commit();
        }
        std::cout << "attached" << std::endl;
        waitForGo();
        fb::Transaction tra(att);
        std::cout << "employees " << scalar(att, tra, "SELECT COUNT(*) FROM EMPLOYEE") << std::endl;
        return 0;
    } catch (const fb::DatabaseError& e) {
        std::cout << e.what() << std::endl;
        return 3;
    }
}
