#include "core/error.hpp"

namespace skelvane {

Error::Error(std::string message) { chain_.push_back(std::move(message)); }

Error Error::context(std::string message) && {
    chain_.insert(chain_.begin(), std::move(message));
    return std::move(*this);
}

Error Error::context(std::string message) const& {
    Error copy = *this;
    return std::move(copy).context(std::move(message));
}

std::string Error::render() const {
    std::string text;
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (i > 0) text += ": ";
        text += chain_[i];
    }
    return text;
}

}  // namespace skelvane
