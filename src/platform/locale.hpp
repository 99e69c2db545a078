#pragma once
// The user's preferred interface language as the platform reports it.
#include <string>

namespace skelvane::platform {

// The first preferred language as a tag such as "ru-RU" or "pt_BR.UTF-8";
// empty when the system names none.
std::string system_locale();

}  // namespace skelvane::platform
