#pragma once
// The port forwards of the host being edited, under the host editor's form:
// one collapsible block per forward with the shared forward form, whether it
// starts with the session, its removal, and a button that adds one. Edits
// the profile's list only; nothing starts or is saved here.
#include "config/hosts.hpp"

namespace skelvane::ui::home {

void show_host_forwards(config::HostProfile& profile);

}  // namespace skelvane::ui::home
