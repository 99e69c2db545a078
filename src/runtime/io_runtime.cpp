#include "runtime/io_runtime.hpp"

#include <system_error>

#include "platform/thread_name.hpp"
#include "runtime/blocking.hpp"

namespace skelvane::runtime {

IoRuntime::IoRuntime(int io_threads, int blocking_threads)
    : io_(io_threads), work_(io_.get_executor()), blocking_(static_cast<std::size_t>(blocking_threads)) {
    asio::make_service<BlockingPool>(io_, blocking_);
}

Result<std::unique_ptr<IoRuntime>> IoRuntime::start(int io_threads, int blocking_threads) {
    if (io_threads < 1 || blocking_threads < 1) return fail("the runtime needs at least one thread of each kind");
    std::unique_ptr<IoRuntime> runtime(new IoRuntime(io_threads, blocking_threads));
    try {
        for (int i = 0; i < io_threads; ++i) {
            runtime->threads_.emplace_back([io = &runtime->io_] {
                platform::name_this_thread(kIoThreadName);
                io->run();
            });
        }
    } catch (const std::system_error& e) {
        return fail(e.what());
    }
    return runtime;
}

IoRuntime::~IoRuntime() {
    work_.reset();
    io_.stop();
    threads_.clear();  // joins
    blocking_.stop();
    blocking_.join();
}

}  // namespace skelvane::runtime
