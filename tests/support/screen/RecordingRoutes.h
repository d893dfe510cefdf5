#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/screens/routes/Routes.h"

namespace screentest {

// The log-in and account requests the screens made, held instead of shown: for a test that only checks
// that a screen asks, and with what.
struct LoginRouter {
  int calls = 0;
  int lastFromScreen = -1;
  std::weak_ptr<app::LoginViewDelegate> lastRequester;
};

// One route a screen called: the route's name ("showLogIn") and the class of the screen it was called
// from ("MyKivanoViewController").
struct RouteCall {
  std::string route;
  std::string opener;
  bool operator==(const RouteCall&) const = default;
};

// What the routes of a test's environments record; the fixture holds it across environments.
struct RouteLog {
  std::vector<RouteCall> calls;
  // Set: the log-in and account requests go here instead of being shown.
  std::shared_ptr<LoginRouter> accountStandIn;
};

// The routes given, each call recorded in the log before it is passed on. Main thread.
std::shared_ptr<app::Routes> recordingRoutes(std::shared_ptr<app::Routes> inner, std::shared_ptr<RouteLog> log);

// Appends the calls, one "route opener" line each, to a file of this process in the folder named by the
// environment variable KIVANO_ROUTE_LOG_DIR (nothing without it): the opener-coverage test reads what the
// screen tests of every process called.
void appendRouteCalls(const std::vector<RouteCall>& calls);

// The class name of a screen, without its namespace.
std::string screenClassName(const ui::ViewController& screen);

}  // namespace screentest
