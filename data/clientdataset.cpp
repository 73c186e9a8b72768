/*
 * Holds a fetched table in memory, lets the program move through it and edit one row at a time,
 * and keeps posted changes in a log until the provider has taken them. Rows are owned by rows_, or
 * by deleted_ once a logged deletion takes them out, while log_ and the lookup index only point at
 * them. An edit lives in buffer_, and post moves it into the row; navigation, refresh, lookup and
 * sending first settle an open edit through checkBrowseMode. A detail dataset refetches its rows
 * when its master moves, and posting a master stores its row and the details' logs in one
 * transaction. Attached data sources hear of changes through the notify methods, which
 * disableControls holds back.
 */
#include "data/clientdataset.h"

#include "data/datasource.h"
#include "data/errors.h"
#include "data/turns.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace varnok::data {
namespace {

// The row's values in the order of the fields, column `columnOf[i]` for field i.
std::vector<Value> remapped(std::vector<Value>& row, const std::vector<int>& columnOf)
{
    // The cells are moved out, so the caller must not read the old row afterwards. With columnOf
    // {2, 0} a row (a, b, c) becomes (c, a), and b, which no field asks for, is dropped.
    std::vector<Value> mapped(columnOf.size());
    for (std::size_t i = 0; i < columnOf.size(); ++i)
        mapped[i] = std::move(row[static_cast<std::size_t>(columnOf[i])]);
    return mapped;
}

QString kindName(FieldKind k)
{
    switch (k) {
    case FieldKind::Text:
        return QStringLiteral("String");
    case FieldKind::Integer:
        return QStringLiteral("Integer");
    case FieldKind::Float:
        return QStringLiteral("Float");
    }
    return {};
}

bool isEditing(DataSetState s)
{
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

// Null equals only null. Text is compared byte for byte, so case counts, unlike in field names.
// The numeric kinds are compared as doubles, so an integer 5 matches a float 5.0.
bool sameKey(const Value& cell, const Value& key, FieldKind kind)
{
    if (cell.isNull() || key.isNull())
        return cell.isNull() && key.isNull();
    if (kind == FieldKind::Text)
        return cell.bytes() == key.bytes();
    return cell.toDouble() == key.toDouble();
}

} // namespace

ClientDataSet::ClientDataSet(QString name)
    : name_(std::move(name))
{
}

ClientDataSet::~ClientDataSet()
{
    // Links are undone in both directions: this dataset leaves its master's list, and its own
    // details forget it, so neither side keeps a pointer to a destroyed object.
    setMaster(nullptr, {});
    for (ClientDataSet* d : details_)
        d->master_ = nullptr;
    // The list is moved out first, so a detach made while dataSetGone runs changes the member and
    // not the vector being walked.
    std::vector<DataSource*> sources = std::move(sources_);
    for (DataSource* s : sources)
        s->dataSetGone();
}

// --- definition -------------------------------------------------------------------------------

Field& ClientDataSet::addField(FieldDef def)
{
    // Rows and buffer_ are addressed by field index, so the set of fields may grow only while no
    // rows are held.
    if (active())
        throw DataSetError(name_, msg::openDataSet());
    // The count before the push becomes the field's index, which keeps index and position in
    // fields_ equal. Every access to a cell relies on that.
    fields_.push_back(std::make_unique<Field>(*this, std::move(def), fieldCount()));
    // From now on open binds these fields to the columns by name instead of making new ones, and
    // close leaves them in place.
    persistentFields_ = true;
    return *fields_.back();
}

Field* ClientDataSet::findField(const QString& name) const
{
    // Every line of a generation looks fields up: names of another length are passed over
    // before the case-blind comparison (which folds each character alone, keeping the length).
    for (const auto& f : fields_) {
        const QString& n = f->fieldName();
        if (n.size() == name.size() && (n == name || n.compare(name, Qt::CaseInsensitive) == 0))
            return f.get();
    }
    return nullptr;
}

Field& ClientDataSet::fieldByName(const QString& name) const
{
    if (Field* f = findField(name))
        return *f;
    throw DataSetError(name_, msg::fieldNotFound(name));
}

std::vector<FieldDef> ClientDataSet::fieldDefs() const
{
    std::vector<FieldDef> defs;
    defs.reserve(fields_.size());
    for (const auto& f : fields_)
        defs.push_back(f->def());
    return defs;
}

void ClientDataSet::setCommandText(QString sql, std::vector<Value> params)
{
    // Takes effect at the next open. A dataset that is already open refreshes and sends its
    // updates with openedCommand_, the command it was opened with.
    commandText_ = std::move(sql);
    commandParams_ = std::move(params);
}

// --- lifetime ---------------------------------------------------------------------------------

void ClientDataSet::open()
{
    if (active())
        return;
    fire(beforeOpen);
    if (!provider_)
        throw DataSetError(name_, msg::noProvider());
    QString command = provider_->allowsCommandText() ? commandText_ : QString();
    // A closed dataset holds no rows: the store starts empty. Each row is packed into it as it
    // comes, so the fetch never holds the rows twice.
    clearRows();
    // The rows stay in this local vector until the whole fetch has succeeded, so a failure halfway
    // leaves rows_ empty and the dataset closed.
    std::vector<RowPtr> built;
    std::vector<int> columnOf;
    PackedRow::Builder inFieldOrder;
    try {
        provider_->fetchPacked(
            command, commandParams_,
            [&](std::vector<ColumnInfo>& columns) {
                // Only the columns are passed on, without rows. The mapping that comes back is
                // applied below to each row as it arrives.
                FetchResult described{std::move(columns), {}};
                columnOf = adoptColumns(described);
            },
            [&](const PackedRow::Builder& cells) {
                // An empty mapping means the columns already stand in field order and the packed
                // cells can be copied as they are. Otherwise each row is unpacked, reordered and
                // packed again.
                if (columnOf.empty()) {
                    built.push_back(newRow(&cells));
                } else {
                    std::vector<Value> values = cells.row().unpack();
                    inFieldOrder.pack(remapped(values, columnOf));
                    built.push_back(newRow(&inFieldOrder));
                }
                built.back()->seq = nextSeq_++;
                // Progress is reported at multiples of kFetchProgressRows, so a fetch with fewer
                // rows than that reports nothing.
                if (onFetchProgress && built.size() % kFetchProgressRows == 0)
                    onFetchProgress(built.size());
            });
    } catch (...) {
        // The rows lie in memory that belongs to store_, so they must be destroyed before it is
        // released.
        built.clear();
        store_.release();
        throw;
    }
    // Remembered for refresh and for sending updates, so that a later setCommandText does not make
    // them work on another statement.
    openedCommand_ = command;
    openedParams_ = commandParams_;
    rows_.assign(std::move(built));
    finishOpen();
}

ClientDataSet::RowPtr ClientDataSet::newRow(const PackedRow::Builder* cells)
{
    static_assert(alignof(Row) <= RowStore::kAlign);
    // One allocation holds the Row and, directly behind it, its packed cells; that is why the copy
    // below goes to row.get() + 1. A row made by an insert has no cells yet and takes only the
    // room of the Row itself.
    void* room = store_.allocate(sizeof(Row) + (cells ? cells->bytes() : 0));
    RowPtr row(new (room) Row);
    if (cells) {
        cells->copyTo(reinterpret_cast<unsigned char*>(row.get() + 1));
        row->packed = true;
    }
    return row;
}

void ClientDataSet::loadData(std::vector<FieldDef> defs, std::vector<std::vector<Value>> rows)
{
    close();
    fields_.clear();
    for (auto& d : defs)
        fields_.push_back(std::make_unique<Field>(*this, std::move(d), fieldCount()));
    // These fields came with the data, so close discards them and a later open builds its own from
    // the statement.
    persistentFields_ = false;
    // Short rows are filled up with nulls and long ones cut, so that every field index has a cell.
    for (auto& r : rows)
        r.resize(fields_.size());
    fire(beforeOpen);
    buildRows(std::move(rows));
    finishOpen();
}

void ClientDataSet::finishOpen()
{
    // An empty dataset has current_ at -1 with bof_ and eof_ both true; otherwise the first row is
    // current and only bof_ is set.
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    // The details come with the first row, once: its afterScroll follows at once.
    detailsFollow();
    fire(afterOpen);
    if (!rows_.empty())
        fire(afterScroll);
}

// Fits fields and columns to each other and returns, for each field, the number of its column, or
// an empty vector when no reordering is needed. Fields (NAME, ID) over columns (ID, NAME) give {1,
// 0}. A column that has no field is ignored, but a field that finds no column, or one of another
// kind or text size, throws.
std::vector<int> ClientDataSet::adoptColumns(FetchResult& result)
{
    if (!persistentFields_) {
        // The fields are made anew from the columns, so a Field pointer or reference taken earlier
        // does not outlive this call. That applies to refresh as well as to open.
        fields_.clear();
        for (const ColumnInfo& c : result.columns)
            fields_.push_back(std::make_unique<Field>(*this, FieldDef{c.name, c.kind, c.size, false, {}, 0}, fieldCount()));
        return {};
    }
    // Persistent fields are bound to the statement's columns by name.
    std::vector<int> columnOf(fields_.size(), -1);
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        const FieldDef& d = fields_[i]->def();
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            if (result.columns[c].name.compare(d.name, Qt::CaseInsensitive) != 0)
                continue;
            const ColumnInfo& col = result.columns[c];
            if (col.kind != d.kind)
                throw DataSetError(name_, msg::typeMismatch(d.name, kindName(d.kind), kindName(col.kind)));
            if (d.kind == FieldKind::Text && col.size != d.size)
                throw DataSetError(name_, msg::sizeMismatch(d.name, d.size, col.size));
            columnOf[i] = static_cast<int>(c);
            break;
        }
        if (columnOf[i] < 0)
            throw DataSetError(name_, msg::fieldNotFound(d.name));
    }
    // The counts must agree too. Two fields over three columns give {0, 1}, which is in order, but
    // the rows still have to lose their third cell, so the mapping is returned.
    bool identity = result.columns.size() == fields_.size();
    for (std::size_t i = 0; identity && i < columnOf.size(); ++i)
        identity = columnOf[i] == static_cast<int>(i);
    if (identity)
        return {};
    // Serves refresh, which passes its rows along with the columns. When open calls, there are no
    // rows here and the loop does nothing.
    for (auto& row : result.rows)
        row = remapped(row, columnOf);
    return columnOf;
}

