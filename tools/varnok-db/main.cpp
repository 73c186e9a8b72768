// varnok-db: makes the suite's database for the stock-count module.
//
//   varnok-db create DATABASE [--demo] [--products N]
//   varnok-db schema DATABASE
//   varnok-db upgrade DATABASE
//   varnok-db grant DATABASE USER [--results | --results-manager]
//
// DATABASE is a file (opened through the embedded engine) or host:/path, host/port:/path on a
// server. The account comes from ISC_USER and ISC_PASSWORD only, never from the command line.
#include "data/firebird/fb.h"
#include "schema/schema.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

using namespace varnok;

namespace {

// Goes to stdout ahead of kDetails for --help, and to stderr after the message when the arguments
// are wrong.
constexpr const char* kUsage =
    "usage: varnok-db create DATABASE [--demo] [--products N]\n"
    "       varnok-db schema DATABASE\n"
    "       varnok-db upgrade DATABASE     (adds what this version needs to a database made before; says what)\n"
    "       varnok-db grant DATABASE USER   (what the count window needs, for a clerk's account)\n"
    "                 [--results]          or the count-results window instead, for a clerk counting\n"
    "                 [--results-manager]  or that window and adjusting the stock\n"
    "DATABASE is a file path (embedded) or host:/path or host/port:/path (a server).\n"
    "A server's account is read from ISC_USER and ISC_PASSWORD; an embedded file needs none.\n";

// What --help adds to the usage.
constexpr const char* kDetails =
    "\n"
    "create makes a new database with the suite's tables and the module's own (count documents,\n"
    "their lines, and the count-results window's counts, recount marks, tolerances and\n"
    "adjustments), all of them empty unless:\n"
    "  --demo        fills them with the demo data: a Traditional Chinese product master (some\n"
    "                240 products in 11 subclasses, with bar codes and costs), 4 warehouses with\n"
    "                the quantities on hand, 8 employees, 3 count documents with their lines\n"
    "                (the first with counted quantities and differences), and a year of past\n"
    "                counts in W01 before today, each document adjusted on its day, for the\n"
    "                count planner's classes, last counts and due list\n"
    "  --products N  adds N generated products, G0000001 on, each with a quantity on hand in\n"
    "                warehouse W01 (made when missing): a large master to try the module with\n"
    "schema makes the same tables in a database that exists already.\n"
    "\n"
    "The account: a server database needs ISC_USER and ISC_PASSWORD, an account of that server\n"
    "(for create one that may create databases, such as SYSDBA; for schema, upgrade and grant\n"
    "the database's owner or SYSDBA). An embedded file needs neither: it is opened as SYSDBA,\n"
    "or as ISC_USER when that is set (a database it creates is then that account's), and no\n"
    "password is asked for. Neither is ever taken from the command line.\n";

// What parse() read from the command line. Fields that do not belong to the command keep their
// defaults, so main() can test them without asking which command it was.
struct Options {
    std::string command;
    std::string database;
    std::string user; // grant
    int results = 0;  // grant: 1 the count-results window, 2 its manager's rights too
    bool demo = false;
    // 0 generates none.
    int products = 0;
};

// Returns the options, or nothing with the reason in `error`, which is left untouched on success.
// For example, create x.fdb --demo --products 500 gives command "create", database "x.fdb", demo
// true and products 500.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& error)
{
    Options o;
    if (args.size() < 2) {
        error = "a command and a database are needed";
        return std::nullopt;
    }
    // Command and database are taken by position, before any option is looked at: create --demo
    // x.fdb takes "--demo" as the database and is then refused for the unknown option 'x.fdb'.
    o.command = args[0];
    o.database = args[1];
    if (o.command != "create" && o.command != "schema" && o.command != "upgrade" && o.command != "grant") {
        error = "unknown command '" + o.command + "'";
        return std::nullopt;
    }
    // Index of the first option: 2 after command and database, 3 for grant, whose user stands in
    // between.
    std::size_t first = 2;
    if (o.command == "grant") {
        if (args.size() < 3) {
            error = "grant needs the user to grant to";
            return std::nullopt;
        }
        o.user = args[2];
        first = 3;
    }
    for (std::size_t i = first; i < args.size(); ++i) {
        // Each option is accepted only with its own command, so schema x.fdb --demo ends in the
        // unknown option branch. If both grant options are given, the later one wins.
        if (o.command == "grant" && (args[i] == "--results" || args[i] == "--results-manager")) {
            o.results = args[i] == "--results" ? 1 : 2;
        } else if (o.command == "create" && args[i] == "--demo") {
            o.demo = true;
        } else if (o.command == "create" && args[i] == "--products") {
            if (i + 1 >= args.size()) {
                error = "--products needs a number";
                return std::nullopt;
            }
            // Steps over the number, so that the loop does not take it for an option.
            const std::string& n = args[++i];
            const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), o.products);
            // from_chars() stops at the first character that is no digit, hence the test that it
            // reached the end: "12x" stops at the x and is refused. An empty text or a number too
            // large for int sets ec, and "-5" parses but fails the last test. 0 is accepted and
            // means no products.
            if (ec != std::errc() || end != n.data() + n.size() || o.products < 0) {
                error = "--products needs a number, not '" + n + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
    }
    return o;
}

fb::ConnectParams params(const std::string& database)
{
    fb::ConnectParams p;
    p.database = database;
    // A variable that is not set leaves the default of ConnectParams in place; one that is set but
    // empty is still assigned.
    if (const char* user = std::getenv("ISC_USER"))
        p.user = user;
    if (const char* password = std::getenv("ISC_PASSWORD"))
        p.password = password;
    return p;
}

} // namespace

