#pragma once

#include "data/field.h"
#include "data/packedrow.h"
#include "data/provider.h"
#include "data/rowlist.h"
#include "data/rowstore.h"
#include "data/value.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace varnok::data {

class ApplyError;
class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert };

/// A dataset held wholly in memory, with a log of its changes.
///
/// Rows come from a provider (all of them, at open) or are loaded directly (a file). The
/// dataset keeps every insert, change and delete in its change log until the log is applied to
/// the provider, cancelled, or dropped by closing.
///
/// Event order, which the windows rely on:
///  - insert/append: state becomes Insert (sources told), onNewRecord, afterInsert, afterScroll;
///    an exception from onNewRecord drops the new row, returns to the row that was current and
///    is passed on;
///  - post: beforePost (an exception refuses the post and keeps the state), the details' edits
///    ended, required fields checked, a master's row stored on the server with its details'
///    changes (below), row stored, state Browse, afterPost;
///  - cancel: row restored, state Browse, the details' pending changes cancelled, afterCancel,
///    then afterScroll when a new row was dropped;
///  - delete: while inserting, the same as cancel; otherwise beforeDelete (an exception stops
///    the delete), row removed, state Browse, afterDelete, afterScroll;
///  - open: the following details fetched, afterOpen, then afterScroll when there is a row;
///  - every move to another row: the following details fetched, afterScroll once.
/// Moving, inserting, locating and looking up first end an edit or insert in progress: posted
/// when a field was set since it began, cancelled otherwise.
class ClientDataSet {
public:
    using Event = std::function<void(ClientDataSet&)>;

    explicit ClientDataSet(QString name = {});
    ~ClientDataSet();
    ClientDataSet(const ClientDataSet&) = delete;
    ClientDataSet& operator=(const ClientDataSet&) = delete;

    const QString& name() const { return name_; }

    // --- definition -----------------------------------------------------------------------
    /// Persistent fields: fixed before opening and checked against the provider's columns.
    Field& addField(FieldDef def);
    const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field* findField(const QString& name) const;
    /// Throws "Field '%s' not found".
    Field& fieldByName(const QString& name) const;
    Field& field(int index) const { return *fields_.at(static_cast<std::size_t>(index)); }
    std::vector<FieldDef> fieldDefs() const;

    void setProvider(Provider* provider) { provider_ = provider; }
    Provider* provider() const { return provider_; }
    /// The statement used at the next open in place of the provider's own, with its parameters.
    void setCommandText(QString sql, std::vector<Value> params = {});
    const QString& commandText() const { return commandText_; }

    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool readOnly() const { return readOnly_; }

    // --- lifetime -------------------------------------------------------------------------
    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    /// Replaces fields and rows with the given ones (a file's content) and opens; the change
    /// log starts empty.
    void loadData(std::vector<FieldDef> defs, std::vector<std::vector<Value>> rows);
    /// Fetches the rows anew with the statement of the last open; refused while changes are
    /// pending. Stays on the current record when it is still there unchanged, else keeps the
    /// position.
    void refresh();

    // --- position -------------------------------------------------------------------------
    DataSetState state() const { return state_; }
    int recordCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    /// The current row, 0-based; -1 when there is none.
    int recNo() const { return current_; }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    void first();
    void last();
    void next();
    void prior();
    /// Moves by `distance` rows, stopping at either end; returns the distance moved.
    int moveBy(int distance);
    /// Makes row `index` current (a grid click).
    void moveTo(int index);

    // --- editing --------------------------------------------------------------------------
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    /// Posts a modified row in edit or insert, cancels an unmodified one.
    void checkBrowseMode();
    /// Whether a field was set since the edit or insert began.
    bool modified() const { return modified_; }
    /// In edit or insert: the controls store what they hold and have not stored yet, as a post
    /// has them do first. Throws what a field refuses.
    void updateRecord();

    // --- change log -----------------------------------------------------------------------
    int changeCount() const;
    /// Applies the log through the provider. Returns the number of refused changes; when they
    /// exceed `maxErrors` nothing is kept on the server and ApplyError is thrown with the
    /// server's reason. Applied changes leave the log; refused ones stay in it.
    int applyUpdates(int maxErrors);
    /// Every row back to how it was last fetched or applied.
    void cancelUpdates();

