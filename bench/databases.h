#pragma once

#include "data/firebird/attachment.h"
#include "data/firebird/transaction.h"
#include "data/value.h"

#include <string>
#include <vector>

namespace varnok::bench {

/// The document of the line benchmarks.
inline constexpr char kLinesBill[] = "202401150001";
/// The document after it, for moving from one to the other.
inline constexpr char kNextLinesBill[] = "202401160001";

/// PT_SUB's columns in table order.
const std::vector<std::string>& lineColumns();
/// Where NOW_QTY, PT_QTY... stand among them.
int lineColumn(const std::string& name);

/// An empty database file with the suite's tables, attached. Forced writes are off, as for the
/// test databases: the figures are about the client side, not about the disk.
fb::Attachment createDatabase(const std::string& path);

/// Line `n` of document `bill` as line generation leaves it (no count yet). Text is ASCII of
/// the widths real lines have, so that every client compared (Qt's driver reads and writes
/// UTF-8 only) reads and finds it byte for byte.
std::vector<data::Value> makeLine(const std::string& bill, int n);
/// The product of line `n`.
std::string productId(int n);

/// The header of document `bill`, dated by its number, in warehouse W01.
void addHeader(fb::Attachment& db, fb::Transaction& t, const std::string& bill);

/// Every line of `bill` counted once, at `qtySql` (an expression over the line, as
/// "NOW_QTY + 1"), in one statement: the server stamps the book on each entry and derives the
/// lines.
void countEveryLine(fb::Attachment& db, const std::string& bill, const std::string& qtySql);

/// A document header with lines firstLine .. firstLine + count - 1, in one transaction.
void addDocument(fb::Attachment& db, const std::string& bill, int firstLine, int count);

/// `count` documents of a few days each, `linesEach` lines apiece.
void addDocuments(fb::Attachment& db, int count, int linesEach);

/// Copies a database file (a template) to `to`.
void copyDatabase(const std::string& from, const std::string& to);

} // namespace varnok::bench
