#pragma once

#include <string>
#include <string_view>

namespace keldoran {

// Whether a history setting names a PostgreSQL server: a postgresql:// or postgres:// URL, in
// libpq's own syntax (postgresql:///fleet?host=/run/postgresql, say).
bool isServerAddress(std::string_view setting);

// The URL as messages name the server: without a password, given before the host or as a
// parameter.
std::string serverNameOf(std::string_view url);

}  // namespace keldoran
