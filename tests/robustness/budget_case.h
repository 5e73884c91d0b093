#pragma once
// A keep budget for a parameterised download test, named in the test's name.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace robustness {

struct BudgetCase {
    const char* name;
    std::size_t budget;
};

inline void PrintTo(const BudgetCase& budget, std::ostream* out) { *out << budget.name; }

inline std::string BudgetCaseName(const testing::TestParamInfo<BudgetCase>& info)
{
    return info.param.name;
}

}  // namespace robustness