void ClientDataSet::buildRows(std::vector<std::vector<Value>> rows)
{
    clearRows();
    std::vector<RowPtr> built;
    built.reserve(rows.size());
    PackedRow::Builder cells;
    for (auto& values : rows) {
        // One builder serves all rows, because newRow copies the packed bytes out before the next
        // pack.
        cells.pack(values);
        built.push_back(newRow(&cells));
        built.back()->seq = nextSeq_++;
    }
    rows_.assign(std::move(built));
}

// Drops everything that lies in or points into store_, and releases the store last. Released
// earlier, it would take the memory away from rows that still have to be destroyed.
void ClientDataSet::clearRows()
{
    rows_.clear();
    log_.clear();
    deleted_.clear();
    buffer_.clear();
    insertedRow_ = nullptr;
    modified_ = false;
    dropLookupIndex();
    store_.release();
}

void ClientDataSet::close()
{
    if (!active())
        return;
    // Fires while the rows and an open edit are still there. After it the edit is discarded
    // without being posted, and so are changes still in the log.
    fire(beforeClose);
    clearRows();
    current_ = -1;
    bof_ = eof_ = true;
    setState(DataSetState::Inactive);
    if (!persistentFields_)
        fields_.clear();
    notifyDataSetChanged();
    fire(afterClose);
}

void ClientDataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    // Fetched rows replace the held ones entirely, so changes not yet sent would be lost.
    if (!log_.empty())
        throw DataSetError(name_, msg::applyFirst());
    if (!provider_)
        throw DataSetError(name_, msg::noProvider());
    FetchResult result = provider_->fetch(openedCommand_, openedParams_);
    adoptColumns(result);
    int keep = current_;
    std::vector<Value> wasCurrent;
    // The values are copied because buildRows destroys the row they come from.
    if (const Row* r = currentRow())
        wasCurrent = r->values();
    buildRows(std::move(result.rows));
    // The old position is the fallback: with row 7 current and only 5 rows left, the last one,
    // index 4, becomes current. The search below improves on it when a row with the same values
    // exists, and is skipped when the row at this position already has them, so among equal rows
    // the position is kept.
    current_ = rows_.empty() ? -1 : std::clamp(keep, 0, recordCount() - 1);
    // Stay on the same record (the same values) when it is still there, wherever it now stands.
    if (!wasCurrent.empty() && current_ >= 0 && !rows_[static_cast<std::size_t>(current_)]->sameAs(wasCurrent))
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i]->sameAs(wasCurrent)) {
                current_ = static_cast<int>(i);
                break;
            }
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyDataSetChanged();
    // Rows deleted elsewhere may leave another row current: its details come with it.
    for (ClientDataSet* d : details_)
        if (d->followsMaster() && !(d->fetchedKey_ == fieldByName(d->masterKey_).value()))
            d->fetchMasterRows();
    fire(afterRefresh);
}

// --- position ---------------------------------------------------------------------------------

void ClientDataSet::checkActive() const
{
    if (!active())
        throw DataSetError(name_, msg::closed());
}

ClientDataSet::Row* ClientDataSet::currentRow() const
{
    if (current_ < 0 || current_ >= recordCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(current_)].get();
}

// Unlike moveBy, this announces a scroll and refetches the details even when the first row is
// already current.
void ClientDataSet::first()
{
    checkBrowseMode();
    fire(beforeScroll);
    current_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    notifyScrolled();
    scrolledTo();
}

void ClientDataSet::last()
{
    checkBrowseMode();
    fire(beforeScroll);
    // With no rows this gives -1, the value that stands for no current row.
    current_ = recordCount() - 1;
    eof_ = true;
    bof_ = rows_.empty();
    notifyScrolled();
    scrolledTo();
}

void ClientDataSet::next()
{
    moveBy(1);
}

void ClientDataSet::prior()
{
    moveBy(-1);
}

int ClientDataSet::moveBy(int distance)
{
    checkBrowseMode();
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_))
        return 0;
    fire(beforeScroll);
    // At index 3 of 5 rows a distance of 4 aims at 7 and is cut to 4, so moved is 1. Falling short
    // of the distance sets eof_. Reaching the last row exactly does not, so a loop that calls next
    // until eof_ still visits that row, and the following next, with moved at 0, ends it.
    int target = std::clamp(current_ + distance, 0, std::max(0, recordCount() - 1));
    int moved = rows_.empty() ? 0 : target - current_;
    current_ = rows_.empty() ? -1 : target;
    if (distance > 0) {
        bof_ = false;
        if (moved < distance)
            eof_ = true;
    } else {
        eof_ = false;
        if (moved > distance)
            bof_ = true;
    }
    // A step that only runs into an end changes the flag and nothing else: the details stay, and
    // afterScroll does not fire although beforeScroll has.
    if (moved != 0) {
        notifyScrolled();
        scrolledTo();
    }
    return moved;
}

void ClientDataSet::moveTo(int index)
{
    checkBrowseMode();
    if (rows_.empty())
        return;
    index = std::clamp(index, 0, recordCount() - 1);
    if (index == current_)
        return;
    // The index has been clamped, so the distance can be covered in full and neither end flag is
    // set, even on the first or last row.
    moveBy(index - current_);
}

// --- editing ----------------------------------------------------------------------------------

void ClientDataSet::checkBrowseMode()
{
    checkActive();
    if (!isEditing(state_))
        return;
    // The controls hand in what they still hold before modified_ is read, since that may be the
    // first change to the row. Asked in the other order, typed text could be cancelled with an
    // edit that looked untouched.
    notifyUpdateRecord();
    if (modified_)
        post();
    else
        cancel();
}

void ClientDataSet::updateRecord()
{
    if (isEditing(state_))
        notifyUpdateRecord();
}

void ClientDataSet::setState(DataSetState s)
{
    if (state_ == s)
        return;
    state_ = s;
    notifyState();
}

