#pragma once

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <type_traits>

#include "main.grpc.pb.h"
#include "rpc/Sessions.h"

namespace pb = com::brindlecove::grpc::service;

// AsCaller for a method on the callback API: body gets the account and a function that answers
// with a result code. The game calls it once the command's commit has landed, so requests keep
// arriving and share the next commit while one is in flight, and no thread waits for a reply.
template <typename Body>
grpc::ServerUnaryReactor* AsCallerAnswering(Sessions& sessions, grpc::CallbackServerContext* context, pb::Code* reply,
                                            Body&& body)
{
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    auto me = sessions.Lookup(context->peer());
    if (!me) {
        reactor->Finish(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in with Account.auth first"));
        return reactor;
    }
    body(*me, [reactor, reply](int32_t code) {
        reply->set_code(code);
        reactor->Finish(grpc::Status::OK);
    });
    return reactor;
}

// Runs body for the account the calling connection signed in as. Every method but Account.auth goes
// through here (or AsCallerAnswering), so none can act without a bound connection; a body that
// returns nothing answers OK.
template <typename Body> grpc::Status AsCaller(Sessions& sessions, grpc::ServerContext* context, Body&& body)
{
    auto me = sessions.Lookup(context->peer());
    if (!me)
        return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in with Account.auth first");
    if constexpr (std::is_void_v<std::invoke_result_t<Body, int32_t>>) {
        body(*me);
        return grpc::Status::OK;
    } else {
        return body(*me);
    }
}
