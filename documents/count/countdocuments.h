#pragma once

#include "data/clientdataset.h"
#include "data/errors.h"
#include "data/sql/connection.h"
#include "data/sql/sqlprovider.h"
#include "data/sql/sqlquery.h"
#include "documents/core/workstation.h"

#include <QString>

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace varnok::documents {

/// What a run of line generation met before it made any line.
enum class Generation { Made, NoWarehouse, NothingFound };

/// The count documents of one window, without the window: the connection, the documents
/// (PT_MASTER) with their lines (PT_SUB) linked by the number, the two pick lists' datasets and
/// the queries, numbering, line generation and the terminal import.
///
/// The lines are a detail of the documents (data::ClientDataSet::setMaster): they are the lines
/// of the current document, fetched at every move to another, posting a document stores it
/// with its lines in one transaction, and cancelling it undoes both. Inside that transaction a
/// new document takes a number no other document holds, and an edited one holds its header on
/// the server; a number taken meanwhile by another workstation sends the store round again
/// with the next free one.
///
/// Every operation works on a bare connection. The documents hang their own steps on their
/// datasets' events (a new document's and a new line's values, the number of a new date, the
/// employee's name, the stamps of a post); a window binds its controls to the datasets and
/// adds what it shows or asks (a question before a delete, the frame of long work).
class CountDocuments {
public:
    CountDocuments();
    CountDocuments(const CountDocuments&) = delete;
    CountDocuments& operator=(const CountDocuments&) = delete;

    /// Connects by the named connection and reads the documents, with the lines of the first
    /// unless `withLines` is false (a window reads them once it is drawn, by loadLines); throws
    /// when any of it fails.
    void open(const std::string& connectionName = "Tolmar", bool withLines = true);

    /// Who counts where: a new document takes its store and warehouse, a post its user. The
    /// window hands it over when it reads the workstation's settings.
    Workstation workstation;

    // Data objects, named as the suite knows them.
    /// The window's connection, by the named connection Tolmar.
    data::Connection SQLConnection1{QStringLiteral("SQLConnection1")};
    /// Every count document (PT_MASTER), for CDS_PTMaster.
    data::SqlProvider DSP_PTMaster{SQLConnection1, QStringLiteral("select * from PT_MASTER"), false,
                                   QStringLiteral("DSP_PTMaster")};
    /// The count documents; the current one is shown.
    data::ClientDataSet CDS_PTMaster{QStringLiteral("CDS_PTMaster")};
    /// The lines (PT_SUB) of one document, for CDS_PTSUB.
    data::SqlProvider DSP_PTSUB{SQLConnection1, QStringLiteral("select * from PT_SUB"), true,
                                QStringLiteral("DSP_PTSUB")};
    /// The lines of the current document: its detail.
    data::ClientDataSet CDS_PTSUB{QStringLiteral("CDS_PTSUB")};
    /// Every employee, for CDS_Employee.
    data::SqlProvider DSP_Employee{SQLConnection1, QStringLiteral("select EMPLOYEE_ID, EMPLOYEE_NAME from EMPLOYEE"),
                                   false, QStringLiteral("DSP_Employee")};
    /// The employees of the counting employee's drop-down.
    data::ClientDataSet CDS_Employee{QStringLiteral("CDS_Employee")};
    /// Every product subclass, for CDS_PDITEM.
    data::SqlProvider DSP_PDITEM{SQLConnection1, QStringLiteral("select PD_ITEMID, PD_ITEMNAME from PROD_ITEM"),
                                 false, QStringLiteral("DSP_PDITEM")};
    /// The subclasses of the subclass drop-down.
    data::ClientDataSet CDS_PDITEM{QStringLiteral("CDS_PDITEM")};
    /// Any statement of its user's, for CDS_Query1 and CDS_Query.
    data::SqlProvider DataSetProvider1{SQLConnection1, {}, true, QStringLiteral("DataSetProvider1")};
    /// The pick lists, the employee's name and the blocks of a delete.
    data::ClientDataSet CDS_Query1{QStringLiteral("CDS_Query1")};
    /// The products of a line generation.
    data::ClientDataSet CDS_Query{QStringLiteral("CDS_Query")};
    /// Numbering, the header's lock, the deletes and the registration, run directly.
    data::SqlQuery SQLQuery1{SQLConnection1, QStringLiteral("SQLQuery1")};
    /// The subclass's name, run directly.
    data::SqlQuery SQLQuery3{SQLConnection1, QStringLiteral("SQLQuery3")};
    /// The count terminal's records, read from its file.
    data::ClientDataSet ClientDataSet1{QStringLiteral("ClientDataSet1")};

    // --- numbering ----------------------------------------------------------------------------
    /// The next number of `date` (newBillId), passing over any that a document or lines hold.
    QString GetNewBillID(const QString& table, const QString& numberColumn, const QString& dateColumn,
                         const QString& date);
    /// The current document takes the next number of its date.
    void renumber();

    // --- the document's steps, each on its dataset's event -------------------------------------
    /// CDS_PTSUB anew with the lines of the current document (as every move to it fetches them);
    /// a document being inserted has none stored (its number is only a candidate: lines another
    /// workstation stores under it meanwhile are that document's), so none are fetched for it.
    void loadLines();
    /// On a new document: today's date (and so its number), the workstation's warehouse and
    /// store, way "0".
    void startDocument();
    /// On a new line: the document's number and location, the moment it was made.
    void startLine();
    /// On a new EMPLOYEE_ID: EMPLOYEE_NAME from that employee, when there is one.
    void takeEmployeeName();
    /// Before a post: the change stamps, and a new document's number as free at this moment.
    void stampForPost();
    /// Sends a deleted document to the server with its lines, in one transaction; when it is
    /// refused, the document is shown again with its lines and the error passed on. Where the
    /// count-results window's tables are, a trigger takes the document's counts with it and
    /// refuses a document whose stock was adjusted; that refusal is passed on as its text alone.
    /// `progress`, when set, is told the lines deleted of all, block by block.
    void storeDeletion(const data::Value& deletedNumber,
                       const std::function<void(std::size_t done, std::size_t total)>& progress = {});

    // --- lists and registration ---------------------------------------------------------------
    /// The first column of every row of `sql`.
    std::vector<data::Value> pickList(const QString& sql);
    /// The warehouses in id order; the storage locations of the product master, each once.
    std::vector<data::Value> warehouses();
    std::vector<data::Value> storageLocations();
    /// The subclass's name, empty when there is none.
    QString subclassName(const data::Value& id);
    /// Registers a window in SYS_FORMDATA the first time it meets the database.
    void registerForm(const QString& formName, const QString& caption);

    // --- line generation ----------------------------------------------------------------------
    /// Called with the rows found before any line is made, and with the rows taken so far: at
    /// each display frame (`frame`: the grid has just been told) and once at the end, however
    /// the run ends.
    struct Progress {
        std::function<void(int rows)> started;
        std::function<void(int taken, bool frame)> taken;
        /// While the products are fetched, before any is taken, every few hundred rows.
        std::function<void()> fetching;
    };
    /// Fills the document with one line per stocked product of its warehouse that meets the
    /// condition of way `way` (0 subclass, 1 storage location, 2 cycle; anything else none),
    /// after undoing every unsent line change. Nothing changes when the document has no
    /// warehouse or nothing meets the condition.
    Generation generateLines(int way, const Progress& progress = {});
    /// Where the products of generateLinesOf lie, when the caller knows: subclasses
    /// (PD_ITEMID) and locations (PUT_ID), as stored; empty: anywhere. The server then reads
    /// only those products of the master.
    struct Within {
        std::vector<std::string> subclasses;
        std::vector<std::string> locations;
    };
    /// The same lines for the products `products` (PROD_ID, as stored) alone, as generation
    /// with no condition makes them: a planned count gets the lines the window would make.
    Generation generateLinesOf(const std::vector<std::string>& products, const Progress& progress = {},
                               const Within& within = {});

    // --- terminal import ----------------------------------------------------------------------
    /// Takes the records of `recordsPath` into ClientDataSet1 and appends a line for each
    /// product not yet among the lines; a new document takes the first record's location.
    /// Nothing happens when there is no such file. `progress` is told the records taken of all.
    void importTerminalRecords(const std::string& recordsPath,
                               const std::function<void(std::size_t done, std::size_t total)>& progress = {});

private:
    /// generateLines' run; `products`, when given, keeps the rows of those products alone.
    Generation generate(int way, const std::unordered_set<std::string>* products, const Progress& progress,
                        const Within& within = {});
    void holdDocument();
    /// The lines deleted.
    std::size_t deleteLinesInBlocks(const data::Value& number,
                                    const std::function<void(std::size_t done, std::size_t total)>& progress);
    bool numberTakenMeanwhile(const data::ApplyError& e);

    // What a new line takes, looked up once: a generation starts a line for every product.
    struct LineStart {
        data::Field* number;
        data::Field* keyInTime;
        data::Field* place;
        data::Field* documentNumber;
        data::Field* documentPlace;
    } lineStart_{};
};

} // namespace varnok::documents
