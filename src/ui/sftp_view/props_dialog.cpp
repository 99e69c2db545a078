/*
 * Shows the properties of remote entries in a modal. open_properties puts the entries into a
 * PropsState on the view and, for one entry with a client, starts a probe; the drawing code reads
 * its answers from the state's info and report, both absent until they arrive. show_props_dialog
 * draws that state frame by frame through helpers that fill a two-column table. Clicks are noted
 * in a PropsFrame and acted on after the modal is drawn, since closing destroys the state the body
 * reads.
 */
#include "ui/sftp_view/props_dialog.hpp"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include <algorithm>
#include <fmt/format.h>

#include "format/value_format.hpp"
#include "i18n/i18n.hpp"
#include "session/sftp_tasks.hpp"
#include "ui/sftp_view/file_forms.hpp"
#include "ui/style/palette.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/centered.hpp"
#include "ui/widgets/modal.hpp"
#include "ui/widgets/text.hpp"

namespace skelvane::ui {

using i18n::tr;

std::string group_digits(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left, this one included, are a multiple
        // of three: "1234567" gets one at i = 1 (6 left) and i = 4 (3 left). Testing i > 0 keeps
        // "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u00A0";
        out += digits[i];
    }
    return out;
}

std::string size_with_bytes(std::uint64_t n) {
    if (n < 1024) return format::format_size(n);
    return tr("{size} ({bytes} Б)", {{"size", format::format_size(n)}, {"bytes", group_digits(n)}});
}

std::string count_text(const files::PropsDetails& report, std::optional<std::uint64_t> count) {
    // Absence is tested before truncation, so a count that is missing from a truncated report is
    // still a plain dash.
    if (!count) return "—";
    if (report.truncated) return tr("не менее {n}", {{"n", group_digits(*count)}});
    return group_digits(*count);
}

std::string id_text(std::optional<std::uint32_t> value) { return value ? std::to_string(*value) : "?"; }

void open_properties(FilesViewState& view, std::vector<sftp::FileEntry> entries, std::shared_ptr<ssh::SshSession> ssh,
                     const FilesTasks& tasks) {
    if (entries.empty()) return;
    PropsState state;
    // The number is drawn from the counter even when no probe starts.
    state.id = take_transfer_id(view);
    if (view.sftp && entries.size() == 1) {
        auto [cancel, cancelled] = runtime::make_oneshot<bool>();
        // The state keeps the sending half and the probe gets the receiving one, so replacing or
        // resetting the dialog also ends the sender.
        state.cancel = std::move(cancel);
        asio::co_spawn(tasks.executor,
                       session::probe_properties(tasks.sink, entries.front().path, view.sftp, state.id, std::move(ssh),
                                                 std::move(cancelled)),
                       asio::detached);
    }
    // Has to follow the spawn, which reads the path from entries.front(); after this move the
    // vector no longer holds it.
    state.entries = std::move(entries);
    view.props_dialog = std::move(state);
}

namespace {

// What the dialog's buttons asked for in this frame.
struct PropsFrame {
    bool close = false;
    bool permissions = false;
    std::optional<session::Notice> notice;
};

// One row of the grid: the key, muted, then the cursor in the value cell.
void key_cell(std::string_view key, Rgba color) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    // An empty key leaves its cell blank but still moves on to the value column; one_entry uses
    // that for its spinner.
    if (!key.empty()) label(key, body_font(), color);
    ImGui::TableNextColumn();
}

void props_row(std::string_view key, std::string_view value) {
    key_cell(key, ui_palette().text_muted);
    wrapped_label(value, body_font(), ui_palette().text);
}

std::string or_dash(std::string text) { return text.empty() ? "—" : text; }

std::string type_text(const files::PropsKind& kind) {
    if (std::holds_alternative<files::PropsDir>(kind)) return tr("Папка");
    if (std::holds_alternative<files::PropsFile>(kind)) return tr("Файл");
    // The folder and file cases have returned by now, which leaves the link; std::get would throw
    // for any other alternative.
    switch (std::get<files::PropsLink>(kind).target_kind) {
        case files::LinkTarget::File: return tr("Ссылка на файл");
        case files::LinkTarget::Dir: return tr("Ссылка на папку");
        case files::LinkTarget::Broken: return tr("Битая ссылка");
    }
    return {};
}

