// Error reporting shared by the content tool's JSON source compilers: the first failure is
// written to the caller's error text, prefixed with the place being compiled.
#pragma once

#include <json/json.h>

#include <set>
#include <string>

namespace qxtools::scene {

class SourceChecker {
protected:
    SourceChecker(std::string* error, std::string where) : m_error(error), m_where(std::move(where)) {}

    bool fail(const std::string& what) {
        if (m_error) *m_error = m_where + ": " + what;
        return false;
    }

    // The value is an object whose keys are all in the allowed set.
    bool checkKeys(const Json::Value& v, const std::set<std::string>& allowed) {
        if (!v.isObject()) return fail("expected an object");
        for (const std::string& key : v.getMemberNames())
            if (!allowed.count(key)) return fail("unknown field \"" + key + "\"");
        return true;
    }

    std::string* m_error;
    std::string m_where;
};

} // namespace qxtools::scene
