#include "session/shell_task.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include <optional>

#include "i18n/error_context.hpp"
#include "session/output_budget.hpp"
#include "ssh/shell.hpp"

namespace skelvane::session {
namespace {

using namespace asio::experimental::awaitable_operators;
using ssh::ChannelMessage;

struct Relay {
    ssh::Channel channel;
    ShellInputReceiver input;
    std::shared_ptr<OutputBudget> budget = OutputBudget::create(kShellOutputLimit);
    std::optional<Error> failure = std::nullopt;  // a write failed, or output was lost
};

asio::awaitable<void> relay_output(std::shared_ptr<Relay> relay, const EventSink& sink) {
    for (;;) {
        auto message = co_await relay->channel.next_message();
        switch (message.kind) {
            case ChannelMessage::Kind::Data:
            case ChannelMessage::Kind::ExtendedData: {
                // Output the interface has not taken yet waits here, and
                // behind it in the channel and at the server.
                auto hold = co_await relay->budget->take(message.bytes.size());
                if (hold) sink.send(events::ShellOutput{ShellData{std::move(message.bytes), std::move(*hold)}});
                break;
            }
            case ChannelMessage::Kind::ExitStatus:
                sink.send(events::ShellOutput{ShellExited{message.exit_status}});
                break;
            case ChannelMessage::Kind::Eof: break;
            case ChannelMessage::Kind::Closed:
                if (auto broken = relay->channel.failure()) relay->failure = Error(std::move(*broken));
                relay->input.close();  // ends relay_input
                co_return;
        }
    }
}

asio::awaitable<void> relay_input(std::shared_ptr<Relay> relay) {
    while (auto input = co_await relay->input.receive()) {
        if (auto* data = std::get_if<shell_input::Data>(&*input)) {
            auto written = i18n::with_context(co_await relay->channel.write(data->bytes), "отправка данных");
            if (!written) {
                relay->failure = written.error();
                break;
            }
        } else if (auto* resize = std::get_if<shell_input::Resize>(&*input)) {
            (void)co_await ssh::resize_shell(relay->channel, resize->columns, resize->rows);
        } else {
            break;  // Close
        }
    }
    relay->budget->close();           // nobody may be waiting for the interface
    co_await relay->channel.close();  // ends relay_output
}

}  // namespace

asio::awaitable<void> shell_channel_task(EventSink sink, std::shared_ptr<ssh::SshSession> session,
                                         ShellInputReceiver input, std::uint32_t columns, std::uint32_t rows) {
    auto channel = co_await ssh::open_shell(*session, columns, rows);
    if (!channel) co_return sink.send(events::ShellFailed{channel.error().render()});
    auto relay = std::make_shared<Relay>(Relay{std::move(*channel), std::move(input)});
    co_await (relay_output(relay, sink) && relay_input(relay));
    if (relay->failure) co_return sink.send(events::ShellFailed{relay->failure->render()});
    sink.send(events::ShellOutput{ShellClosed{}});
}

}  // namespace skelvane::session
