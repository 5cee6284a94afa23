// Test names for tables of cases: a case's description with every other character as '_'.
#pragma once

#include <cctype>
#include <string>

namespace test_support {

inline std::string CaseName(std::string description) {
    for (char& c : description) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return description;
}

// Names each case of INSTANTIATE_TEST_SUITE_P by the `what` field of its parameter.
struct ByWhat {
    template <typename ParamInfo>
    std::string operator()(const ParamInfo& param) const {
        return CaseName(param.param.what);
    }
};

}  // namespace test_support
