#include "ui/forwards_view/forward_form.hpp"

#include <array>

#include "config/labels.hpp"
#include "forward/exposure.hpp"
#include "i18n/i18n.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/fields.hpp"
#include "ui/widgets/text.hpp"
#include "ui/widgets/text_input.hpp"

namespace skelvane::ui::forwards_view {
namespace {

using config::ForwardKind;
using i18n::tr;

constexpr float HOST_WIDTH = 110.0f;
constexpr float PORT_WIDTH = 90.0f;
constexpr float KIND_WIDTH = 220.0f;
constexpr float WARNING_WIDTH = 260.0f;

// "host : port" on one line.
void endpoint(std::string_view salt, std::string& host, std::uint16_t& port) {
    ImGui::PushID(salt.data(), salt.data() + salt.size());
    text_input({.id = "##host", .text = &host, .desired_width = HOST_WIDTH});
    ImGui::SameLine();
    const float row_top = ImGui::GetCursorPosY();
    const FontSelection font = body_font();
    ImGui::SetCursorPosY(row_top + (FIELD_MIN_HEIGHT - font.size) * 0.5f);
    label(":", font, ui_palette().text);
    // The port field stands level with the host field, not with the colon.
    ImGui::SameLine();
    ImGui::SetCursorPosY(row_top);
    number_field({.id = "##port", .min = 0, .max = 65535, .speed = 1.0f, .width = PORT_WIDTH}, port);
    ImGui::PopID();
}

}  // namespace

void forward_form(FormGrid& grid, config::PortForward& forward) {
    grid.row(tr("Тип"));
    if (begin_field_combo("fwd-kind", config::forward_kind_label(forward.kind), KIND_WIDTH)) {
        for (ForwardKind kind : {ForwardKind::Local, ForwardKind::Remote, ForwardKind::Dynamic})
            if (combo_entry(config::forward_kind_label(kind), forward.kind == kind)) forward.kind = kind;
        end_field_combo();
    }
    const bool remote = forward.kind == ForwardKind::Remote;
    grid.row(tr(remote ? "Порт на сервере" : "Локальный порт"));
    endpoint("bind", forward.bind_host, forward.bind_port);
    if (forward.kind != ForwardKind::Dynamic) {
        grid.row(tr(remote ? "Куда (с этого ПК)" : "Куда (с сервера)"));
        endpoint("dest", forward.dest_host, forward.dest_port);
    }
    // Who else can reach a listener that is not on loopback.
    if (auto warning = forward::exposure_warning(forward)) {
        grid.row("");
        wrapped_label(*warning, small_font(), ui_palette().warning, WARNING_WIDTH);
    }
}

void forward_form_grid(ImGuiID id, config::PortForward& forward) {
    ImGui::PushID(static_cast<int>(id));
    FormGrid grid(id, 10.0f, 6.0f);
    forward_form(grid, forward);
    ImGui::PopID();
}

std::string forward_kind_explanation(ForwardKind kind) {
    switch (kind) {
        case ForwardKind::Local:
            return tr("Порт на этом компьютере ведёт к адресу, доступному с сервера (например, базе данных).");
        case ForwardKind::Remote: return tr("Порт на сервере ведёт к адресу, доступному с этого компьютера.");
        case ForwardKind::Dynamic:
            return tr("Локальный SOCKS5-прокси: укажите его в браузере, чтобы ходить в сеть через сервер.");
    }
    return {};
}

}  // namespace skelvane::ui::forwards_view
