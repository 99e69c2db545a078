#include "runtime/blocking.hpp"

#include <exception>

namespace skelvane::runtime {

BlockingPool::BlockingPool(asio::execution_context& context)
    : asio::execution_context::service(context), own_(std::make_unique<asio::thread_pool>(1)), pool_(own_.get()) {}

BlockingPool::BlockingPool(asio::execution_context& context, asio::thread_pool& pool)
    : asio::execution_context::service(context), pool_(&pool) {}

std::string detail::exception_text(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void BlockingPool::shutdown() {
    if (!own_) return;
    own_->stop();
    own_->join();
}

}  // namespace skelvane::runtime
