/*
 * Prepares one SQL statement on an attachment and runs it in whichever transaction of that
 * attachment the caller passes. The constructor reads the statement's type, its cursor flag and
 * both message layouts once. Each execute() then checks the transaction, binds the values into the
 * input message and hands the buffers to the server. Statements with a cursor are turned away from
 * execute() and belong to open().
 */
#include "data/firebird/statement.h"

#include "data/firebird/attachment.h"
#include "data/firebird/statement_p.h"

namespace varnok::fb {

using namespace Firebird;
using detail::Status;

Statement::Statement(Attachment& attachment, Transaction& transaction, std::string_view sql)
    : d_(std::make_unique<Impl>())
{
    d_->session = attachment.session();
    if (!d_->session)
        detail::throwError("The connection is closed");
    d_->sql = std::string(sql);
    // Checked before preparing: transactionOf() throws for an ended transaction or one of another
    // session.
    ITransaction* tra = d_->transactionOf(transaction);
    Status st;
    // The length goes along with the pointer, as a string_view need not end in a zero byte.
    d_->stmt = detail::StatementRef(d_->session->attachment()->prepare(
        &st, tra, static_cast<unsigned>(sql.size()), sql.data(), d_->session->dialect, IStatement::PREPARE_PREFETCH_METADATA));
    d_->type = d_->stmt->getType(&st);
    d_->hasCursor = (d_->stmt->getFlags(&st) & IStatement::FLAG_HAS_CURSOR) != 0;
    d_->input = std::make_unique<detail::InputMessage>(detail::MetadataRef(d_->stmt->getInputMetadata(&st)));
    d_->output = std::make_shared<detail::OutputLayout>(detail::MetadataRef(d_->stmt->getOutputMetadata(&st)));
}

// Defaulted here, where Impl is complete; with the header alone the unique_ptr could not delete
// it.
Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

const std::string& Statement::sql() const { return d_->sql; }
const std::vector<Column>& Statement::columns() const { return d_->output->columns; }
unsigned Statement::parameterCount() const { return d_->input->count(); }
bool Statement::returnsRows() const { return d_->hasCursor; }

std::uint64_t Statement::execute(Transaction& transaction, std::span<const data::Value> params)
{
    if (d_->hasCursor)
        detail::throwError("A select is run with open(), not execute()");
    // Run as SQL, these would bypass the TransactionState that active() and the session rely on.
    if (d_->type == isc_info_sql_stmt_start_trans || d_->type == isc_info_sql_stmt_commit ||
        d_->type == isc_info_sql_stmt_rollback)
        detail::throwError("Transactions are started and ended through Transaction, not by statements");
    ITransaction* tra = d_->transactionOf(transaction);
    // Must come before metadata() and buffer() are read below, since binding may rebuild the
    // message layout.
    d_->input->bind(params, d_->session->att.get(), tra);
    IMessageMetadata* outMeta = nullptr;
    void* outBuf = nullptr;
    if (!d_->output->fields.empty()) {
        // Whole 64-bit words keep the buffer aligned for 8-byte fields. The division rounds down,
        // hence the extra word: 20 bytes give 20 / 8 + 1 = 3 words.
        d_->returned.resize(d_->output->messageLength / sizeof(std::uint64_t) + 1);
        outMeta = d_->output->meta.get();
        outBuf = d_->returned.data();
    }
    d_->stmt->execute(&d_->status, tra, d_->input->metadata(), d_->input->buffer(), outMeta, outBuf);
    return d_->stmt->getAffectedRecords(&d_->status);
}

std::uint64_t Statement::execute(Transaction& transaction, std::initializer_list<data::Value> params)
{
    return execute(transaction, std::span<const data::Value>(params.begin(), params.size()));
}

ResultSet Statement::open(Transaction& transaction, std::initializer_list<data::Value> params)
{
    return open(transaction, std::span<const data::Value>(params.begin(), params.size()));
}

} // namespace varnok::fb
