#include "ui/memory/temp_memory.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace skelvane::ui {
namespace {

static_assert(sizeof(void*) == sizeof(std::uint64_t), "64-bit values are kept in pointer slots");

struct ContextMemory {
    ImGuiStorage values;
    std::map<ImGuiID, std::shared_ptr<void>> objects;
    bool repaint_requested = false;
    std::optional<double> repaint_delay;
    std::function<void()> waker;
};

const ImGuiID MEMORY_OWNER = ImHashStr("skelvane-temp-memory");

void release_memory(ImGuiContext*, ImGuiContextHook* hook) {
    delete static_cast<ContextMemory*>(hook->UserData);
    hook->UserData = nullptr;
}

// One memory per context, found through a shutdown hook that also frees it.
ContextMemory& context_memory(ImGuiContext& ctx) {
    for (const ImGuiContextHook& hook : ctx.Hooks) {
        if (hook.Owner == MEMORY_OWNER && hook.UserData) return *static_cast<ContextMemory*>(hook.UserData);
    }
    auto memory = std::make_unique<ContextMemory>();
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_Shutdown;
    hook.Owner = MEMORY_OWNER;
    hook.Callback = release_memory;
    hook.UserData = memory.get();
    ImGui::AddContextHook(&ctx, &hook);
    return *memory.release();
}

const ImGuiStorage::ImGuiStoragePair* find(const ImGuiStorage& memory, ImGuiID key) {
    auto it = std::lower_bound(memory.Data.begin(), memory.Data.end(), key,
                               [](const ImGuiStorage::ImGuiStoragePair& pair, ImGuiID k) { return pair.key < k; });
    return it != memory.Data.end() && it->key == key ? it : nullptr;
}

}  // namespace

ImGuiStorage& temp_memory(ImGuiContext& ctx) { return context_memory(ctx).values; }
ImGuiStorage& temp_memory() { return temp_memory(*ImGui::GetCurrentContext()); }

ImGuiID derived_id(ImGuiID parent, std::string_view text) { return ImHashStr(text.data(), text.size(), parent); }

std::optional<std::int32_t> load_i32(const ImGuiStorage& memory, ImGuiID key) {
    if (const auto* pair = find(memory, key)) return pair->val_i;
    return std::nullopt;
}
std::optional<float> load_f32(const ImGuiStorage& memory, ImGuiID key) {
    if (const auto* pair = find(memory, key)) return pair->val_f;
    return std::nullopt;
}
std::optional<std::uint64_t> load_u64(const ImGuiStorage& memory, ImGuiID key) {
    if (const auto* pair = find(memory, key)) return std::bit_cast<std::uint64_t>(pair->val_p);
    return std::nullopt;
}
std::optional<double> load_f64(const ImGuiStorage& memory, ImGuiID key) {
    if (auto bits = load_u64(memory, key)) return std::bit_cast<double>(*bits);
    return std::nullopt;
}

void store_i32(ImGuiStorage& memory, ImGuiID key, std::int32_t value) { memory.SetInt(key, value); }
void store_f32(ImGuiStorage& memory, ImGuiID key, float value) { memory.SetFloat(key, value); }
void store_u64(ImGuiStorage& memory, ImGuiID key, std::uint64_t value) {
    memory.SetVoidPtr(key, std::bit_cast<void*>(value));
}
void store_f64(ImGuiStorage& memory, ImGuiID key, double value) {
    store_u64(memory, key, std::bit_cast<std::uint64_t>(value));
}

std::shared_ptr<void> load_object(ImGuiContext& ctx, ImGuiID key) {
    const auto& objects = context_memory(ctx).objects;
    auto found = objects.find(key);
    return found == objects.end() ? nullptr : found->second;
}
void store_object(ImGuiContext& ctx, ImGuiID key, std::shared_ptr<void> object) {
    context_memory(ctx).objects[key] = std::move(object);
}
void forget_object(ImGuiContext& ctx, ImGuiID key) { context_memory(ctx).objects.erase(key); }

void request_repaint(ImGuiContext& ctx) { context_memory(ctx).repaint_requested = true; }
void request_repaint() { request_repaint(*ImGui::GetCurrentContext()); }

bool take_repaint_request(ImGuiContext& ctx) { return std::exchange(context_memory(ctx).repaint_requested, false); }

void request_repaint_after(ImGuiContext& ctx, double seconds) {
    std::optional<double>& delay = context_memory(ctx).repaint_delay;
    const double wanted = seconds > 0.0 ? seconds : 0.0;  // NaN too
    delay = delay ? std::min(*delay, wanted) : wanted;
}
void request_repaint_after(double seconds) { request_repaint_after(*ImGui::GetCurrentContext(), seconds); }
std::optional<double> take_repaint_delay(ImGuiContext& ctx) {
    return std::exchange(context_memory(ctx).repaint_delay, std::nullopt);
}

void set_waker(ImGuiContext& ctx, std::function<void()> wake) { context_memory(ctx).waker = std::move(wake); }
std::function<void()> waker() {
    ImGuiContext* current = ImGui::GetCurrentContext();
    return current ? context_memory(*current).waker : std::function<void()>();
}

}  // namespace skelvane::ui
