#pragma once

#include "data/clientdataset.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace varnok::data {

class DataSource;
class Field;

/// A control's view of a data source: told of every change of the dataset it shows. The link
/// holds its end of the binding: it leaves its source when it goes.
class DataLink {
public:
    DataLink() = default;
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;
    virtual ~DataLink();

    DataSource* dataSource() const { return source_; }
    /// Joins `source` (null: none), leaving the one it had; tells the link nothing.
    void setDataSource(DataSource* source);
    /// The source's dataset while it is open, else null.
    ClientDataSet* activeDataSet() const;

    /// The source switched to another dataset, or its dataset opened or closed.
    virtual void activeChanged() {}
    virtual void stateChanged() {}
    /// Rows changed as a whole (opened, refreshed, changes cancelled, controls enabled again).
    virtual void dataSetChanged() {}
    /// The current row moved.
    virtual void scrolled() {}
    /// A field of the current row changed; null: several may have.
    virtual void fieldChanged(const Field*) {}
    virtual void rowInserted(int) {}
    virtual void rowRemoved(int) {}
    virtual void rowUpdated(int) {}
    /// The dataset is about to post: a control holding typed text stores it now.
    virtual void updateData() {}
    /// The source went (the link has none now), or the dataset it showed did. Whatever listens
    /// to the control may be going too: show nothing and tell nobody. By default
    /// activeChanged().
    virtual void detached() { activeChanged(); }

private:
    friend class DataSource;
    DataSource* source_ = nullptr;
};

/// Connects controls to one dataset, which may be switched. Either end may go first: a source
/// that goes leaves its dataset and detaches its links; a dataset or link that goes leaves the
/// source. Neither tells onStateChange or onDataChange, whose owner may be going.
class DataSource {
public:
    explicit DataSource(QString name = {});
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    const QString& name() const { return name_; }
    ClientDataSet* dataSet() const { return dataSet_; }
    void setDataSet(ClientDataSet* dataSet);
    /// The state as last reported to the controls: Inactive without an open dataset.
    DataSetState state() const { return state_; }

    /// The same as link->setDataSource(this) and, for a link of this source, (nullptr).
    void addLink(DataLink* link);
    void removeLink(DataLink* link);

    /// After the links have been told of a state change.
    std::function<void(DataSource&)> onStateChange;
    /// A field changed (null: the whole row or the position changed).
    std::function<void(DataSource&, const Field*)> onDataChange;

private:
    friend class ClientDataSet;
    friend class DataLink;
    void updateState();
    /// The dataset went: no dataset, inactive, links detached.
    void dataSetGone();
    template <typename F>
    void eachLink(F f)
    {
        // A link may remove itself while it is told; work on a copy.
        std::vector<DataLink*> links = links_;
        for (DataLink* l : links)
            if (std::find(links_.begin(), links_.end(), l) != links_.end())
                f(l);
    }

    QString name_;
    ClientDataSet* dataSet_ = nullptr;
    DataSetState state_ = DataSetState::Inactive;
    std::vector<DataLink*> links_;
};

} // namespace varnok::data