// The size kind picks the figure, with a dash for kinds other than Exact and Approx, and the flags
// then append a remark, so a dash can carry one too. When both flags are set, truncated wins and
// partial is not mentioned.
std::string folder_size_text(const files::PropsDetails& report) {
    std::string text = "—";
    if (report.size_kind == files::SizeKind::Exact) text = size_with_bytes(report.size);
    if (report.size_kind == files::SizeKind::Approx)
        text = tr("около {size}", {{"size", format::format_size(report.size)}});
    if (report.truncated)
        text += tr(" · не досчитано: каталог слишком большой");
    else if (report.partial)
        text += tr(" · частично (нет прав на часть содержимого)");
    return text;
}

// The report has three layers: an empty optional means the count is still running and shows a
// spinner, an error or a null pointer inside it gives the "unavailable" row, and past both checks
// the triple dereference reaches the details.
void contents_rows(const std::optional<session::TextResult<std::shared_ptr<files::PropsDetails>>>& report) {
    if (!report) {
        key_cell(tr("Содержимое"), ui_palette().text);
        spinner(14.0f);
        ImGui::SameLine();
        label(tr("подсчёт…"), body_font(), ui_palette().text_muted);
        return;
    }
    if (!*report || !**report) {
        props_row(tr("Содержимое"), tr("— (команды на сервере недоступны)"));
        return;
    }
    const files::PropsDetails& details = ***report;
    props_row(tr("Размер"), folder_size_text(details));
    props_row(tr("Содержимое"), tr("файлов: {files}, папок: {dirs}", {{"files", count_text(details, details.files)},
                                                                       {"dirs", count_text(details, details.dirs)}}));
}

// The names are used as a pair: if the attributes lack either one, both come from the report, once
// it has arrived. Without names the numbers stand alone, as in "uid 1000, gid ?" for a missing
// gid.
std::string owner_text(const files::PropsInfo& info, const PropsState& state) {
    std::optional<std::pair<std::string, std::string>> names;
    if (info.user && info.group) names = std::pair{*info.user, *info.group};
    if (!names && state.report && *state.report && **state.report) names = (**state.report)->owner;
    if (!names) return fmt::format("uid {}, gid {}", id_text(info.uid), id_text(info.gid));
    return fmt::format("{} : {}  (uid {}, gid {})", names->first, names->second, id_text(info.uid), id_text(info.gid));
}

void info_rows(const files::PropsInfo& info, const PropsState& state) {
    props_row(tr("Тип"), type_text(info.kind));
    if (const auto* link = std::get_if<files::PropsLink>(&info.kind)) props_row(tr("Указывает на"), one_line(link->target));
    // A folder's size comes from the report, which counts its contents; other kinds show the size
    // in their own attributes.
    if (std::holds_alternative<files::PropsDir>(info.kind))
        contents_rows(state.report);
    else
        props_row(tr("Размер"), info.size ? size_with_bytes(*info.size) : "—");
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type above
    // them, so 0100644 is printed as 0644.
    props_row(tr("Права"), info.permissions ? fmt::format("{} ({:04o})", format::format_permissions(*info.permissions),
                                                          *info.permissions & 07777)
                                            : "—");
    props_row(tr("Владелец"), owner_text(info, state));
    props_row(tr("Изменён"), or_dash(format::format_mtime(info.mtime)));
    props_row(tr("Открыт"), or_dash(format::format_mtime(info.atime)));
}

void path_row(const std::string& path, PropsFrame& frame) {
    key_cell(tr("Путь"), ui_palette().text_muted);
    const float button = 30.0f + ImGui::GetStyle().ItemSpacing.x;
    // The text wraps short of the cell's right edge to leave room for the copy button and the
    // spacing before it. The minimum of 40 keeps the wrap width positive when the cell is narrower
    // than the button.
    wrapped_label(one_line(path), monospace_font(), ui_palette().text,
                  std::max(40.0f, ImGui::GetContentRegionAvail().x - button));
    ImGui::SameLine();
    if (icon_button("📋", tr("Копировать путь")).clicked) {
        // The clipboard gets the path as stored, not the one-line form drawn above.
        ImGui::SetClipboardText(path.c_str());
        frame.notice = session::Notice{tr("Путь скопирован"), false};
    }
}

