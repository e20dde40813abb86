/*
 * Writes hard-coded values for one named sample screen into the state. The versions and the ready
 * phase are set first for every name. Each branch then changes only the fields its screen needs,
 * so repair, offline and settings keep the ready phase underneath, as do unknown names such as the
 * default "idle".
 */
#include "dev_shot/sample_screens.h"

namespace zu::dev_shot {

using app::ModalKind;
using app::Phase;
using app::PhaseKind;

void apply_screenshot_screen(app::AppState& s, std::string_view name) {
  s.client_version = 42;
  s.server_version = 43;
  s.phase = Phase{PhaseKind::ready};
  if (name == "checking") {
    s.phase = Phase{PhaseKind::checking};
  } else if (name == "patching") {
    s.phase = Phase::working(false);
    s.item_index = 3;
    s.item_count = 7;
    s.item_label = s.config.engine.default_grf;
    s.item_size = 39845888;
    s.item_done = 12992512;
    // 12992512 / 39845888 ≈ 0.326, the same share as item_done over item_size.
    s.work_fraction = 12992512.0 / 39845888.0;
    s.total_bytes = 39845888;
    s.speed = 2202009.6;
    s.speed_sample.reset();
  } else if (name == "error" || name == "details") {
    s.phase = Phase{PhaseKind::failed};
    s.failure_title = "No se pudo actualizar";
    // Only the error screen puts the timeout in the detail; the details screen shows it in the log
    // lines instead.
    s.failure_detail = name == "error" ? "no se pudo descargar el manifiesto (tiempo de espera agotado)"
                                       : "no se pudo descargar el manifiesto";
    if (name == "details") {
      s.log_lines.push_back({"Verificando el cliente con el servidor…"});
      s.log_lines.push_back({"Error: no se pudo descargar el manifiesto (tiempo de espera agotado)", true});
      s.modal = ModalKind::log_details;
    }
  } else if (name == "repair") {
    s.modal = ModalKind::repair_prompt;
  } else if (name == "missing") {
    s.phase = Phase{PhaseKind::client_missing};
  } else if (name == "offline") {
    s.offline = true;
  } else if (name == "settings") {
    s.settings_open = true;
  }
}

}  // namespace zu::dev_shot