void ClientDataSet::beginInsert(bool atEnd)
{
    checkActive();
    checkBrowseMode();
    if (readOnly_)
        throw DataSetError(name_, msg::readOnly());
    fire(beforeInsert);
    fire(beforeScroll);
    // An insert takes the place of the current row and pushes it down, while an append goes behind
    // the last row. With row 2 of 5 current the new index is 2 or 5.
    int index = atEnd || rows_.empty() ? recordCount() : std::max(0, current_);
    prevIndex_ = current_;
    RowPtr row = newRow();
    row->status = Row::Status::Inserted;
    // Until it is posted the new row has no cells, its values being in buffer_. This pointer lets
    // restampKey recognise the row and not read from it.
    insertedRow_ = row.get();
    rows_.insert(static_cast<std::size_t>(index), std::move(row));
    current_ = index;
    bof_ = eof_ = false;
    buffer_.assign(fields_.size(), Value());
    modified_ = false;
    notifyRowInserted(index);
    setState(DataSetState::Insert);
    try {
        fire(onNewRecord);
    } catch (...) {
        // A handler that throws undoes the insert here, without the cancel events, and the
        // exception goes on to the caller.
        dropInsertedRow();
        buffer_.clear();
        modified_ = false;
        setState(DataSetState::Browse);
        notifyDataSetChanged();
        throw;
    }
    // Defaults written by onNewRecord have set the flag through storeFieldValue. Clearing it makes
    // a row that holds only defaults count as untouched, so moving away cancels it instead of
    // posting it.
    modified_ = false;
    notifyFieldChanged(nullptr);
    fire(afterInsert);
    scrolledTo();
}

void ClientDataSet::dropInsertedRow()
{
    int index = current_;
    // The inserted row must still be the current one. The pointer that take returns is not kept,
    // so the row is destroyed here.
    rows_.take(static_cast<std::size_t>(index));
    insertedRow_ = nullptr;
    notifyRowRemoved(index);
    // Back to the row that was current when the insert began.
    current_ = rows_.empty() ? -1 : std::clamp(prevIndex_, 0, recordCount() - 1);
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
}

void ClientDataSet::insert()
{
    beginInsert(false);
}

void ClientDataSet::append()
{
    beginInsert(true);
}

void ClientDataSet::edit()
{
    checkActive();
    if (isEditing(state_))
        return;
    // There is no row to edit, so the call begins an insert, with the events and the state of one.
    if (rows_.empty()) {
        insert();
        return;
    }
    if (readOnly_)
        throw DataSetError(name_, msg::readOnly());
    fire(beforeEdit);
    // The edit works on a copy and the row keeps its values, so a cancel only has to drop the
    // buffer.
    buffer_ = currentRow()->values();
    modified_ = false;
    setState(DataSetState::Edit);
    fire(afterEdit);
}

Value ClientDataSet::fieldValue(const Field& f) const
{
    // While onValidate runs, the field reads as the value under test although buffer_ still holds
    // the old one. The search goes from the back so that the innermost validation counts when a
    // handler sets the same field again.
    for (auto it = validating_.rbegin(); it != validating_.rend(); ++it)
        if (it->first == &f)
            return *it->second;
    std::size_t i = static_cast<std::size_t>(f.index());
    if (isEditing(state_))
        return buffer_[i];
    const Row* r = currentRow();
    return r ? r->at(i) : Value();
}

Value ClientDataSet::cell(int row, int field) const
{
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount())
        return {};
    if (row == current_ && isEditing(state_))
        return buffer_[static_cast<std::size_t>(field)];
    return rows_[static_cast<std::size_t>(row)]->at(static_cast<std::size_t>(field));
}

std::vector<Value> ClientDataSet::rowValues(int row) const
{
    if (row < 0 || row >= recordCount())
        return {};
    if (row == current_ && isEditing(state_))
        return buffer_;
    const Row& r = *rows_[static_cast<std::size_t>(row)];
    std::vector<Value> values = r.packed ? r.packedCells().unpack() : r.cells;
    values.resize(fields_.size()); // a row being inserted has no cells yet
    return values;
}

void ClientDataSet::storeFieldValue(Field& f, Value v)
{
    if (!isEditing(state_))
        throw DataSetError(name_, msg::notEditing());
    if (f.onValidate) {
        // The entry points at the local v, so it must be gone when this method ends, also when the
        // handler throws.
        validating_.emplace_back(&f, &v);
        try {
            f.onValidate(f);
        } catch (...) {
            validating_.pop_back();
            throw;
        }
        validating_.pop_back();
    }
    Value& stored = buffer_[static_cast<std::size_t>(f.index())];
    // The value it replaces, and a copy of the new one, matter only to details keyed by it.
    std::optional<std::pair<Value, Value>> rekey;
    for (ClientDataSet* d : details_)
        if (d->masterKey_.compare(f.fieldName(), Qt::CaseInsensitive) == 0) {
            // Both values are copied because the old one is about to be overwritten and v moved
            // away, while the details are rekeyed only after the new value is stored and
            // announced.
            rekey.emplace(stored, v);
            break;
        }
    stored = std::move(v);
    modified_ = true;
    notifyFieldChanged(&f);
    notifyRowUpdated(current_);
    if (!rekey || rekey->first == rekey->second)
        return;
    for (ClientDataSet* d : details_)
        if (d->masterKey_.compare(f.fieldName(), Qt::CaseInsensitive) == 0)
            d->restampKey(rekey->first, rekey->second);
}

