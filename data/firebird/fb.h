#pragma once

// The Firebird client layer: connections, transactions, statements, result sets, errors.
#include "data/firebird/attachment.h"
#include "data/firebird/client.h"
#include "data/firebird/error.h"
#include "data/firebird/statement.h"
#include "data/firebird/transaction.h"
