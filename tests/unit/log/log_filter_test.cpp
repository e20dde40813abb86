/*
 * Checks parse_filter, which reads a comma-separated log filter. A bare level sets the default,
 * target=level sets a level for a target and for the targets under it, and the most specific
 * directive wins.
 */
#include <gtest/gtest.h>

#include "zu/log.h"

namespace zu::log {
namespace {

using spdlog::level::level_enum;

TEST(LogFilter, ParsesLevelsAndPerTargetDirectives) {
  struct Case {
    std::string_view text;
    std::string_view target;
    level_enum want;
  };
  // A bare target name selects trace for that target. A prefix matches only whole :: segments, so
  // zu_patch_core does not cover zu_patch_core_extra, which keeps the warn default.
  const Case cases[] = {
      {"info", "CobaltReachPatcher", level_enum::info},
      {"DEBUG", "x", level_enum::debug},
      {"warn", "zu_patch_core::download", level_enum::warn},
      {"error,zu_patch_core::download=trace", "zu_patch_core::download", level_enum::trace},
      {"error,zu_patch_core::download=trace", "zu_patch_core::manifest", level_enum::err},
      {"zu_patch_core=debug", "zu_patch_core::grf", level_enum::debug},
      {"zu_patch_core=debug", "zu_patch_core_extra", level_enum::warn},
      {"zu_patch_core=debug,zu_patch_core::grf=off", "zu_patch_core::grf", level_enum::off},
      {"CobaltReachPatcher", "CobaltReachPatcher", level_enum::trace},
      {" info , CobaltReachPatcher = error ", "CobaltReachPatcher", level_enum::err},
  };
  for (const auto& c : cases) {
    auto filter = parse_filter(c.text);
    ASSERT_TRUE(filter.has_value()) << c.text;
    EXPECT_EQ(filter->level_for(c.target), c.want) << c.text << " / " << c.target;
  }
}

TEST(LogFilter, UnparsableFiltersAreRejectedSoTheDefaultApplies) {
  // Each text is rejected: empty, a lone comma, a blank inside a name, an unknown level, an empty
  // target, a target with a blank, and two equals signs.
  for (const std::string_view text : {"", ",", "lo ud", "x=loud", "=info", "info,a b=debug", "a=b=c"}) {
    EXPECT_FALSE(parse_filter(text).has_value()) << text;
  }
  EXPECT_EQ(Filter{}.level_for("anything"), level_enum::warn);
}

}  // namespace
}  // namespace zu::log
