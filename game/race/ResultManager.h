// The money of the last race by group, for the results and unlocked-items screens: types 0..5 the
// groups of driving actions (5: everything not in 0..4), 6 the race's total, 7 the player's money
// after the race.
#pragma once

#include "core/Singleton.h"

#include <cstdint>
#include <map>

using ResultType = int32_t;

class ResultManager : public Singleton<ResultManager> {
public:
    // The stored value; a type not yet stored is inserted with 0.
    int32_t GetResult(ResultType type) { return m_results[type]; }
    void SetResult(ResultType type, int32_t value) { m_results[type] = value; }

private:
    std::map<ResultType, int32_t> m_results;
};
