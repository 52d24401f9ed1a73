#pragma once

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <type_traits>

#include "rpc/Sessions.h"

// Runs body for the account the calling connection signed in as. Every method but Account.auth goes
// through here, so none can act without a bound connection; a body that returns nothing answers OK.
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