void ClientDataSet::post()
{
    notifyUpdateRecord();
    if (!isEditing(state_))
        throw DataSetError(name_, msg::notEditing());
    // Runs before the required fields are checked, so a handler can still fill them in.
    fire(beforePost);
    if (!details_.empty()) {
        // Open edits in the details are posted first, so that their rows are in the logs that
        // storeWithDetails sends.
        for (ClientDataSet* d : details_)
            if (d->active())
                d->checkBrowseMode();
    }
    checkRequiredFields();
    const bool storing = !details_.empty();
    // A refusal leaves by exception before the row is touched, so the dataset stays in its editing
    // state with buffer_ intact and the post can be repeated.
    if (storing)
        storeWithDetails();
    Row* r = currentRow();
    if (state_ == DataSetState::Insert) {
        r->values() = std::move(buffer_);
        insertedRow_ = nullptr;
        logRow(r);
        indexAdd(r);
    } else if (buffer_ != r->values()) {
        // The index finds a row by its key value, so the entry must be removed while the row still
        // has the old one.
        indexRemove(r);
        if (r->status == Row::Status::Unchanged) {
            // Only the first change since the row was last stored saves the original. After a
            // second edit it still holds the values the server knows, and a row that is Inserted
            // stays so and needs none.
            r->original = std::make_unique<std::vector<Value>>(std::move(r->values()));
            r->status = Row::Status::Modified;
        }
        r->values() = std::move(buffer_);
        logRow(r);
        indexAdd(r);
    }
    if (storing && r->logged) {
        // The server holds the row now: it is what a later cancel returns to.
        log_.erase(std::remove(log_.begin(), log_.end(), r), log_.end());
        r->logged = false;
        r->status = Row::Status::Unchanged;
        r->original.reset();
        r->seq = nextSeq_++;
    }
    buffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    notifyRowUpdated(current_);
    fire(afterPost);
}

void ClientDataSet::cancel()
{
    if (!isEditing(state_))
        return;
    fire(beforeCancel);
    bool wasInsert = state_ == DataSetState::Insert;
    if (wasInsert) {
        fire(beforeScroll);
        dropInsertedRow();
    }
    buffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    if (!wasInsert)
        notifyRowUpdated(current_);
    notifyFieldChanged(nullptr);
    // The details' changes were part of the edit.
    for (ClientDataSet* d : details_)
        if (d->active())
            d->cancelUpdates();
    fire(afterCancel);
    if (wasInsert)
        scrolledTo();
}

void ClientDataSet::deleteRecord()
{
    checkActive();
    if (state_ == DataSetState::Insert) {
        // The row exists only here, so deleting it means giving up the insert.
        cancel();
        return;
    }
    if (rows_.empty())
        throw DataSetError(name_, msg::empty());
    if (readOnly_)
        throw DataSetError(name_, msg::readOnly());
    notifyUpdateRecord();
    fire(beforeDelete);
    fire(beforeScroll);
    int index = current_;
    RowPtr row = rows_.take(static_cast<std::size_t>(index));
    indexRemove(row.get());
    // A row that has not reached the server leaves the log and is destroyed when this method ends.
    // Any other row moves to deleted_, which keeps it alive for the pointer in log_ and for
    // cancelUpdates.
    if (row->status == Row::Status::Inserted) {
        log_.erase(std::remove(log_.begin(), log_.end(), row.get()), log_.end());
    } else {
        row->status = Row::Status::Deleted;
        logRow(row.get());
        deleted_.push_back(std::move(row));
    }
    buffer_.clear();
    modified_ = false;
    notifyRowRemoved(index);
    // The row after the deleted one becomes current: deleting index 2 of 5 leaves 2, deleting
    // index 4 leaves 3.
    current_ = rows_.empty() ? -1 : std::min(index, recordCount() - 1);
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    setState(DataSetState::Browse);
    fire(afterDelete);
    notifyScrolled();
    scrolledTo();
}

// --- change log -------------------------------------------------------------------------------

void ClientDataSet::logRow(Row* row)
{
    if (!row->logged) {
        row->logged = true;
        log_.push_back(row);
    }
}

int ClientDataSet::changeCount() const
{
    return static_cast<int>(log_.size());
}

int ClientDataSet::applyUpdates(int maxErrors)
{
    int refusals = sendUpdates(maxErrors);
    // Merging is a separate step because storeWithDetails has to send several logs and may clear
    // them only after the commit.
    mergeSentUpdates();
    return refusals;
}

int ClientDataSet::sendUpdates(int maxErrors)
{
    checkActive();
    checkBrowseMode();
    // Cleared before anything can fail, so that a merge after a failed send finds nothing to take
    // out of the log.
    sentCount_ = 0;
    sentRefused_.clear();
    if (log_.empty())
        return 0;
    if (!provider_)
        throw DataSetError(name_, msg::noProvider());

    // The changes point at values inside the rows and follow the order of log_. That order lets
    // mergeSentUpdates read the refused indexes as places in the log.
    std::vector<Change> changes;
    changes.reserve(log_.size());
    for (Row* r : log_) {
        switch (r->status) {
        case Row::Status::Inserted:
            changes.push_back({Change::Op::Insert, nullptr, &r->values()});
            break;
        case Row::Status::Modified:
            changes.push_back({Change::Op::Modify, r->original.get(), &r->values()});
            break;
        case Row::Status::Deleted:
            // A row edited before it was deleted is described by its original values, which are
            // the ones the server has.
            changes.push_back({Change::Op::Delete, r->original ? r->original.get() : &r->values(), nullptr});
            break;
        case Row::Status::Unchanged:
            changes.push_back({Change::Op::Modify, &r->values(), &r->values()});
            break;
        }
    }
    ApplyResult result = provider_->applyUpdates(openedCommand_, fieldDefs(), changes, maxErrors, onApplyProgress);
    if (!result.committed || result.refusals > maxErrors)
        throw ApplyError(result.reason, result.refusals, result.codes, result.failure);
    sentCount_ = log_.size();
    sentRefused_ = std::move(result.refused);
    return result.refusals;
}

