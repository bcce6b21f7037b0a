/*
 * Starts a window session shared by a window display and a window key source, which wrap the
 * terminal's own. A start that fails returns its one-line reason with no host, while a connection
 * lost during start still yields a host.
 */
#include "host/window/WindowHost.h"

#include <csignal>

#include "host/window/WindowSession.h"

namespace keldoran {

void raiseInterrupt() {
  std::raise(SIGINT);
}

WindowOpening openWindowHost(Display& terminalDisplay, KeySource& terminalKeys,
                             const WindowSystemNames& names, std::function<void()> onInterrupt) {
  auto session = std::make_shared<WindowSession>(std::move(onInterrupt));
  if (auto failure = session->start(names.display, names.waylandDisplay))
    return {std::nullopt, std::move(*failure)};
  WindowHost host{std::make_unique<WindowDisplay>(session, terminalDisplay),
                  std::make_unique<WindowKeySource>(session, terminalKeys), session->videoDriver()};
  return {std::move(host), {}};
}

}  // namespace keldoran
