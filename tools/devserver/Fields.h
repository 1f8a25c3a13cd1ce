#pragma once
// Values for the codec from fields given by name: a script says
// {"m_nResult": 0, "m_strAccountName": "guest"} and the rows of the
// message's descriptor give the order; a field not given takes its type's
// empty value (0, "", an empty list, a structure of empty values).
#include <string_view>

#include "app/hall/base/network/Protocol.h"
#include "engine/base/Value.h"

namespace devserver {

// fields: a record by field name, or a list already in descriptor order
// (returned as it is). Nested structures may be records too.
engine::Value::List valuesFor(const hall::Protocol& protocol, std::string_view name, const engine::Value& fields);

}  // namespace devserver
