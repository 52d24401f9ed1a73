#pragma once

#include "net/RpcChannel.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"

#include <grpcpp/client_context.h>

#include <chrono>

// The one path every client method takes, kept next to nothing so a call costs what the bare
// stub costs: copy the stubs (so a shutdown on the watcher thread cannot pull them away
// mid-call), set the deadline, call, throw on a non-OK status.
namespace RpcClientCall {

template <class Reply, class StubPtr, class Method, class Request>
Reply Invoke(const RpcChannel* channel, const char* method, StubPtr RpcChannel::Stubs::*stub, Method call,
             const Request& request)
{
    const std::shared_ptr<const RpcChannel::Stubs> stubs = channel ? channel->AcquireStubs() : nullptr;
    if (!stubs)
        throw RpcError(method,
                       grpc::Status(grpc::StatusCode::UNAVAILABLE, channel ? "channel is shut down" : "not connected"));
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + RpcComponent::CallTimeout());
    Reply reply;
    const grpc::Status status = ((*(stubs.get()->*stub)).*call)(&context, request, &reply);
    if (!status.ok())
        throw RpcError(method, status);
    return reply;
}

} // namespace RpcClientCall
