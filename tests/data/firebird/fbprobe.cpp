// A second process for the tests: opens a database the way a second window or the report
// program would, and says what it sees on its standard output.
//   varnok_fbprobe hold DATABASE     insert an employee "PROBE", commit, print "attached", wait
//                                    for a line on stdin, print "employees N", exit
//   varnok_fbprobe connect DATABASE  print "connected" (exit 0) or the error (exit 3)
#include "data/firebird/fb.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace varnok;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: varnok_fbprobe hold|connect DATABASE\n";
        return 2;
    }
    const std::string mode = argv[1];
    fb::ConnectParams params;
    params.database = argv[2];
    try {
        fb::Attachment att = fb::Attachment::connect(params);
        if (mode == "connect") {
            std::cout << "connected" << std::endl;
            return 0;
        }
        {
            fb::Transaction tra(att);
            fb::Statement insert(att, tra, "INSERT INTO EMPLOYEE (EMPLOYEE_ID, EMPLOYEE_NAME) VALUES (?, ?)");
            insert.execute(tra, {data::Value::fromBytes("PROBE"), data::Value::fromBytes("probe")});
            tra.commit();
        }
        std::cout << "attached" << std::endl;
        std::string line;
        std::getline(std::cin, line);
        fb::Transaction tra(att);
        fb::Statement count(att, tra, "SELECT COUNT(*) FROM EMPLOYEE");
        fb::ResultSet rs = count.open(tra);
        std::vector<data::Value> row;
        rs.fetch(row);
        std::cout << "employees " << row.at(0).toInt() << std::endl;
        return 0;
    } catch (const fb::DatabaseError& e) {
        std::cout << e.what() << std::endl;
        return 3;
    }
}
