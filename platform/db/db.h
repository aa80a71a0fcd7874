#pragma once
// The data layer in one include: connections, statements and transactions
// (connection.h), recordsets (recordset.h), bound data sources and their
// table model (datasource.h), table/field/index/query definitions
// (definitions.h), workstation sessions (sessions.h), value mapping
// (values.h) and error numbers (errors.h).

#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/definitions.h"
#include "platform/db/errors.h"
#include "platform/db/recordset.h"
#include "platform/db/sessions.h"
#include "platform/db/values.h"
