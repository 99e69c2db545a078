#pragma once
// Where the permissions form draws a check box, for tests that click it: the
// header titles of the three columns are drawn as one run of text, so each
// column's left edge is found from the titles' widths.
#include <functional>

#include "i18n/i18n.hpp"
#include "ui/testing/headless_ui.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui::testing {

// The centre of the box in `row` (0 owner, 1 group, 2 others) and `column`
// (0 read, 1 write, 2 execute), after a frame of `draw`.
inline ImVec2 permission_box(HeadlessUi& ui, const std::function<void()>& draw, int row, int column) {
    const std::string titles[] = {i18n::tr("Чтение"), i18n::tr("Запись"), i18n::tr("Выполнение")};
    const std::string rows[] = {i18n::tr("Владелец"), i18n::tr("Группа"), i18n::tr("Остальные")};
    float widths[3] = {};
    ui.frame([&] {
        draw();
        for (int i = 0; i < 3; ++i) widths[i] = text_size(body_font(), titles[i]).x;
    });
    const auto header = ui.find_text(titles[0]);
    const auto label = ui.find_exact(rows[row]);
    if (!header || !label) return {-1.0f, -1.0f};
    const float gap = (header->max.x - header->min.x - widths[0] - widths[1] - widths[2]) / 2.0f;
    float left = header->min.x;
    for (int i = 0; i < column; ++i) left += widths[i] + gap;
    return {left + 8.0f, label->centre().y};
}

}  // namespace skelvane::ui::testing
