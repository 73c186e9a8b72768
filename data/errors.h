#pragma once

#include <QCoreApplication>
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

/// What kind of failure the database reported, decided here in data/ from the engine's own
/// codes: the windows word their boxes by it and never read a code or an error's text.
enum class FailureKind {
    Other,           ///< anything else: the engine's text says what
    Conflict,        ///< another user holds the row: a lock conflict, an update conflict, a deadlock
    Changed,         ///< the row was changed or deleted by another user meanwhile
    UniqueViolation, ///< a primary or unique key already holds the value
    Refused,         ///< a trigger or procedure raised an exception
    RuleViolation,   ///< a check, a reference to another table or a required value refused the row
    ConnectionLost,  ///< the network, the server gone, the connection cut or shut down
    DiskFull,        ///< no room left on the database's disk
    FileAccess,      ///< the database file cannot be written or read: its rights, a read-only file, an I/O error
    NoPermission,    ///< the database account lacks the right
    Truncation,      ///< a text longer than its column takes
    Overflow,        ///< a number outside what its column takes
};

struct Failure {
    FailureKind kind = FailureKind::Other;
    std::string exceptionName{}; ///< Refused: the exception the trigger or procedure raised
    std::string exceptionText{}; ///< Refused: its message, when it has one
};

/// A failure of the database: what() is its full text (the engine's own, as its tools print
/// it), failure() what kind it is.
class DatabaseFailure : public std::runtime_error {
public:
    DatabaseFailure(const std::string& message, Failure failure)
        : std::runtime_error(message)
        , failure_(std::move(failure))
    {
    }
    const Failure& failure() const noexcept { return failure_; }
    FailureKind kind() const noexcept { return failure_.kind; }

private:
    Failure failure_;
};

/// What kind of failure `e` is: its kind when the database reported it, else Other.
inline FailureKind kindOf(const std::exception& e)
{
    auto* failure = dynamic_cast<const DatabaseFailure*>(&e);
    return failure ? failure->kind() : FailureKind::Other;
}

/// Changes that the server refused while applying a change log. The refused changes stay in the
/// log, so nothing typed is lost: the caller may apply again or cancel.
class ApplyError : public DatabaseFailure {
public:
    ApplyError(const std::string& message, int refusals, std::vector<std::intptr_t> codes = {}, Failure failure = {})
        : DatabaseFailure(message, std::move(failure))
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

/// The messages the layer raises, in one place. Those the windows' platform had in these very
/// words stay as they are; the others are translated where a translator is installed.
namespace msg {
inline QString notEditing()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Dataset not in edit or insert mode");
}
inline QString closed()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Cannot perform this operation on a closed dataset");
}
inline QString empty()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Cannot perform this operation on an empty dataset");
}
inline QString openDataSet()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Cannot perform this operation on an open dataset");
}
inline QString fieldNotFound(const QString& name)
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Field '%1' not found").arg(name);
}
inline QString recordChanged()
{
    return QCoreApplication::translate("varnok::data::DataSet", "Record not found or changed by another user");
}
inline QString fieldRequired(const QString& label) { return QStringLiteral("Field '%1' must have a value").arg(label); }
inline QString readOnly()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Cannot modify a read-only dataset");
}
inline QString invalidInteger(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}
inline QString invalidFloat(const QString& text)
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "'%1' is not a valid floating point value").arg(text);
}
inline QString applyFirst()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Must apply updates before refreshing data");
}
inline QString noProvider()
{
    return QCoreApplication::translate("varnok::data::DataSet",
                                       "Missing data provider or data packet");
}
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
