/*
 * Presents a dataset's rows as a Qt table that views can show and edit. Dataset notifications
 * arrive at Link, which keeps the row count, the current row and the map from columns to fields,
 * and turns the notifications into model signals. The model's methods answer the views from that
 * same Link and read cell values from the dataset on demand, so the row count the views know has
 * to match the dataset's outside a running insert or remove. Edits go the other way: setData()
 * makes the row current, puts it in edit state and then sets the field.
 */
#include "platform/datasetmodel.h"

#include "platform/command.h"
#include "platform/controls_p.h"

#include <QBrush>
#include <QColor>

#include <optional>

namespace varnok::platform {

// Every notification maps to the smallest change a view can be told of: the line generation
// inserts tens of thousands of rows one by one and repaints after each, so nothing here may
// look at all rows.
struct DataSetModel::Link : data::DataLink {
    explicit Link(DataSetModel* m)
        : model(m)
    {
    }

    DataSetModel* model;
    bool allFields = false;
    const data::ClientDataSet* shownDataSet = nullptr; // whose fields the columns were made of
    std::vector<Column> columns;
    std::vector<int> fieldIndex; // per column; -1 when the dataset lacks the field
    std::vector<QVariant> titles; // per column; set in place of the label
    int rows = 0;                 // the row count the views know
    int current = -1;
    // While a view is told of a row inserted or removed, the dataset already has the change:
    // the rows from `shiftAt` on are shown as they were before it.
    int shiftAt = -1;
    int shiftBy = 0;
    bool editable = false;
    // A count, not a flag: if one handler runs inside another, the end of the inner one must not
    // clear it for the outer.
    int following = 0;
    // Set only together by setRowColors(), so data() tests the even colour alone before using
    // either.
    std::optional<QColor> evenColor, oddColor;

    struct Following {
        int& depth;
        explicit Following(int& d) : depth(d) { ++depth; }
        ~Following() { --depth; }
    };

    data::ClientDataSet* dataSet() const { return activeDataSet(); }

    /// The dataset's row shown as view row `row`; -1 for the row being removed.
    int dataSetRow(int row) const
    {
        // Example for row 2: after an insert, view row 2 is still the old row, now at 3 in the
        // dataset. After a removal, view row 2 has no data left (-1) and view row 3 is found at 2.
        if (shiftAt < 0 || row < shiftAt)
            return row;
        if (shiftBy > 0)
            return row + 1;
        return row == shiftAt ? -1 : row - 1;
    }

    struct Shift {
        Link& link;
        Shift(Link& l, int at, int by)
            : link(l)
        {
            link.shiftAt = at;
            link.shiftBy = by;
        }
        // Resetting `shiftAt` alone ends the shift, as dataSetRow() looks at `shiftBy` only when
        // `shiftAt` is not negative.
        ~Shift() { link.shiftAt = -1; }
    };

    // Works out which dataset field each column shows. Bound columns stay as they are when a field
    // is missing and get index -1: with columns A and B over a dataset holding only B,
    // `fieldIndex` is {-1, 0}. In all-fields mode the columns themselves follow the dataset, and
    // none are left without an active one.
    void resolveColumns()
    {
        data::ClientDataSet* ds = dataSet();
        if (allFields) {
            std::vector<Column> next;
            if (ds)
                for (const auto& f : ds->fields())
                    next.push_back({f->fieldName(), 0});
            // Same dataset with the same field names in the same order: the columns are kept, and
            // with them the titles set through setHeaderData().
            bool same = ds == shownDataSet && next.size() == columns.size()
                && std::equal(next.begin(), next.end(), columns.begin(),
                              [](const Column& a, const Column& b) { return a.field == b.field; });
            if (!same) {
                columns = std::move(next);
                titles.assign(columns.size(), QVariant());
            }
        }
        shownDataSet = ds;
        titles.resize(columns.size());
        fieldIndex.clear();
        for (const auto& c : columns) {
            data::Field* f = ds ? ds->findField(c.field) : nullptr;
            fieldIndex.push_back(f ? f->index() : -1);
        }
    }

    void reset()
    {
        model->beginResetModel();
        resolveColumns();
        data::ClientDataSet* ds = dataSet();
        rows = ds ? ds->recordCount() : 0;
        // Forgets the old position; followCurrent(true) then announces the row even if its number
        // is unchanged, because a model reset makes views drop their current index.
        current = -1;
        model->endResetModel();
        followCurrent(true);
    }

