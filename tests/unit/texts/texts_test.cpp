/*
 * Checks the launcher's bilingual texts: every TextKey must have Spanish and English wording. It
 * also covers the composing helpers, which format megabytes, remaining time, progress statistics,
 * and status and footer lines, shorten failure details and word core errors for the window.
 * Numbers always use a decimal comma, in either language.
 */
#include "texts/texts.h"

#include <gtest/gtest.h>

#include "texts/compose.h"
#include "texts/error_texts.h"

namespace zu::app {
namespace {

TEST(Texts, EveryKeyHasBothLanguages) {
  // count_ ends the enum, so the loop reaches every key before it.
  for (int k = 0; k < static_cast<int>(TextKey::count_); ++k) {
    const auto key = static_cast<TextKey>(k);
    EXPECT_FALSE(tr(Language::es, key).empty()) << k;
    EXPECT_FALSE(tr(Language::en, key).empty()) << k;
  }
  EXPECT_EQ(tr(Language::es, TextKey::play_label), "JUGAR");
  EXPECT_EQ(tr(Language::en, TextKey::play_label), "PLAY");
  EXPECT_EQ(tr(Language::es, TextKey::details_link), "Detalles ›");
  EXPECT_EQ(tr(Language::en, TextKey::fail_launch_title), "Could not start the game");
  EXPECT_EQ(tr(Language::es, TextKey::repair_prompt_title), "¿Reparar el cliente?");
}

TEST(Compose, MegabytesUseOneDecimalAndADecimalCommaInBothLanguages) {
  struct Case {
    double bytes;
    std::string_view want;
  };
  // Bytes are divided by 1048576 and shown with one decimal: 13107200 gives 12,5, and 104857 gives
  // 0,0999… rounded to 0,1.
  const Case cases[] = {
      {0, "0,0"},         {12582912, "12,0"},          {3145728, "3,0"}, {13107200, "12,5"}, {104857, "0,1"},
      {2202009.6, "2,1"}, {1073741824.0 * 3, "3072,0"}};
  for (const auto& c : cases) EXPECT_EQ(format_mb(c.bytes), c.want) << c.bytes;
}

TEST(Compose, RemainingTime) {
  EXPECT_EQ(format_remaining(0), "0 s");
  EXPECT_EQ(format_remaining(59), "59 s");
  EXPECT_EQ(format_remaining(60), "1 min 00 s");
  EXPECT_EQ(format_remaining(61), "1 min 01 s");
  // Minutes do not roll over into hours: 3725 s is 62 min 05 s.
  EXPECT_EQ(format_remaining(3725), "62 min 05 s");
}

TEST(Compose, WorkingStatistics) {
  constexpr std::uint64_t mb = 1048576;
  // The arguments are bytes done, total bytes and speed in bytes per second.
  EXPECT_EQ(working_statistics(0, 0, 0), "0,0 MB");
  EXPECT_EQ(working_statistics(5 * mb, 0, 0), "5,0 MB");
  EXPECT_EQ(working_statistics(5 * mb, 10 * mb, 0), "5,0 / 10,0 MB");  // no speed: no speed, no time
  // A speed of 1 byte per second shows nothing more than no speed at all.
  EXPECT_EQ(working_statistics(5 * mb, 10 * mb, 1.0), "5,0 / 10,0 MB");
  // 59000 bytes remain at 1000 bytes per second, giving 59 s, and the speed itself rounds to 0,0
  // MB/s.
  EXPECT_EQ(working_statistics(10 * mb - 59 * 1000, 10 * mb, 1000), "9,9 / 10,0 MB · 0,0 MB/s · 59 s");
  EXPECT_EQ(working_statistics(0, 61 * mb, static_cast<double>(mb)), "0,0 / 61,0 MB · 1,0 MB/s · 1 min 01 s");
  // Bytes done beyond the total raise the shown total to 12,0, and no time is shown because
  // nothing remains.
  EXPECT_EQ(working_statistics(12 * mb, 10 * mb, static_cast<double>(mb)), "12,0 / 12,0 MB · 1,0 MB/s");
}

TEST(Compose, StatusLines) {
  EXPECT_EQ(ready_detail(Language::es, 42), "Versión v42 · listo para jugar");
  EXPECT_EQ(ready_detail(Language::en, std::nullopt), "Version — · ready to play");
  EXPECT_EQ(working_file_line(Language::es, "cobalt.grf", 3, 7), "cobalt.grf · 3 de 7");
  EXPECT_EQ(working_file_line(Language::en, "cobalt.grf", 3, 7), "cobalt.grf · 3 of 7");
  EXPECT_EQ(selfupdate_detail(Language::es, "v0.2.0"), "v0.2.0 · se reiniciará solo");
  EXPECT_EQ(badge_with_players(Language::en, 57), "Online · 57");
  EXPECT_EQ(percentage_text(0.0), "0%");
  EXPECT_EQ(percentage_text(0.374), "37%");
  // Percentages round half up: 37.5 gives 38.
  EXPECT_EQ(percentage_text(0.375), "38%");
  // The first argument is the manifest version, followed by the file count and the bytes.
  EXPECT_EQ(check_result_line(43, 3, 12582912), "Manifiesto v43: 3 archivo(s) por actualizar (12,0 MB)");
}

TEST(Compose, FooterShowsTheServerOnlyWhenItDiffers) {
  // The server version is added only when it is known and differs from the client's; an unknown
  // client version shows —.
  EXPECT_EQ(footer_text(Language::es, 42, 42), "Cliente v42 · Launcher v0.1.1");
  EXPECT_EQ(footer_text(Language::es, 42, 43), "Cliente v42 · Launcher v0.1.1 · Servidor v43");
  EXPECT_EQ(footer_text(Language::en, std::nullopt, 43), "Client — · Launcher v0.1.1 · Server v43");
  EXPECT_EQ(footer_text(Language::en, 42, std::nullopt), "Client v42 · Launcher v0.1.1");
}

TEST(Compose, FailureDetailsAreShortened) {
  // Details of up to 56 characters stay whole; longer ones keep 54 characters plus an ellipsis, so
  // 57 characters become 54 x and ….
  const std::string fifty_six(56, 'x');
  // The cut counts characters, so it never splits a UTF-8 sequence.
  std::string accented;
  for (int i = 0; i < 60; ++i) accented += "\u00f1";
  std::string first54;
  for (int i = 0; i < 54; ++i) first54 += "\u00f1";
  // With kind start_failed this ShellExecute detail is shown as a fixed line, whereas 56 plain
  // characters of that kind come back unchanged.
  const std::string start_refused = "no se pudo iniciar el cliente (ShellExecute código -2147483647)";
  const struct {
    std::string detail;
    ErrorKind kind;
    std::string shown;
  } cases[] = {
      {fifty_six, ErrorKind::ordinary, fifty_six},
      {fifty_six + "y", ErrorKind::ordinary, std::string(54, 'x') + "…"},
      {accented, ErrorKind::ordinary, first54 + "…"},
      // Only the kind replaces a detail: the words that once marked a failed
      // start no longer do.
      {start_refused, ErrorKind::start_failed, "Error al iniciar el cliente"},
      {fifty_six, ErrorKind::start_failed, fifty_six},
      {"Error al iniciar " + fifty_six, ErrorKind::ordinary, "Error al iniciar " + std::string(37, 'x') + "…"},
      {"executable not found: " + fifty_six, ErrorKind::not_found,
       "executable not found: " + std::string(32, 'x') + "…"},
  };
  // The prefixed cases take up 17 and 22 characters, so 37 and 32 x are left to reach 54.
  for (const auto& c : cases) EXPECT_EQ(shorten_failure_detail(c.detail, c.kind), c.shown) << c.detail;
}

// The refusals the core makes by kind and figures read as they always have,
// behind the chain's outer messages; every other error is its own chain.
TEST(WindowErrorText, WordsTheRefusalsFromTheirFigures) {
  const struct {
    const char* label;
    Error error;
    std::string shown;
  } cases[] = {
      {"no space",
       Error("not enough disk space in C:/Juego: 3.0 GiB needed, 512.0 MiB free", ErrorKind::no_space)
           .with_params({"C:/Juego", "3.0 GiB", "512.0 MiB"})
           .context("actualizar"),
       "actualizar: Espacio en disco insuficiente en C:/Juego: la actualización necesita 3.0 GiB y hay 512.0 MiB "
       "libres. / Not enough disk space in C:/Juego: the update needs 3.0 GiB and 512.0 MiB are free."},
      {"rollback",
       Error("client version 6 is older than the installed 7", ErrorKind::rollback_refused).with_params({"6", "7"}),
       "El servidor publica la versión 6 del cliente, anterior a la instalada (7): no se vuelve a una versión "
       "anterior. / The server publishes client version 6, older than the installed one (7): the launcher does not "
       "go back to an earlier version."},
      // Figures that do not fit the kind leave the core's own message.
      {"rollback without figures", Error("client version older", ErrorKind::rollback_refused), "client version older"},
      {"ordinary", Error("disk full").context("escribir data.grf"), "escribir data.grf: disk full"},
      {"figures of another kind", Error("x", ErrorKind::io).with_params({"a", "b"}), "x"},
  };
  // no_space uses its three figures and rollback_refused its two; an outer context such as
  // actualizar stays in front, and figures on any other kind leave the core message.
  for (const auto& c : cases) EXPECT_EQ(window_error_text(c.error), c.shown) << c.label;
}

}  // namespace
}  // namespace zu::app