// True means the table is open and the caller must end it with EndTable; after false it must not.
// The padding is pushed and popped in here, so the style stack is balanced either way.
bool begin_grid() {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(7.0f, 4.0f));
    const bool open = ImGui::BeginTable("props-grid", 2, ImGuiTableFlags_SizingFixedFit);
    if (open) {
        ImGui::TableSetupColumn("key", ImGuiTableColumnFlags_WidthFixed);
        ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
    }
    ImGui::PopStyleVar();
    return open;
}

// The title and path come from the listed entry and so appear before the probe answers. Below them
// goes a spinner while info is absent, then an error row or the attributes.
void one_entry(const PropsState& state, PropsFrame& frame) {
    const sftp::FileEntry& entry = state.entries.front();
    dialog_title(one_line(entry.name));
    if (!begin_grid()) return;
    path_row(entry.path, frame);
    if (!state.info) {
        key_cell("", ui_palette().text_muted);
        spinner(14.0f);
    } else if (!*state.info || !**state.info) {
        // A result that holds a null pointer is not an error and has no text to read, hence the
        // blank value.
        props_row(tr("Ошибка"), *state.info ? std::string() : state.info->error());
    } else {
        info_rows(***state.info, state);
    }
    ImGui::EndTable();
}

void several_entries(const PropsState& state) {
    dialog_title(tr("Выбрано: {n}", {{"n", std::to_string(state.entries.size())}}));
    std::size_t folders = 0;
    std::uint64_t file_bytes = 0;
    // The sums use the listing alone: entries that are not folders count as files, and folders add
    // nothing to the bytes. Five entries with two folders give three files.
    for (const auto& entry : state.entries) {
        if (entry.is_dir)
            ++folders;
        else
            file_bytes += entry.size;
    }
    if (!begin_grid()) return;
    props_row(tr("Папок"), std::to_string(folders));
    props_row(tr("Файлов"), std::to_string(state.entries.size() - folders));
    props_row(tr("Размер файлов"), size_with_bytes(file_bytes));
    ImGui::EndTable();
}

void props_body(const PropsState& state, PropsFrame& frame) {
    if (state.entries.size() == 1)
        one_entry(state, frame);
    else
        several_entries(state);
    add_space(12.0f);
    frame.close = primary_button(tr("Закрыть")).clicked;
    ImGui::SameLine();
    frame.permissions = secondary_button(tr("🔒 Права доступа…")).clicked;
}

// The permissions form for the dialog's entries: the mode of the probe's
// answer when there is one, else the first entry's.
files_dialog::Chmod permissions_of(PropsState state) {
    // The state is taken by value, so what is not moved out of it, the probe's cancel sender
    // included, ends with this call.
    std::vector<sftp::FileEntry> targets = std::move(state.entries);
    // front() is valid because open_properties refuses an empty list.
    if (state.info && *state.info && **state.info) targets.front().permissions = (**state.info)->permissions;
    const std::optional<std::uint32_t> mode = targets.front().permissions;
    return chmod_form(targets, mode);
}

}  // namespace

std::optional<session::Notice> show_props_dialog(FilesViewState& view, std::uint64_t session_id) {
    if (!view.props_dialog) return std::nullopt;
    PropsFrame frame;
    // The session id in the name keeps the modals of different sessions apart.
    const ModalFrame modal = modal_backdrop(*ImGui::GetCurrentContext(), "props-dialog" + std::to_string(session_id));
    // The content is 80 narrower than the viewport, within 240 to 460: a 500 wide viewport gives
    // 420, a 300 wide one gives 240.
    const float content = std::max(240.0f, std::min(460.0f, ImGui::GetMainViewport()->Size.x - 80.0f));
    const ModalResponse response = show_modal(
        modal, [&] { props_body(*view.props_dialog, frame); },
        content + modal.frame.inner_margin.left + modal.frame.inner_margin.right);
    if (frame.permissions) {
        view.dialog = permissions_of(std::move(*view.props_dialog));
        // Moving out of the optional's value leaves the optional engaged, so without this reset
        // the dialog would be drawn again from an emptied state.
        view.props_dialog.reset();
    } else if (frame.close || response.should_close()) {
        view.props_dialog.reset();
    }
    return std::move(frame.notice);
}

}  // namespace skelvane::ui