void ClientDataSet::mergeSentUpdates()
{
    std::size_t sent = std::min(sentCount_, log_.size());
    if (sent == 0)
        return;
    std::unordered_set<std::size_t> refused(sentRefused_.begin(), sentRefused_.end());
    std::vector<Row*> keep;
    std::unordered_set<const Row*> gone;
    for (std::size_t i = 0; i < log_.size(); ++i) {
        Row* r = log_[i];
        // With four entries sent and index 1 refused, entries 0, 2 and 3 leave the log and 1 stays
        // to be sent again. Entries added since the send lie beyond the sent count and stay too.
        if (i >= sent || refused.count(i)) {
            keep.push_back(r);
            continue;
        }
        r->logged = false;
        if (r->status == Row::Status::Deleted) {
            gone.insert(r);
        } else {
            r->status = Row::Status::Unchanged;
            r->original.reset();
        }
    }
    // The log is replaced before the deleted rows are destroyed, so it holds no pointer to a row
    // that is gone.
    log_ = std::move(keep);
    sentCount_ = 0;
    sentRefused_.clear();
    if (!gone.empty())
        deleted_.erase(std::remove_if(deleted_.begin(), deleted_.end(),
                                      [&](const RowPtr& r) { return gone.count(r.get()) > 0; }),
                       deleted_.end());
    // What is stored now is what a later cancel returns to, in today's order.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->seq = nextSeq_++;
}

std::optional<ClientDataSet::PendingChange> ClientDataSet::pendingChange() const
{
    const Row* r = currentRow();
    if (!r || !isEditing(state_))
        return std::nullopt;
    // A row that was posted but not yet sent is still an insert for the server, even when the
    // present state is Edit.
    if (state_ == DataSetState::Insert || r->status == Row::Status::Inserted)
        return PendingChange{Change::Op::Insert, {}, buffer_};
    // The comparison is with the values last read or stored, not with the last post, so an edit
    // that returns to them counts as no change.
    const std::vector<Value>& asRead = r->original ? *r->original : r->values();
    if (buffer_ == asRead)
        return std::nullopt;
    return PendingChange{Change::Op::Modify, asRead, buffer_};
}

void ClientDataSet::checkRequiredFields() const
{
    if (!isEditing(state_))
        return;
    for (const auto& f : fields_) {
        if (!f->required())
            continue;
        const Value& v = buffer_[static_cast<std::size_t>(f->index())];
        // Empty text counts as missing just as null does, while a number 0 is a value and passes.
        if (v.isNull() || (v.isText() && v.bytes().empty()))
            throw DataSetError(msg::fieldRequired(f->displayLabel()));
    }
}

void ClientDataSet::cancelUpdates()
{
    checkActive();
    if (isEditing(state_))
        cancel();
    if (log_.empty())
        return;
    Row* keepCurrent = currentRow();
    std::vector<RowPtr> all = rows_.release();
    std::vector<RowPtr> restored;
    restored.reserve(all.size() + deleted_.size());
    for (auto& r : all) {
        if (r->status == Row::Status::Inserted) {
            // When the current row is itself dropped, no position is kept and the first row
            // becomes current.
            if (r.get() == keepCurrent)
                keepCurrent = nullptr;
            continue;
        }
        restored.push_back(std::move(r));
    }
    for (auto& r : deleted_)
        restored.push_back(std::move(r));
    deleted_.clear();
    for (auto& r : restored) {
        if (r->original) {
            r->values() = std::move(*r->original);
            r->original.reset();
        }
        r->status = Row::Status::Unchanged;
        r->logged = false;
    }
    // Deleted rows were added at the end and return to their places by seq. With rows 1, 2, 3 and
    // 2 deleted, the list 1, 3, 2 becomes 1, 2, 3.
    std::stable_sort(restored.begin(), restored.end(),
                     [](const RowPtr& a, const RowPtr& b) { return a->seq < b->seq; });
    log_.clear();
    // Values were restored and rows dropped without updating the index, so it is discarded, and
    // the next text lookup builds a new one.
    dropLookupIndex();
    int cur = -1;
    for (std::size_t i = 0; i < restored.size() && keepCurrent; ++i)
        if (restored[i].get() == keepCurrent)
            cur = static_cast<int>(i);
    rows_.assign(std::move(restored));
    current_ = rows_.empty() ? -1 : (cur >= 0 ? cur : 0);
    bof_ = current_ <= 0;
    eof_ = rows_.empty();
    notifyDataSetChanged();
}

// --- master and detail ----------------------------------------------------------------------

void ClientDataSet::setMaster(ClientDataSet* master, const QString& keyField)
{
    // The old link is removed first, so a second call can change the master or only the key field,
    // and a null master just unlinks. No rows are fetched here.
    if (master_) {
        auto& d = master_->details_;
        d.erase(std::remove(d.begin(), d.end(), this), d.end());
    }
    master_ = master;
    masterKey_ = master ? keyField : QString();
    if (master_ && std::find(master_->details_.begin(), master_->details_.end(), this) == master_->details_.end())
        master_->details_.push_back(this);
}

void ClientDataSet::setDetailCommand(QString sql)
{
    detailCommand_ = std::move(sql);
}

void ClientDataSet::fetchMasterRows()
{
    // The key is read from the master before this dataset closes and reopens with it as the only
    // parameter.
    Value key = master_ ? master_->fieldByName(masterKey_).value() : Value();
    close();
    if (master_ && master_->state() == DataSetState::Insert) {
        // A master row being inserted is not stored and has no details: its key is only a
        // candidate, and rows another program stores under it meanwhile are another row's. A
        // null parameter equals no row.
        setCommandText(detailCommand_, {Value()});
        open();
        fetchedKey_ = Value();
        return;
    }
    // No current master row reads as an empty key, as the field's text does.
    setCommandText(detailCommand_, {key.isNull() ? Value::fromBytes("") : key});
    open();
    // Kept as the master's field gave it, since refresh compares it with that field to decide
    // whether the details must be fetched again.
    fetchedKey_ = std::move(key);
}

