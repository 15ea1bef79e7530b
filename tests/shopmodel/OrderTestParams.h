#pragma once
// The parameters of the order tests that write the order tables: both shop
// fixtures, each with the program's session in the empty and in the
// server's default (strict) sql_mode, named after both.
//   INSTANTIATE_TEST_SUITE_P(BothFixturesBothModes, MyTest, kOrderFixturesAndModes,
//       OrderTestParamName);

#include "support/OrderSeeds.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace tb::test {

using TOrderTestParam = std::tuple<OpenCart, SqlSession>;

inline const auto kOrderFixturesAndModes =
    ::testing::Combine(::testing::Values(OpenCart::V2302, OpenCart::V3038),
        ::testing::Values(SqlSession::NonStrict, SqlSession::Strict));

inline std::string OrderTestParamName(const ::testing::TestParamInfo<TOrderTestParam>& AInfo)
{
    return std::string(
               std::get<0>(AInfo.param) == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038")
        + SqlSessionName(std::get<1>(AInfo.param));
}

}  // namespace tb::test
