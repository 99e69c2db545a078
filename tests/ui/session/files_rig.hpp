#pragma once
// A session in the files view against the private sshd, over a fixture
// folder owned by the test user (names with blanks, quotes, Cyrillic, É, a
// hidden file, a link to a folder and a dangling link), drawn in headless
// frames the way a window draws it.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "fixtures/sftp_peer.hpp"
#include "fixtures/temp_dir.hpp"
#include "session_rig.hpp"
#include "ui/session/session_bar.hpp"
#include "ui/testing/headless_ui.hpp"

namespace skelvane::testing {

struct FilesRig : SessionRig {
    TempDir root;
    ui::testing::HeadlessUi ui;
    std::optional<ui::Session> s;

    FilesRig() {
        give_to_test_user(root.path());
        folder("dir with blanks");
        folder("Папка");
        file("Папка/inner.txt");
        file("it's \"quoted\".txt");
        file("É.txt");
        file(".hidden");
        std::filesystem::create_symlink("Папка", root / "to-folder");
        std::filesystem::create_symlink("nowhere", root / "dangling");
        for (const char* link : {"to-folder", "dangling"}) give_to_test_user(root / link);
        auto profile = EngineHarness::profile_for(sshd);
        profile.remote_dir = "  " + root.path().string() + " ";
        s.emplace(1, profile, ui::ViewMode::Files, ctx.settings);
    }
    void folder(const std::string& name) {
        std::filesystem::create_directory(root / name);
        give_to_test_user(root / name);
    }
    void file(const std::string& name) {
        std::ofstream(root / name) << name;
        give_to_test_user(root / name);
    }
    std::string path(const std::string& name) const { return (root / name).string(); }

    std::function<void()> draw() {
        return [this] {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1200, 760});
            ImGui::Begin("files-test", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                                         ImGuiWindowFlags_NoSavedSettings);
            auto out = ui::session_view(*s, ctx);
            if (out.notice) notices.push_back(*out.notice);
            if (out.files_settings) ctx.settings = *out.files_settings;
            ImGui::End();
        };
    }
    void frames(int n = 2) { ui.frames(n, draw()); }
    bool shows(std::string_view text) const { return ui.find_exact(text).has_value(); }
    // Frames drawn while events apply, until the folder is shown.
    bool lists(const std::string& dir) {
        return wait_until([&] {
            apply(*s);
            frames(1);
            return s->files.current_dir == dir && !s->files.loading && shows(std::filesystem::path(dir).filename().string());
        });
    }
    void click_text(std::string_view text, int clicks = 1) {
        frames(1);
        auto at = ui.find_exact(text);
        if (!at) for (auto& t : ui.texts()) std::cerr << "[" << t.text << "] " << t.min.x << "," << t.min.y << "\n";
        ASSERT_TRUE(at) << text;
        for (int i = 0; i < clicks; ++i) ui.click(at->centre(), draw());
    }
};

}  // namespace skelvane::testing