    // --- master and detail ------------------------------------------------------------------
    /// Makes this dataset a detail of `master` (null: of none): its rows belong to the
    /// master's row whose `keyField` they carry, a column of both. While the master is edited,
    /// a change of its key is written into every detail row that carried the old one. Posting
    /// a master that has details stores, in one transaction of the master's provider (the
    /// details' providers work on its connection): its details' edits are ended, beforeStore
    /// runs, the details' change logs and the master's row are written (a new master row
    /// first, in a transaction that refuses a row another holds instead of waiting for it;
    /// a changed one last), and the transaction commits. Only then do the logs drop what was written and the master's row
    /// count as stored; a refusal or an error rolls everything back, leaves every change in
    /// both datasets and refuses the post (onStoreRefused may first ask to store again).
    /// Cancelling the master's edit or insert cancels its open details' pending changes
    /// (cancelUpdates) before its afterCancel runs.
    void setMaster(ClientDataSet* master, const QString& keyField);
    ClientDataSet* master() const { return master_; }
    const QString& masterKey() const { return masterKey_; }
    /// Of a detail: the statement that fetches its rows of one master key, given as its one
    /// parameter. With it the detail follows its master: it is fetched anew (dropping its
    /// unapplied changes) with the rows of the master's current key when the master opens and
    /// at every move of the master, before the master's afterOpen or afterScroll runs, and
    /// after a refresh of the master that left another key current. With no current master
    /// row the key is an empty text.
    void setDetailCommand(QString sql);
    bool followsMaster() const { return master_ && !detailCommand_.isEmpty(); }
    /// Of a detail: fetched anew now with the rows of its master's current key.
    void fetchMasterRows();

    /// Of a master: inside the transaction of its post, before anything is written (a form
    /// holds a row there, or takes a free key).
    Event beforeStore;
    /// Of a master: after a store was refused and rolled back; `attempt` counts from 1. True
    /// stores again (a form that took another key for the row), up to kMaxTurns attempts in
    /// all (data/turns.h); false refuses the post.
    std::function<bool(ClientDataSet&, const ApplyError&, int attempt)> onStoreRefused;
    /// Told how many of this dataset's logged changes are written, as an apply or a master's
    /// post writes them (a window shows it).
    ApplyProgress onApplyProgress;
    /// Told how many rows open() has fetched so far, every kFetchProgressRows rows as they
    /// come: long work shows a frame from it while a large fetch runs.
    std::function<void(std::size_t fetched)> onFetchProgress;
    static constexpr std::size_t kFetchProgressRows = 1024;

    // --- finding --------------------------------------------------------------------------
    /// Makes the first row whose field equals `value` exactly current; afterScroll runs when
    /// one is found, also when it is the current row.
    bool locate(const QString& fieldName, const Value& value);
    /// The value of `resultField` in the first row whose `keyField` equals `key` exactly, or
    /// null; does not move.
    Value lookup(const QString& keyField, const Value& key, const QString& resultField);

    // --- controls -------------------------------------------------------------------------
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // --- cell access for controls and grids ---------------------------------------------------
    /// The value of row `row` (0-based) and field `field` as controls show it; the current row
    /// shows its edit buffer.
    Value cell(int row, int field) const;
    /// Every cell of row `row` as cell() gives them, in one pass; none for a row that is not.
    std::vector<Value> rowValues(int row) const;

    // --- events ---------------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, afterInsert, onNewRecord;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;
    Event afterRefresh;

private:
    friend class Field;
    friend class DataSource;

    // Every row lives in the dataset's row store, a fetched one with its cells packed right
    // behind it; the store takes its memory back when the rows are cleared. Forty bytes: a
    // dataset may hold a whole product master.
    struct Row {
        mutable std::vector<Value> cells; // empty while packed
        std::unique_ptr<std::vector<Value>> original; // as fetched, when modified
        std::uint64_t seq : 48 = 0; // fetch order, for restoring the order on cancel
        enum class Status : std::uint8_t { Unchanged, Inserted, Modified, Deleted };
        Status status : 8 = Status::Unchanged;
        bool logged : 1 = false;
        // A fetched row stays packed until something needs its cells as a vector.
        mutable bool packed : 1 = false;