void ClientDataSet::detailsFollow()
{
    for (ClientDataSet* d : details_)
        if (d->followsMaster())
            d->fetchMasterRows();
}

void ClientDataSet::scrolledTo()
{
    // The details come first, so a handler of afterScroll already sees those of the new row.
    detailsFollow();
    fire(afterScroll);
}

void ClientDataSet::restampKey(const Value& from, const Value& to)
{
    if (!active())
        return;
    Field* kf = findField(masterKey_);
    if (!kf)
        return;
    const std::size_t k = static_cast<std::size_t>(kf->index());
    bool any = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        Row* r = rows_[i].get();
        // For the line being edited the buffer is changed, and the code below changes the stored
        // row as well, because post compares the two. A line being inserted has only its buffer.
        if (static_cast<int>(i) == current_ && isEditing(state_) && sameKey(buffer_[k], from, kf->kind())) {
            buffer_[k] = to; // a line still being edited or inserted keeps up with its document
            any = true;
        }
        if (r == insertedRow_ || !sameKey(r->at(k), from, kf->kind()))
            continue;
        indexRemove(r);
        if (r->status == Row::Status::Unchanged) {
            // The original keeps the old key, so when the master's key goes from 7 to 8 each
            // stored line is sent as a change from 7 to 8. Lines not yet sent stay Inserted and
            // simply carry the new key.
            r->original = std::make_unique<std::vector<Value>>(r->values());
            r->status = Row::Status::Modified;
        }
        r->values()[k] = to;
        logRow(r);
        indexAdd(r);
        any = true;
    }
    if (any)
        notifyDataSetChanged();
}

void ClientDataSet::storeWithDetails()
{
    if (!provider_)
        throw DataSetError(name_, msg::noProvider());
    // A new row's key may be held, uncommitted, by another workstation posting the same key at
    // the same moment. Its row goes first and is refused at once rather than waited for: the
    // form takes another key before a single detail row was written, and neither workstation
    // waits for the other or writes its details twice.
    const bool inserting = state_ == DataSetState::Insert;
    // After a failed attempt nothing counts as sent. Counts left over from it would let a later
    // merge remove changes from the logs that were not stored.
    auto forgetSent = [this] {
        for (ClientDataSet* d : details_) {
            d->sentCount_ = 0;
            d->sentRefused_.clear();
        }
    };
    auto storeRow = [this] {
        // An edit that changed nothing in the master row gives no change here, and then only the
        // details are sent.
        if (std::optional<PendingChange> change = pendingChange()) {
            std::vector<Change> changes{{change->op, &change->original, &change->current}};
            ApplyResult r = provider_->applyUpdates(openedCommand_, fieldDefs(), changes, 0);
            if (!r.committed || r.refusals > 0)
                throw ApplyError(r.reason, r.refusals, r.codes, r.failure);
        }
    };
    // A refused store runs again from its start when the form has taken another key for it.
    auto storedAgain = [this](const std::exception& e, int attempt) {
        auto* refused = dynamic_cast<const ApplyError*>(&e);
        return refused && onStoreRefused && onStoreRefused(*this, *refused, attempt);
    };
    takeTurns(
        [&](int) {
            std::unique_ptr<TransactionGuard> transaction =
                provider_->startTransaction(inserting ? HeldRows::Refuse : HeldRows::Wait);
            try {
                // Fires inside the transaction and again at each new attempt, so a handler must be
                // able to run more than once for one post.
                fire(beforeStore);
                if (inserting)
                    storeRow();
                // No refusal is tolerated: the first refused detail row throws and ends the
                // attempt for the master and all details together.
                for (ClientDataSet* d : details_)
                    if (d->active())
                        d->sendUpdates(0);
                if (!inserting)
                    storeRow();
                transaction->commit();
            } catch (...) {
                transaction.reset();
                forgetSent();
                throw;
            }
        },
        storedAgain);
    // Reached only after the commit, so the details' logs stay whole until their rows are stored.
    for (ClientDataSet* d : details_)
        d->mergeSentUpdates();
}

// --- finding ----------------------------------------------------------------------------------

bool ClientDataSet::locate(const QString& fieldName, const Value& value)
{
    // An open edit is settled even when the search then finds nothing. The position changes only
    // on a match, and the first matching row wins.
    checkBrowseMode();
    Field& f = fieldByName(fieldName);
    std::size_t fi = static_cast<std::size_t>(f.index());
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!sameKey(rows_[i]->at(fi), value, f.kind()))
            continue;
        fire(beforeScroll);
        current_ = static_cast<int>(i);
        bof_ = current_ == 0;
        eof_ = false;
        notifyScrolled();
        scrolledTo();
        return true;
    }
    return false;
}

int ClientDataSet::indexOfRow(const Row* row) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].get() == row)
            return static_cast<int>(i);
    return -1;
}

void ClientDataSet::indexAdd(Row* r)
{
    if (!lookupIndex_)
        return;
    // Only text keys are indexed, so rows with a null key are missing from the index. A null key
    // given to lookup is searched for by the plain scan.
    const Value v = r->at(static_cast<std::size_t>(lookupIndex_->field));
    if (v.isText())
        lookupIndex_->rows.emplace(std::string(v.bytes()), r);
}

