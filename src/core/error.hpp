#pragma once
// Error values with a chain of context messages.
//
// An Error holds its messages outermost first: the last context attached on
// the way out, then each earlier one, down to the root cause. Contexts are
// produced only when an operation failed, so success costs no formatting.
#include <concepts>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skelvane {

class Error {
public:
    // A root cause or a plain message, shown with its own text.
    explicit Error(std::string message);

    // Wraps this error with a context message; the old outermost message
    // becomes the next link of the chain.
    Error context(std::string message) &&;
    Error context(std::string message) const&;

    // Outermost message first.
    const std::vector<std::string>& chain() const { return chain_; }
    const std::string& outermost() const { return chain_.front(); }
    const std::string& root() const { return chain_.back(); }

    // The user's text: every link joined by ": ".
    std::string render() const;

    bool operator==(const Error&) const = default;

private:
    std::vector<std::string> chain_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) { return std::unexpected(Error(std::move(message))); }

// Attach-on-failure: returns the result unchanged when it succeeded, else
// wraps the error with the message that make_message() produces then.
// (i18n::with_context does the same for a Russian text, translated then.)
template <class T, std::invocable F>
std::expected<T, Error> with_context(std::expected<T, Error> result, F&& make_message) {
    if (result) return result;
    return std::unexpected(std::move(result.error()).context(std::forward<F>(make_message)()));
}

}  // namespace skelvane