// Exits with 0 when the command succeeded or help was asked for, 2 when the arguments are wrong,
// and 1 when the work itself failed.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Handled before parse(), which would refuse a single argument.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage << kDetails;
        return 0;
    }
    std::string error;
    const std::optional<Options> o = parse(args, error);
    if (!o) {
        std::cerr << "varnok-db: " << error << "\n" << kUsage;
        return 2;
    }
    try {
        if (o->command == "create") {
            fb::Attachment att = fb::Attachment::create(params(o->database));
            // Begins only once create() has succeeded. When create() itself fails, control goes
            // straight to the outer handlers, so nothing is dropped that this run did not make.
            try {
                // The tables come first, because the demo data and the generated products are
                // stored in them. Both options may be given together.
                schema::createSchema(att);
                if (o->demo)
                    schema::loadDemoData(att);
                if (o->products > 0)
                    schema::generateProducts(att, o->products, 1);
            } catch (...) {
                // A half-made database would only be in the way of the next attempt.
                try {
                    att.dropDatabase();
                } catch (const fb::DatabaseError&) {
                }
                throw;
            }
            att.detach();
            std::cerr << "varnok-db: created " << o->database << (o->demo ? " with the demo data" : "")
                      << (o->products > 0 ? " and " + std::to_string(o->products) + " generated products" : "")
                      << "\n";
        } else if (o->command == "grant") {
            fb::Attachment att = fb::Attachment::connect(params(o->database));
            // 0 grants the count window's rights; 1 and 2 grant those of the count-results window
            // instead, and 2 passes true for the manager's part.
            if (o->results)
                schema::grantResultsRights(att, o->user, o->results == 2);
            else
                schema::grantModuleRights(att, o->user);
            att.detach();
            std::cerr << "varnok-db: " << o->user
                      << (o->results == 2 ? " may now count and adjust the stock in the count-results window"
                          : o->results   ? " may now count in the count-results window (and change no line nor stock)"
                                         : " may now use the count window")
                      << " on " << o->database << "\n";
        } else if (o->command == "upgrade") {
            fb::Attachment att = fb::Attachment::connect(params(o->database));
            const std::vector<std::string> added = schema::upgradeSchema(att);
            att.detach();
            // The outcome goes to stdout here, one line for each addition, while the other
            // commands report on stderr. It is printed after the detach, so a failure there leaves
            // no claim of success.
            for (const std::string& what : added)
                std::cout << "varnok-db: added " << what << "\n";
            if (added.empty())
                std::cout << "varnok-db: " << o->database << " already has what this version needs\n";
        } else {
            // Only schema is left here, since parse() lets no other name through. A command added
            // to parse() needs its own branch above, or it would run this one.
            fb::Attachment att = fb::Attachment::connect(params(o->database));
            schema::createSchema(att);
            att.detach();
            std::cerr << "varnok-db: loaded the schema into " << o->database << "\n";
        }
        return 0;
    } catch (const fb::DatabaseError& e) {
        // Names the database in front of the message; the handler below prints the message alone.
        // Both fall through to the return of 1.
        std::cerr << "varnok-db: " << o->database << ": " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "varnok-db: " << e.what() << "\n";
    }
    return 1;
}
