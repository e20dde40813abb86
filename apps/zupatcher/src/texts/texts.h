// Every text the window shows, in Spanish and English, chosen by the
// language setting. Log lines are not here: they are always Spanish and are
// written where they happen.
#pragma once

#include <string_view>

#include "texts/language.h"

namespace zu::app {

enum class TextKey {
  settings_tip,
  minimize_tip,
  close_label,
  checking_title,
  checking_detail,
  ready_title,
  version_label,
  ready_suffix,
  offline_title,
  offline_detail,
  updating_title,
  repairing_title,
  preparing_detail,
  of_word,
  cancelled_title,
  cancelled_detail,
  missing_title,
  missing_detail,
  selfupdate_title,
  selfupdate_detail,
  details_link,
  badge_online,
  badge_offline,
  badge_checking,
  play_label,
  play_tip,
  cancel_label,
  cancelling_label,
  closing_title,
  closing_detail,
  retry_label,
  update_label,
  update_tip,
  repair_label,
  repair_tip,
  exit_label,
  register_label,
  register_tip,
  register_unavailable_tip,
  news_heading,
  chronicles_link_label,
  footer_client,
  footer_server,
  repair_prompt_title,
  repair_prompt_body,
  log_title,
  copy_label,
  language_label,
  particles_label,
  on_label,
  off_label,
  graphics_label,
  open_folder_label,
  fail_check_title,
  fail_update_title,
  fail_selfupdate_title,
  fail_launch_title,
  fail_proxy_title,
  offline_proxy_detail,
  fail_in_use_title,
  count_,  // number of keys; not a text
};

// The text of `key` in `lang`.
std::string_view tr(Language lang, TextKey key);

// The language choices, each always written in its own language.
inline constexpr std::string_view spanish_name = "Español";
inline constexpr std::string_view english_name = "English";

}  // namespace zu::app