    /// Tells the views where the dataset's current row is now. `moved`: rows were inserted or
    /// removed, so the same number may be another row for the view.
    void followCurrent(bool moved)
    {
        data::ClientDataSet* ds = dataSet();
        int row = ds ? ds->recNo() : -1;
        if (row >= rows)
            return; // a removal whose new position the dataset has not set yet
        if (row == current && !moved)
            return;
        // Stored before the signal, so a handler that leads back here with the same row finds
        // nothing to report.
        current = row;
        emit model->currentRowChanged(row);
    }

    void rowChanged(int row)
    {
        // Without columns there is no valid index to name in dataChanged(), hence the check of
        // `last`.
        int last = static_cast<int>(columns.size()) - 1;
        if (row < 0 || row >= rows || last < 0)
            return;
        emit model->dataChanged(model->index(row, 0), model->index(row, last));
    }

    void activeChanged() override
    {
        Following f(following);
        reset();
    }
    void dataSetChanged() override
    {
        Following f(following);
        reset();
    }
    void stateChanged() override
    {
        Following f(following);
        followCurrent(false);
    }
    void scrolled() override
    {
        Following f(following);
        followCurrent(false);
    }
    void fieldChanged(const data::Field* field) override
    {
        // A null field stands for the whole row, so the position is checked and the row repainted
        // here.
        if (field)
            return; // rowUpdated follows
        Following f(following);
        followCurrent(false);
        rowChanged(current);
    }
    void rowInserted(int row) override
    {
        Following f(following);
        // `row == rows` is a valid append. Anything beyond means the known count no longer matches
        // the dataset, and only a reset brings them together again.
        if (row < 0 || row > rows) {
            reset();
            return;
        }
        {
            // The shift covers only the "about to insert" signal, when views may still read old
            // rows. It must end before endInsertRows(), from where view and dataset rows have
            // equal numbers again.
            Shift shift(*this, row, 1);
            model->beginInsertRows({}, row, row);
        }
        // Qt expects rowCount() to give the old count during beginInsertRows() and the new one by
        // endInsertRows(), so the count changes between the two.
        ++rows;
        model->endInsertRows();
        followCurrent(true);
    }
    void rowRemoved(int row) override
    {
        Following f(following);
        // Unlike an insert, `row == rows` is out of range here: with 5 rows the last removable one
        // is 4.
        if (row < 0 || row >= rows) {
            reset();
            return;
        }
        {
            Shift shift(*this, row, -1);
            model->beginRemoveRows({}, row, row);
        }
        --rows;
        model->endRemoveRows();
        followCurrent(true);
    }
    void rowUpdated(int row) override
    {
        Following f(following);
        rowChanged(row);
    }
};

DataSetModel::DataSetModel(QObject* parent)
    : QAbstractTableModel(parent)
    , link_(std::make_unique<Link>(this))
{
}

// Defined here because the unique_ptr can delete Link only where the type is complete.
DataSetModel::~DataSetModel() = default;

void DataSetModel::bind(data::DataSource* source, std::vector<Column> columns)
{
    Link& l = *link_;
    l.setDataSource(source);
    l.allFields = columns.empty();
    l.columns = std::move(columns);
    l.titles.assign(l.columns.size(), QVariant());
    l.shownDataSet = nullptr;
    Link::Following f(l.following);
    // Run explicitly, so that the views take up the new columns whatever setDataSource() has
    // already notified.
    l.reset();
}

data::DataSource* DataSetModel::source() const
{
    return link_->dataSource();
}

const std::vector<DataSetModel::Column>& DataSetModel::columns() const
{
    return link_->columns;
}

data::Field* DataSetModel::fieldAt(int c) const
{
    data::ClientDataSet* ds = link_->dataSet();
    if (!ds || c < 0 || c >= static_cast<int>(link_->fieldIndex.size()))
        return nullptr;
    int i = link_->fieldIndex[static_cast<std::size_t>(c)];
    // The index dates from the last reset, so it is checked against the present field count before
    // use.
    return i >= 0 && i < ds->fieldCount() ? &ds->field(i) : nullptr;
}

void DataSetModel::setEditable(bool on)
{
    if (link_->editable == on)
        return;
    link_->editable = on;
    if (link_->rows > 0 && !link_->columns.empty())
        emit dataChanged(index(0, 0), index(link_->rows - 1, static_cast<int>(link_->columns.size()) - 1),
                         {Qt::EditRole});
}

bool DataSetModel::editable() const
{
    return link_->editable;
}

void DataSetModel::setRowColors(const QColor& even, const QColor& odd)
{
    link_->evenColor = even;
    link_->oddColor = odd;
    if (link_->rows > 0 && !link_->columns.empty())
        emit dataChanged(index(0, 0), index(link_->rows - 1, static_cast<int>(link_->columns.size()) - 1),
                         {Qt::BackgroundRole});
}

bool DataSetModel::followingDataSet() const
{
    return link_->following > 0;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // Gives the count the views were told, not the dataset's own, which is already ahead while an
    // insert or removal is being announced.
    return parent.isValid() ? 0 : link_->rows;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(link_->columns.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        data::ClientDataSet* ds = link_->dataSet();
        if (!ds)
            return {};
        // Both the row and the field index can be -1 here: a row just being removed, or a column
        // whose field the dataset lacks.
        return detail::cellText(
            ds->cell(link_->dataSetRow(index.row()), link_->fieldIndex[static_cast<std::size_t>(index.column())]));
    }
    case Qt::TextAlignmentRole: {
        data::Field* f = fieldAt(index.column());
        // Every kind but text is right-aligned; a column without a field counts as text.
        bool number = f && f->kind() != data::FieldKind::Text;
        return QVariant::fromValue(Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
        if (link_->evenColor)
            return QBrush(index.row() % 2 == 0 ? *link_->evenColor : *link_->oddColor);
        return {};
    default:
        return {};
    }
}

// A title set by setHeaderData() wins, then the label of the active dataset's field, then that of
// the same field in a dataset that is not active, and last the bare field name.
QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= static_cast<int>(link_->columns.size()))
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    const QVariant& title = link_->titles[static_cast<std::size_t>(section)];
    if (title.isValid())
        return title;
    if (data::Field* f = fieldAt(section))
        return f->displayLabel();
    // Persistent fields keep their labels while their dataset is closed: a grid whose rows are
    // being fetched anew keeps its titles.
    const QString& name = link_->columns[static_cast<std::size_t>(section)].field;
    if (const data::DataSource* source = link_->dataSource(); source && source->dataSet())
        if (const data::Field* f = source->dataSet()->findField(name))
            return f->displayLabel();
    return name;
}