void ClientDataSet::indexRemove(Row* r)
{
    if (!lookupIndex_)
        return;
    const Value v = r->at(static_cast<std::size_t>(lookupIndex_->field));
    if (!v.isText())
        return;
    // Several rows may share a key, so the entry is picked by its row pointer. The row must still
    // hold the key it was added under, or the entry is not found and stays.
    auto [b, e] = lookupIndex_->rows.equal_range(std::string(v.bytes()));
    for (auto it = b; it != e; ++it)
        if (it->second == r) {
            lookupIndex_->rows.erase(it);
            return;
        }
}

Value ClientDataSet::lookup(const QString& keyField, const Value& key, const QString& resultField)
{
    checkBrowseMode();
    Field& kf = fieldByName(keyField);
    Field& rf = fieldByName(resultField);
    std::size_t ki = static_cast<std::size_t>(kf.index());
    std::size_t ri = static_cast<std::size_t>(rf.index());
    if (kf.kind() == FieldKind::Text && key.isText()) {
        // Imports look every record up among tens of thousands of lines: keep a hash index of
        // the key column, updated as rows are posted and deleted.
        if (!lookupIndex_ || lookupIndex_->field != kf.index()) {
            lookupIndex_ = std::make_unique<LookupIndex>();
            lookupIndex_->field = kf.index();
            lookupIndex_->rows.reserve(rows_.size());
            for (std::size_t i = 0; i < rows_.size(); ++i)
                indexAdd(rows_[i].get());
        }
        auto [b, e] = lookupIndex_->rows.equal_range(std::string(key.bytes()));
        if (b == e)
            return Value();
        const Row* found = b->second;
        // The hash gives equal keys in no useful order, so the row standing first in rows_ is
        // chosen, as the scan below would do. Of matches at positions 9 and 4, the one at 4 is
        // returned.
        if (std::next(b) != e) {
            int best = -1;
            for (auto it = b; it != e; ++it) {
                int pos = indexOfRow(it->second);
                if (pos >= 0 && (best < 0 || pos < best)) {
                    best = pos;
                    found = it->second;
                }
            }
        }
        return found->at(ri);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (sameKey(rows_[i]->at(ki), key, kf.kind()))
            return rows_[i]->at(ri);
    return Value();
}

// --- controls ---------------------------------------------------------------------------------

void ClientDataSet::disableControls()
{
    ++disableCount_;
}

void ClientDataSet::enableControls()
{
    if (disableCount_ == 0)
        return;
    // Calls nest, and only the outermost one wakes the controls. Whatever was held back meanwhile,
    // they get one state notice and one notice that the whole dataset changed.
    if (--disableCount_ > 0)
        return;
    if (pendingChange_) {
        pendingChange_ = false;
        notifyState();
        notifyDataSetChanged();
    }
}

void ClientDataSet::attach(DataSource* s)
{
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end())
        sources_.push_back(s);
}

void ClientDataSet::detach(DataSource* s)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

// Has a side effect: asking while controls are disabled records that a notice was missed. It
// should therefore be called only when there is something to announce.
bool ClientDataSet::suppressed()
{
    if (disableCount_ > 0) {
        pendingChange_ = true;
        return true;
    }
    return false;
}

template <typename F>
void ClientDataSet::eachSource(F f)
{
    // A handler may attach or detach sources while this runs. The copy keeps the loop valid, and
    // the check against the live list passes over a source detached in the meantime.
    std::vector<DataSource*> sources = sources_;
    for (DataSource* s : sources)
        if (std::find(sources_.begin(), sources_.end(), s) != sources_.end())
            f(*s);
}

void ClientDataSet::notifyState()
{
    if (suppressed())
        return;
    eachSource([](DataSource& s) { s.updateState(); });
}

void ClientDataSet::notifyDataSetChanged()
{
    if (suppressed())
        return;
    eachSource([](DataSource& s) {
        s.eachLink([](DataLink* l) { l->dataSetChanged(); });
        if (s.onDataChange)
            s.onDataChange(s, nullptr);
    });
}

void ClientDataSet::notifyScrolled()
{
    if (suppressed())
        return;
    eachSource([](DataSource& s) {
        s.eachLink([](DataLink* l) { l->scrolled(); });
        if (s.onDataChange)
            s.onDataChange(s, nullptr);
    });
}

void ClientDataSet::notifyFieldChanged(const Field* f)
{
    if (suppressed())
        return;
    eachSource([f](DataSource& s) {
        s.eachLink([f](DataLink* l) { l->fieldChanged(f); });
        if (s.onDataChange)
            s.onDataChange(s, f);
    });
}

void ClientDataSet::notifyRowInserted(int row)
{
    if (suppressed())
        return;
    eachSource([row](DataSource& s) { s.eachLink([row](DataLink* l) { l->rowInserted(row); }); });
}

void ClientDataSet::notifyRowRemoved(int row)
{
    if (suppressed())
        return;
    eachSource([row](DataSource& s) { s.eachLink([row](DataLink* l) { l->rowRemoved(row); }); });
}

void ClientDataSet::notifyRowUpdated(int row)
{
    if (suppressed() || row < 0)
        return;
    eachSource([row](DataSource& s) { s.eachLink([row](DataLink* l) { l->rowUpdated(row); }); });
}

void ClientDataSet::notifyUpdateRecord()
{
    // Tests the count directly instead of calling suppressed, because this asks the controls for
    // their data and announces no change to be made up for later.
    if (disableCount_ > 0)
        return;
    eachSource([](DataSource& s) { s.eachLink([](DataLink* l) { l->updateData(); }); });
}

} // namespace varnok::data
