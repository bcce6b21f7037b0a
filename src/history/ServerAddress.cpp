#include "history/ServerAddress.h"

namespace keldoran {

bool isServerAddress(std::string_view setting) {
  return setting.starts_with("postgresql://") || setting.starts_with("postgres://");
}

std::string serverNameOf(std::string_view url) {
  const std::size_t authority = url.find("://") + 3;
  const std::size_t path = std::min(url.find_first_of("/?#", authority), url.size());
  std::string named(url.substr(0, authority));
  std::string_view host = url.substr(authority, path - authority);
  // rfind takes the last @, so an @ inside the password stays in the user part, which is then cut
  // at its first colon.
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    const std::string_view user = host.substr(0, at);
    named += user.substr(0, user.find(':'));
    host.remove_prefix(at);
  }
  named += host;
  const std::size_t query = url.find('?', path);
  named += url.substr(path, query == std::string_view::npos ? url.size() - path : query - path);
  if (query == std::string_view::npos) return named;
  char separator = '?';
  std::string_view rest = url.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view parameter = rest.substr(0, end);
    // Both password=value and a bare password are dropped; the first parameter kept opens with ?,
    // and each later one with &.
    if (!parameter.starts_with("password=") && parameter != "password") {
      named += separator;
      named += parameter;
      separator = '&';
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return named;
}

}  // namespace keldoran
