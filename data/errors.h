#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnok::data {

/// An error of the dataset layer: a refused operation, a field that does not exist, a value
/// that does not convert. The text is what a person reads, prefixed with the component's name
/// when it has one ("CDS_PTMaster: Dataset not in edit or insert mode").
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    DataSetError(const QString& componentName, const QString& message)
        : std::runtime_error((componentName.isEmpty() ? message : componentName + ": " + message).toStdString())
    {
    }
};

/// Changes that the server refused while applying a change log. The refused changes stay in the
/// log, so nothing typed is lost: the caller may apply again or cancel.
class ApplyError : public std::runtime_error {
public:
    ApplyError(const std::string& message, int refusals, std::vector<std::intptr_t> codes = {})
        : std::runtime_error(message)
        , refusals_(refusals)
        , codes_(std::move(codes))
    {
    }
    int refusals() const { return refusals_; }
    /// The server's error codes for the first refusal (empty when it affected no row).
    const std::vector<std::intptr_t>& codes() const { return codes_; }
    bool hasCode(std::intptr_t code) const
    {
        for (auto c : codes_)
            if (c == code)
                return true;
        return false;
    }

private:
    int refusals_;
    std::vector<std::intptr_t> codes_;
};

/// The messages the layer raises, in one place.
namespace msg {
inline QString notEditing() { return QStringLiteral("Dataset not in edit or insert mode"); }
inline QString closed() { return QStringLiteral("Cannot perform this operation on a closed dataset"); }
inline QString empty() { return QStringLiteral("Cannot perform this operation on an empty dataset"); }
inline QString fieldNotFound(const QString& name) { return QStringLiteral("Field '%1' not found").arg(name); }
inline QString fieldRequired(const QString& label) { return QStringLiteral("Field '%1' must have a value").arg(label); }
inline QString readOnly() { return QStringLiteral("Cannot modify a read-only dataset"); }
inline QString invalidInteger(const QString& text) { return QStringLiteral("'%1' is not a valid integer value").arg(text); }
inline QString invalidFloat(const QString& text) { return QStringLiteral("'%1' is not a valid floating point value").arg(text); }
inline QString applyFirst() { return QStringLiteral("Must apply updates before refreshing data"); }
inline QString noProvider() { return QStringLiteral("Missing data provider or data packet"); }
inline QString typeMismatch(const QString& field, const QString& expected, const QString& actual)
{
    return QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3").arg(field, expected, actual);
}
inline QString sizeMismatch(const QString& field, int expected, int actual)
{
    return QStringLiteral("Size mismatch for field '%1', expecting: %2 actual: %3").arg(field).arg(expected).arg(actual);
}
} // namespace msg

} // namespace varnok::data
