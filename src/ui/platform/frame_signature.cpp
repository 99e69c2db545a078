#include "ui/platform/frame_signature.hpp"

#include <cstring>
#include <span>

#include <imgui_internal.h>

namespace skelvane::ui {
namespace {

// A 64-bit multiply-xorshift hash over whole words: fast enough to run on
// every vertex of a frame.
class Hasher {
public:
    void add(std::uint64_t word) {
        state_ ^= word + 0x9E3779B97F4A7C15ull + (state_ << 6) + (state_ >> 2);
        state_ *= 0xFF51AFD7ED558CCDull;
        state_ ^= state_ >> 32;
    }
    void add_bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            add(word);
        }
        // An empty buffer may have no storage at all: memcpy must not see its null pointer.
        std::uint64_t tail = 0;
        if (size > i) std::memcpy(&tail, bytes + i, size - i);
        add(tail ^ (static_cast<std::uint64_t>(size) << 56));
    }
    template <class T>
    void add_span(std::span<const T> items) {
        add_bytes(items.data(), items.size_bytes());
    }
    std::uint64_t value() const { return state_; }

private:
    std::uint64_t state_ = 0x243F6A8885A308D3ull;
};

std::uint64_t pointer_word(const void* pointer) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(pointer)); }

}  // namespace

FrameSignature frame_signature(const ImGuiContext& g, const ImDrawData& draw_data) {
    Hasher hash;
    hash.add(static_cast<std::uint64_t>(draw_data.CmdListsCount));
    for (int i = 0; i < draw_data.CmdListsCount; ++i) {
        const ImDrawList& list = *draw_data.CmdLists[i];
        hash.add_span(std::span<const ImDrawVert>(list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size)));
        hash.add_span(std::span<const ImDrawIdx>(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size)));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            hash.add_bytes(&cmd.ClipRect, sizeof cmd.ClipRect);
            hash.add(pointer_word(cmd.TextureId));
            hash.add((static_cast<std::uint64_t>(cmd.VtxOffset) << 32) | cmd.IdxOffset);
            hash.add(cmd.ElemCount);
        }
    }
    // What the toolkit holds that the picture may not show yet.
    hash.add(g.ActiveId);
    hash.add(g.HoveredId);
    hash.add(g.NavId);
    hash.add(pointer_word(g.NavWindow));
    hash.add(static_cast<std::uint64_t>(g.MouseCursor));
    hash.add(g.IO.WantTextInput ? 1 : 0);
    for (const ImGuiPopupData& popup : g.OpenPopupStack) hash.add(popup.PopupId);

    FrameSignature signature{.hash = hash.value()};
    signature.pending = g.NavMoveSubmitted || g.NavMoveScoringItems || g.NavInitRequest || g.NavNextActivateId != 0 ||
                        g.NavActivateId != 0 || g.NavAnyRequest;
    for (const ImGuiWindow* window : g.Windows)
        if (window->Active && (window->HiddenFramesCanSkipItems > 0 || window->HiddenFramesCannotSkipItems > 0 ||
                               window->HiddenFramesForRenderOnly > 0))
            signature.pending = true;
    return signature;
}

}  // namespace skelvane::ui