        PackedRow packedCells() const
        {
            return packed ? PackedRow(reinterpret_cast<const unsigned char*>(this + 1)) : PackedRow();
        }
        // A row being inserted has no cells of its own until it is posted: all null till then.
        Value at(std::size_t i) const
        {
            if (packed)
                return packedCells().at(i);
            return i < cells.size() ? cells[i] : Value();
        }
        // The packed cells stay in the store, unused, until the rows are cleared.
        std::vector<Value>& values() const
        {
            if (packed) {
                cells = packedCells().unpack();
                packed = false;
            }
            return cells;
        }
        bool sameAs(const std::vector<Value>& v) const { return packed ? packedCells().unpack() == v : cells == v; }
    };
    static_assert(sizeof(Row) <= 40, "a row must stay small");
    // Ends a row; its memory is the store's.
    struct RowEnd {
        void operator()(Row* r) const noexcept { r->~Row(); }
    };
    using RowPtr = std::unique_ptr<Row, RowEnd>;
    /// A new row in the store, with `cells` packed behind it or none.
    RowPtr newRow(const PackedRow::Builder* cells = nullptr);

    void checkActive() const;
    void setState(DataSetState s);
    void beginInsert(bool atEnd);
    void dropInsertedRow();
    void finishOpen();
    /// The column of each field when they differ in order, else nothing.
    std::vector<int> adoptColumns(FetchResult& result);
    void storeFieldValue(Field& f, Value v);
    Value fieldValue(const Field& f) const;
    void fire(const Event& e) { if (e) e(*this); }
    // Writing the log into the running transaction and dropping it after the commit.
    struct PendingChange {
        Change::Op op;
        std::vector<Value> original;
        std::vector<Value> current;
    };
    std::optional<PendingChange> pendingChange() const;
    int sendUpdates(int maxErrors);
    void mergeSentUpdates();
    void checkRequiredFields() const;
    void storeWithDetails();
    void restampKey(const Value& from, const Value& to);
    /// Every detail that follows this master fetched for its current key.
    void detailsFollow();
    /// After a move: the details follow, then afterScroll.
    void scrolledTo();
    void buildRows(std::vector<std::vector<Value>> rows);
    void clearRows();
    void logRow(Row* row);
    void dropLookupIndex() { lookupIndex_.reset(); }
    void indexAdd(Row* r);
    void indexRemove(Row* r);

    // notifications to the attached sources
    void notifyState();
    void notifyDataSetChanged();
    void notifyScrolled();
    void notifyFieldChanged(const Field* f);
    void notifyRowInserted(int row);
    void notifyRowRemoved(int row);
    void notifyRowUpdated(int row);
    void notifyUpdateRecord();
    void attach(DataSource* s);
    void detach(DataSource* s);
    bool suppressed();
    template <typename F>
    void eachSource(F f);

    QString name_;
    std::vector<std::unique_ptr<Field>> fields_;
    Provider* provider_ = nullptr;
    QString commandText_;
    std::vector<Value> commandParams_;
    QString openedCommand_;
    std::vector<Value> openedParams_;
    bool readOnly_ = false;
    bool persistentFields_ = false;

    DataSetState state_ = DataSetState::Inactive;
    RowStore store_;                              // before the rows: it outlives them
    GapList<RowPtr> rows_;
    std::vector<Row*> log_;                       // rows in the order first changed
    std::vector<RowPtr> deleted_;                 // deleted rows kept for apply and cancel
    std::uint64_t nextSeq_ = 0;
    std::size_t sentCount_ = 0;                   // log entries written by sendUpdates
    std::vector<std::size_t> sentRefused_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    // edit / insert
    std::vector<Value> buffer_;
    bool modified_ = false;
    Row* insertedRow_ = nullptr;
    int prevIndex_ = -1;
    std::vector<std::pair<const Field*, const Value*>> validating_; // values being validated

    int disableCount_ = 0;
    bool pendingChange_ = false;
    std::vector<DataSource*> sources_;
    ClientDataSet* master_ = nullptr;
    QString masterKey_;
    QString detailCommand_;
    Value fetchedKey_; // the master key whose rows a following detail holds
    std::vector<ClientDataSet*> details_;

    struct LookupIndex {
        int field;
        std::unordered_multimap<std::string, Row*> rows;
    };
    std::unique_ptr<LookupIndex> lookupIndex_;
    Row* currentRow() const;
    int indexOfRow(const Row* row) const;
};

/// Keeps a dataset's controls from hearing of its changes while it lives: they hear once,
/// at its end or at show(), which shows them everything changed until then.
class ControlsDisabled {
public:
    explicit ControlsDisabled(ClientDataSet& ds) : ds_(ds) { ds_.disableControls(); }
    ~ControlsDisabled() { ds_.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;
    void show()
    {
        ds_.enableControls();
        ds_.disableControls();
    }

private:
    ClientDataSet& ds_;
};

} // namespace varnok::data
