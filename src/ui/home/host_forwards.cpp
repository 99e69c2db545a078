#include "ui/home/host_forwards.hpp"

#include <optional>
#include <string>

#include <imgui.h>

#include "config/labels.hpp"
#include "i18n/i18n.hpp"
#include "ui/forwards_view/forward_form.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menus.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::home {
namespace {

using i18n::tr;

// The block of the forward at `position`; true when its removal was asked.
bool forward_block(config::PortForward& forward, int position) {
    ImGui::PushID("fwd");
    ImGui::PushID(position);
    // A block opens by itself only for a forward that has no port yet; after
    // that the toolkit remembers what the user did with it.
    ImGui::SetNextItemOpen(forward.bind_port == 0, ImGuiCond_Once);
    const std::string header = one_line(config::describe_forward(forward)) + "###block";
    bool remove = false;
    if (ImGui::CollapsingHeader(header.c_str())) {
        ImGui::PushID("fwd-form");
        forwards_view::forward_form_grid(ImGui::GetID("host-fwd"), forward);
        ImGui::PopID();
        wrapped_label(forwards_view::forward_kind_explanation(forward.kind), small_font(), ui_palette().text_muted);
        checkbox(tr("Запускать при подключении") + "##auto-start", forward.auto_start);
        ImGui::SameLine();
        remove = secondary_button(tr("Удалить")).clicked;
    }
    ImGui::PopID();
    ImGui::PopID();
    return remove;
}

}  // namespace

void show_host_forwards(config::HostProfile& profile) {
    section_heading(tr("Проброс портов"));
    std::optional<std::size_t> removed;
    for (std::size_t i = 0; i < profile.forwards.size(); ++i)
        if (forward_block(profile.forwards[i], static_cast<int>(i))) removed = i;
    if (removed) profile.forwards.erase(profile.forwards.begin() + static_cast<std::ptrdiff_t>(*removed));
    if (secondary_button(tr("+ Добавить проброс")).clicked) profile.forwards.emplace_back();
}

}  // namespace skelvane::ui::home
