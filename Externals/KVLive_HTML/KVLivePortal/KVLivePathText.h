// Values the portal controller puts into its own addresses and post bodies.
#pragma once

#include <string>

namespace kvlive {

// A name or id as one path segment: blanks become "_", and '/', '?', '#', '%' and '&' are
// percent-encoded, so the value cannot change the address it is placed in.
std::string PortalPathValue(const std::string& value);
// A value of a form body: '%', '&', '+' and '=' percent-encoded, so it stays one field's value.
std::string PortalFormValue(const std::string& value);

}  // namespace kvlive
