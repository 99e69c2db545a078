#include "core/fuzzy_score.hpp"

#include <string>

#include <unicode/uchar.h>

#include "core/text.hpp"
#include "core/text_order.hpp"

namespace skelvane {
namespace {

std::u32string lowered_code_points(std::string_view text, bool skip_white_space) {
    const std::string lowered = lower_full(text);
    std::u32string out;
    for (std::size_t pos = 0; pos < lowered.size(); pos = next_char_offset(lowered, pos)) {
        const char32_t c = code_point_at(lowered, pos);
        if (!(skip_white_space && is_white_space(c))) out.push_back(c);
    }
    return out;
}

bool alphanumeric(char32_t c) { return u_isalnum(static_cast<UChar32>(c)) != 0; }

}  // namespace

std::optional<std::int32_t> fuzzy_score(std::string_view query, std::string_view text) {
    const std::u32string q = lowered_code_points(query, true);
    if (q.empty()) return 0;
    const std::u32string t = lowered_code_points(text, false);
    std::size_t matched = 0;
    std::int64_t score = 0;
    std::size_t last = 0;
    bool any = false;
    if (!t.empty() && t[0] == q[0]) {
        matched = 1;
        score = 9;
        any = true;
    }
    for (std::size_t j = 1; j < t.size() && matched < q.size(); ++j) {
        if (t[j] != q[matched]) continue;
        score += 1;
        if (any && j - 1 == last) score += 5;
        if (!alphanumeric(t[j - 1])) score += 8;
        last = j;
        ++matched;
        any = true;
    }
    if (matched < q.size()) return std::nullopt;
    const std::size_t at = t.find(q);
    if (at == 0 || (at != std::u32string::npos && !alphanumeric(t[at - 1])))
        score += 60;
    else if (at != std::u32string::npos)
        score += 40;
    return static_cast<std::int32_t>(score * 100 - static_cast<std::int64_t>(t.size()));
}

}  // namespace skelvane
