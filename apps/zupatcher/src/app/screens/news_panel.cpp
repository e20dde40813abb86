/*
 * Draws the news side of the window: the server name over a gold rule ending in a gem, a tagline
 * of at most two lines, then, when news is enabled and present, up to four headlines and a link to
 * the chronicles. Each piece that is drawn is recorded with note against the panel's content rect,
 * so its place can be checked. Clicks on a headline that has a url, or on the chronicles link,
 * only set a pending link while the region is open. That link is opened once the region has been
 * ended.
 */
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/screens/launcher_screens.h"
#include "ornament/ornaments.h"
#include "widgets/text_fit.h"
#include "widgets/theme.h"

namespace zu::ui::screens {
namespace {

// Room kept right of the server name for the gem at the end of its rule.
constexpr float name_gem_room = 12;

}  // namespace

void LauncherScreens::news_panel(const UiEnv& env, const Rect& panel) {
  const AppState& s = *state_;
  const Rect content = app::news_panel_content(panel);
  // The body runs only while the region is open, but end_region is called either way with the same
  // flag.
  const bool open = begin_region("##news", content);
  // Holds the link clicked this frame; if more than one click sets it, the last one wins.
  std::optional<std::string> pending_link;
  if (open) {
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {0, 2});
    Painter p(ImGui::GetWindowDrawList());
    ImGui::Dummy({0, 4});
    // The build-time name shrinks, then is cut, to leave room for the gem
    // that ends its rule; the tagline keeps to two lines.
    const Vec2 name_pos = cursor();
    const FittedLine name =
        fit_line(env.fonts, FontFamily::cinzel, {24, 17}, s.config.server_name, content.width() - name_gem_room);
    const Vec2 name_size = name.size;
    shadowed_text(p, name.font, name_pos, 1.6F, theme::gold, name.text);
    note("server_name", Rect::from_min_size(name_pos, name_size), content, name.text);
    // The rule sits 4 px under the name's box, and the gem is centred 8 px past its right end,
    // inside the 12 px that name_gem_room keeps free.
    const float rule_y = name_pos.y + name_size.y + 4;
    p.line({name_pos.x, rule_y}, {name_pos.x + name_size.x, rule_y}, 1.0F, theme::gold_dark);
    draw_gem(p, {name_pos.x + name_size.x + 8, rule_y}, 2.08F, 2.6F, {theme::gold_mid});
    // Moves the layout past the name, the rule and an 8 px gap, with the width capped at the
    // content width.
    ImGui::Dummy({std::min(name_size.x, content.width()), name_size.y + 8});
    ImGui::Dummy({0, 2});
    ImFont* body = env.fonts.get(FontFamily::proportional, 14);
    const Vec2 tag_pos = cursor();
    std::string tagline;
    // At most two wrapped lines are kept and joined by line feeds, so wrapped_text, wrapped_size
    // and note all measure the same text.
    for (const std::string& line : wrap_lines(body, s.config.tagline, content.width(), 2)) {
      if (!tagline.empty()) tagline += '\n';
      tagline += line;
    }
    wrapped_text(p, body, tag_pos, theme::parchment, tagline, content.width());
    const Vec2 tag_size = wrapped_size(body, tagline, content.width());
    note("tagline", Rect::from_min_size(tag_pos, tag_size), content, tagline);
    ImGui::Dummy({0, tag_size.y});
    // When news is disabled or empty, the heading, the rows and the chronicles link are all
    // skipped.
    if (s.config.news_enabled && !s.news.empty()) {
      ImGui::Dummy({0, 12});
      section_heading(env, t(TextKey::news_heading));
      ImGui::Dummy({0, 2});
      ImFont* row_font = env.fonts.get(FontFamily::proportional, 13.5F);
      // Only the first four items are shown; with seven items, rows 0 to 3 are drawn.
      for (std::size_t i = 0; i < std::min<std::size_t>(4, s.news.size()); ++i) {
        const app::NewsItem& item = s.news[i];
        const Vec2 cell = cursor();
        draw_gem(p, cell + Vec2{7, 8}, 3.2F, 4.0F, {theme::gold_mid});
        ImGui::Dummy({14, 16});
        ImGui::SameLine(0, 6);
        // Long titles are cut with an ellipsis so they stay inside the panel.
        const float room = std::max(content.right - (cell.x + 20), 10.0F);
        const std::string title = ellipsize(row_font, item.title, room);
        const Vec2 size = Painter::text_size(row_font, title);
        const ItemState sensed =
            place_item(fmt::format("##news{}", i), {std::max(size.x, 1.0F), 16}, item.url.has_value());
        // Centres the title vertically in the 16 px row, rounded to whole pixels.
        const Vec2 pos{sensed.rect.left, std::round(sensed.rect.center().y - size.y * 0.5F)};
        p.text(row_font, pos, theme::parchment, title);
        if (item.url && sensed.hovered) {
          p.line({sensed.rect.left, pos.y + size.y}, {sensed.rect.left + size.x, pos.y + size.y}, 1.0F,
                 theme::gold_dark);
        }
        if (item.url && sensed.clicked) pending_link = *item.url;
        note(fmt::format("news_title.{}", i), Rect::from_min_size(pos, size), content, title);
      }
      if (!s.news_link.empty()) {
        ImGui::Dummy({0, 2});
        const Response link = link_label(env, t(TextKey::chronicles_link_label));
        if (link.clicked) pending_link = s.news_link;
        note("news_link", link.rect, content);
      }
    }
    p.end_premultiplied();
    ImGui::PopStyleVar();
  }
  end_region(open);
  // The link is opened only after end_region, with the Spanish failure prefix passed through as it
  // stands.
  if (pending_link) open_link(*pending_link, "No se pudo abrir el enlace: ");
}

}  // namespace zu::ui::screens
