// Names for the rows of a parameterized test: each row's plain-text name, "both true: the
// second file wins", becomes its test name, BothTrueTheSecondFileWins.
#pragma once

#include <cctype>
#include <gtest/gtest.h>
#include <string>

inline std::string rowName(const char *text)
{
    std::string name;
    bool upper = true;
    for (const char *c = text; *c; ++c) {
        const auto ch = static_cast<unsigned char>(*c);
        if (!std::isalnum(ch)) {
            upper = true;
            continue;
        }
        name += upper ? char(std::toupper(ch)) : char(ch);
        upper = false;
    }
    return name;
}

// For INSTANTIATE_TEST_SUITE_P: rows whose parameter has a member name.
struct RowName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P> &info) const
    {
        return rowName(info.param.name);
    }
};
