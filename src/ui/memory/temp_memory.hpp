#pragma once
// Temporary memory of a toolkit context: a map from id to a small value that
// lives as long as the context and is never saved. Widgets keep their state
// between frames here under ids derived from their own.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace skelvane::ui {

ImGuiStorage& temp_memory(ImGuiContext& ctx);
ImGuiStorage& temp_memory();

// The id of `text` under `parent`, as the toolkit makes ids inside a pushed id.
ImGuiID derived_id(ImGuiID parent, std::string_view text);

std::optional<std::int32_t> load_i32(const ImGuiStorage& memory, ImGuiID key);
std::optional<float> load_f32(const ImGuiStorage& memory, ImGuiID key);
std::optional<std::uint64_t> load_u64(const ImGuiStorage& memory, ImGuiID key);
std::optional<double> load_f64(const ImGuiStorage& memory, ImGuiID key);
void store_i32(ImGuiStorage& memory, ImGuiID key, std::int32_t value);
void store_f32(ImGuiStorage& memory, ImGuiID key, float value);
void store_u64(ImGuiStorage& memory, ImGuiID key, std::uint64_t value);
void store_f64(ImGuiStorage& memory, ImGuiID key, double value);

// Larger state (a list, a record) kept under an id the same way; each key
// holds one type, chosen by its user. Destroyed with the context.
std::shared_ptr<void> load_object(ImGuiContext& ctx, ImGuiID key);
void store_object(ImGuiContext& ctx, ImGuiID key, std::shared_ptr<void> object);
void forget_object(ImGuiContext& ctx, ImGuiID key);

template <class T>
T* load_object_as(ImGuiContext& ctx, ImGuiID key) {
    return static_cast<T*>(load_object(ctx, key).get());
}

// Animations ask for another frame through this; the platform layer takes the
// request after drawing and wakes its loop.
void request_repaint(ImGuiContext& ctx);
void request_repaint();
bool take_repaint_request(ImGuiContext& ctx);
// Another frame within `seconds`, for views that move while nothing happens
// (live counters, charts); the soonest request of a frame wins.
void request_repaint_after(ImGuiContext& ctx, double seconds);
void request_repaint_after(double seconds);
std::optional<double> take_repaint_delay(ImGuiContext& ctx);

// Wakes the window of a context from any thread, for work that ends outside
// every frame (a program the interface waits for); the platform layer sets
// it. waker() is the current context's, empty when it has none (headless)
// or there is no current context.
void set_waker(ImGuiContext& ctx, std::function<void()> wake);
std::function<void()> waker();

}  // namespace skelvane::ui
