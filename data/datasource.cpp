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
    eachLink([](DataLink* l) { l->activeChanged(); });
    updateState();
    if (onDataChange)
        onDataChange(*this, nullptr);
}

void DataSource::addLink(DataLink* link)
{
    if (std::find(links_.begin(), links_.end(), link) == links_.end())
        links_.push_back(link);
}

void DataSource::removeLink(DataLink* link)
{
    links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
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
    if (prior == DataSetState::Inactive && onDataChange)
        onDataChange(*this, nullptr);
}

} // namespace varnok::data
