#include "runtime/blocking.hpp"

namespace skelvane::runtime {

BlockingPool::BlockingPool(asio::execution_context& context)
    : asio::execution_context::service(context), own_(std::make_unique<asio::thread_pool>(1)), pool_(own_.get()) {}

BlockingPool::BlockingPool(asio::execution_context& context, asio::thread_pool& pool)
    : asio::execution_context::service(context), pool_(&pool) {}

void BlockingPool::shutdown() {
    if (!own_) return;
    own_->stop();
    own_->join();
}

}  // namespace skelvane::runtime
