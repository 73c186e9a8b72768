/*
 * Connects one dataset to the links that follow it. A link and its source point at each other, and
 * DataLink::setDataSource keeps both ends in step; addLink and removeLink go through it. The
 * source keeps a copy of the dataset's state, so updateState passes on only real changes.
 */
#include "data/datasource.h"

#include <algorithm>

namespace varnok::data {

DataSource::DataSource(QString name)
    : name_(std::move(name))
{
}

DataSource::~DataSource()
{
    if (dataSet_)
        dataSet_->detach(this);
    dataSet_ = nullptr;
    state_ = DataSetState::Inactive;
    // Each link is unhooked before detached() runs, so one that is destroyed or given another
    // source there no longer touches this list.
    while (!links_.empty()) {
        DataLink* l = links_.back();
        links_.pop_back();
        l->source_ = nullptr;
        l->detached();
    }
}

void DataSource::dataSetGone()
{
    // The links stay attached, so a later setDataSet still reaches them.
    dataSet_ = nullptr;
    state_ = DataSetState::Inactive;
    eachLink([](DataLink* l) { l->detached(); });
}

void DataSource::setDataSet(ClientDataSet* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->detach(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->attach(this);
    // Links hear this while state_ still holds the previous state; updateState follows.
    eachLink([](DataLink* l) { l->activeChanged(); });
    updateState();
    if (onDataChange)
        onDataChange(*this, nullptr);
}

void DataSource::addLink(DataLink* link)
{
    link->setDataSource(this);
}

void DataSource::removeLink(DataLink* link)
{
    if (link->source_ == this)
        link->setDataSource(nullptr);
}

DataLink::~DataLink()
{
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* source)
{
    if (source == source_)
        return;
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
}

ClientDataSet* DataLink::activeDataSet() const
{
    ClientDataSet* ds = source_ ? source_->dataSet() : nullptr;
    return ds && ds->active() ? ds : nullptr;
}

void DataSource::updateState()
{
    DataSetState s = dataSet_ ? dataSet_->state() : DataSetState::Inactive;
    if (s == state_)
        return;
    DataSetState prior = state_;
    state_ = s;
    eachLink([](DataLink* l) { l->stateChanged(); });
    if (onStateChange)
        onStateChange(*this);
    // Leaving Inactive also counts as a data change: Inactive to Browse runs onDataChange, Browse
    // to Edit does not.
    if (prior == DataSetState::Inactive && onDataChange)
        onDataChange(*this, nullptr);
}

} // namespace varnok::data
