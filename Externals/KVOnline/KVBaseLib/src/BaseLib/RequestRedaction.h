// Request texts with their secrets masked, for logging: the values of the parameters password,
// pass, p, new_password, access_token, nonce and data (as name=value in a query, a form body or a
// header line, and as "name":"value" in JSON) are replaced by "***". Every library that logs a
// request text logs it through this.
#pragma once

#include <string>
#include <string_view>

namespace KVBaseLib {

std::string RedactRequestText(std::string_view text);

// True when the name (any case) is one whose value is masked.
bool IsSecretParameterName(std::string_view name);

}  // namespace KVBaseLib
