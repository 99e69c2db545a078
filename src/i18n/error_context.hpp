#pragma once
// Context messages of errors in the user's language: the Russian text is
// translated only when the operation failed, with the language current then.
#include <string_view>

#include "core/error.hpp"
#include "i18n/i18n.hpp"

namespace skelvane::i18n {

template <class T>
std::expected<T, Error> with_context(std::expected<T, Error> result, std::string_view russian) {
    return skelvane::with_context(std::move(result), [russian] { return tr(russian); });
}

}  // namespace skelvane::i18n