bool DataSetModel::setHeaderData(int section, Qt::Orientation o, const QVariant& value, int role)
{
    if (o != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) || section < 0
        || section >= static_cast<int>(link_->titles.size()))
        return false;
    // An invalid QVariant brings the field's label back, while an empty string is a valid value
    // and shows as an empty title.
    link_->titles[static_cast<std::size_t>(section)] = value;
    emit headerDataChanged(o, section, section);
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    data::ClientDataSet* ds = link_->dataSet();
    if (link_->editable && ds && !ds->readOnly() && fieldAt(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void DataSetModel::startEditing(int row)
{
    data::ClientDataSet* ds = link_->dataSet();
    if (!ds)
        return;
    // The move comes first, so when `beforeEdit` throws, the dataset already stands on `row`. A
    // row already being edited skips both `beforeEdit` and edit().
    if (ds->recNo() != row)
        ds->moveTo(row);
    if (!detail::isEditing(ds->state())) {
        if (beforeEdit)
            beforeEdit();
        ds->edit();
    }
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !link_->editable)
        return false;
    data::Field* f = fieldAt(index.column());
    if (!f)
        return false;
    // The model's parent, if it is a widget, supplies the window handed to runCommand().
    auto* context = qobject_cast<QWidget*>(QObject::parent());
    return runCommand(context ? context->window() : nullptr, [&] {
        QString text = value.toString();
        // Has to precede the comparison: the field is read and written without a row number, so
        // the edited row must be current by then. Unchanged text is not written, though the row
        // still enters edit state.
        startEditing(index.row());
        if (text != f->asString())
            f->setAsString(text);
    });
}

} // namespace varnok::platform
