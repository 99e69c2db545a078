#include "forward/accept_loop.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio/connect.hpp>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "runtime/io_runtime.hpp"

namespace skelvane::forward {
namespace {

using namespace std::chrono_literals;
using asio::ip::tcp;

TEST(Backoff, DoublesFromTenMillisecondsUpToOneSecondAndStartsOverAfterASuccess) {
    Backoff backoff;
    std::vector<long> delays;
    for (int i = 0; i < 9; ++i) delays.push_back(backoff.next().count());
    EXPECT_EQ(delays, (std::vector<long>{10, 20, 40, 80, 160, 320, 640, 1000, 1000}));
    backoff.reset();
    EXPECT_EQ(backoff.next().count(), 10);
}

asio::awaitable<void> count_and_close(tcp::socket, tcp::endpoint, std::atomic<int>* served) {
    ++*served;
    co_return;
}

template <class Done>
bool wait_for(Done done) {
    for (int i = 0; i < 3000 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

int fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

// In a child process of its own: no descriptor left for accepted sockets.
int accept_without_descriptors() {
    auto runtime = runtime::IoRuntime::start(1, 1);
    if (!runtime) return fail("no runtime");
    auto strand = asio::make_strand((*runtime)->executor());
    tcp::acceptor acceptor(strand, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto endpoint = acceptor.local_endpoint();
    std::atomic<int> served{0};
    auto stats = std::make_shared<ForwardStats>();
    auto loop = AcceptLoop::start(
        strand, std::move(acceptor),
        [&served](tcp::socket socket, tcp::endpoint peer) { return count_and_close(std::move(socket), peer, &served); },
        stats, std::numeric_limits<std::size_t>::max());

    asio::io_context io;
    std::vector<tcp::socket> clients;
    for (int i = 0; i < 3; ++i) clients.emplace_back(io, tcp::v4());
    // Every other descriptor the limit allows is taken.
    const auto open = std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    const rlimit limit{static_cast<rlim_t>(open + 16), static_cast<rlim_t>(open + 16)};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return fail("setrlimit");
    // Filled with /dev/null rather than copies of standard input, which a
    // test runner may have closed.
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    if (fillers.size() < 2) return fail("no descriptors to take");

    const auto start = std::chrono::steady_clock::now();
    for (auto& client : clients) client.connect(endpoint);
    if (!wait_for([&] { return loop->failed_accepts() >= 6; })) {
        std::fprintf(stderr, "failed accepts %llu, served %d, last error \"%s\"\n",
                     static_cast<unsigned long long>(loop->failed_accepts()), served.load(),
                     stats->last_error().c_str());
        return fail("accepts were not retried");
    }
    // Pauses of 10, 20, 40, 80 and 160 ms at least lie between six failures.
    if (std::chrono::steady_clock::now() - start < 310ms) return fail("accept failures were retried without pause");
    if (served != 0) return fail("a connection was served without a descriptor");
    if (stats->last_error().rfind("accept: ", 0) != 0) return fail("the failure was not recorded");

    // Descriptors come free: every waiting connection is taken.
    for (int i = 0; i < 2; ++i) close(fillers[i]);
    if (!wait_for([&] { return served == 3; })) return fail("accepting did not resume");
    loop->stop();
    return 0;
}

TEST(AcceptLoop, WithoutDescriptorsRetriesAfterGrowingPausesAndResumesOnceFree) {
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need descriptors (UndefinedBehaviorSanitizer
    // probes memory through a pipe before a virtual call): they would fail
    // first.
    GTEST_SKIP() << "needs a process without sanitizers";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(accept_without_descriptors()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace skelvane::forward
