// libFuzzer target for the readers of hosts.toml, settings.toml and
// snippets.toml: every input goes through all three. A reader must give a
// record or an error, never crash; a record it gives must be written and
// read back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/hosts.hpp"
#include "config/settings.hpp"
#include "config/snippets.hpp"

namespace {

using namespace skelvane;
using namespace skelvane::config;

template <class Record>
void round_trip(Result<Record> (*parse)(std::string_view), Result<std::string> (*serialize)(const Record&),
                std::string_view text, bool (*same)(const Record&, const Record&)) {
    auto record = parse(text);
    if (!record) {
        (void)record.error().render();
        return;
    }
    auto written = serialize(*record);
    if (!written) std::abort();
    auto again = parse(*written);
    if (!again || !same(*record, *again)) std::abort();
}

// NaN is never equal to itself; the settings compare field by field
// through their written form instead.
bool same_settings(const Settings& a, const Settings& b) { return serialize_settings(a) == serialize_settings(b); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    round_trip<HostsFile>(parse_hosts, serialize_hosts, text,
                          [](const HostsFile& a, const HostsFile& b) { return a.hosts == b.hosts; });
    round_trip<Settings>(parse_settings, serialize_settings, text, same_settings);
    round_trip<SnippetsFile>(parse_snippets, serialize_snippets, text,
                             [](const SnippetsFile& a, const SnippetsFile& b) { return a.snippets == b.snippets; });
    return 0;
}
