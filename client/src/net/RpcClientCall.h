#pragma once

#include "net/RpcCalls.h"
#include "net/RpcChannel.h"
#include "net/RpcError.h"

#include <QCoro/QCoroTask>
#include <grpcpp/support/async_unary_call.h>

#include <functional>
#include <memory>

// The one path every client method takes: copy the stubs (so a shutdown on the watcher thread cannot
// pull them away mid-call), start the call through gRPC's async API, wait on the main thread, throw
// on a non-OK status. `prepare` names the stub's method:
//   [](const RpcChannel::Stubs& stubs, auto&&... call) { return stubs.stock->PrepareAsyncgetStock(call...); }
namespace RpcClientCall {

template <class Reply, class Request, class Prepare>
QCoro::Task<Reply> Invoke(std::shared_ptr<RpcChannel> channel, RpcCalls* calls, const char* method, Request request,
                          Prepare prepare)
{
    const std::shared_ptr<const RpcChannel::Stubs> stubs = channel ? channel->AcquireStubs() : nullptr;
    if (!stubs || !calls)
        throw RpcError(method,
                       grpc::Status(grpc::StatusCode::UNAVAILABLE, channel ? "channel is shut down" : "not connected"));
    Reply reply;
    RpcCalls::Call call(method, channel.get());
    RpcCalls::Start send = [&](RpcCalls::Call& sent, grpc::CompletionQueue* queue, void* tag) {
        std::shared_ptr<grpc::ClientAsyncResponseReader<Reply>> reader = prepare(*stubs, &sent.context, request, queue);
        reader->StartCall();
        reader->Finish(&reply, &sent.status, tag);
        sent.pending = std::move(reader);
    };
    co_await calls->Run(call, std::move(send));
    if (!call.status.ok())
        throw RpcError(method, call.status);
    co_return reply;
}

} // namespace RpcClientCall
