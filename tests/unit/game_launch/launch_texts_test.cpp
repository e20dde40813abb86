#include <gtest/gtest.h>

#include "app/game_launch.h"

namespace zu::app {
namespace {

TEST(LaunchParameters, JoinsTheArgumentsWithOneSpace) {
  const struct {
    std::vector<std::string> args;
    std::string_view text;
  } cases[] = {
      {{}, ""},
      {{"0iny4"}, "0iny4"},
      {{"a", "b"}, "a b"},
      {{"", "x", ""}, " x "},  // passed on unchanged, empty pieces included
  };
  for (const auto& c : cases) EXPECT_EQ(launch_parameters(c.args), c.text);
}

// A refused elevation is the player's choice; every other refusal is the
// system's, and its kind is what the window shortens the detail by.
TEST(ShellStartOutcome, TurnsShellCodesIntoLaunchFailures) {
  const struct {
    int code;
    std::optional<std::string_view> error;
    ErrorKind kind = ErrorKind::start_failed;
  } cases[] = {
      {33, std::nullopt},
      {42, std::nullopt},
      {5, "lanzamiento cancelado: se rechazó el permiso de administrador (UAC)", ErrorKind::ordinary},
      {32, "no se pudo iniciar el cliente (ShellExecute código 32)"},
      {2, "no se pudo iniciar el cliente (ShellExecute código 2)"},
      {0, "no se pudo iniciar el cliente (ShellExecute código 0)"},
      {-2147483647, "no se pudo iniciar el cliente (ShellExecute código -2147483647)"},
  };
  for (const auto& c : cases) {
    const Status s = shell_start_outcome(c.code);
    ASSERT_EQ(s.ok(), !c.error.has_value()) << c.code;
    if (c.error) {
      EXPECT_EQ(s.error().render(), *c.error);
      EXPECT_EQ(s.error().kind(), c.kind) << c.code;
    }
  }
}

}  // namespace
}  // namespace zu::app
