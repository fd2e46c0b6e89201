// What a group of the dev server's endpoints (the SDK's service, the stand-ins' sink) is handed
// when it installs itself: the wrapper that records each request and applies the generic faults.
#pragma once

#include <functional>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

struct Fault;

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
// A handler that is told the generic fault of its request (to answer "wrong" forms itself).
using FaultHandler = std::function<void(const httplib::Request&, httplib::Response&, const Fault&)>;
using Wrapper = std::function<Handler(FaultHandler)>;

}  // namespace devserver
