#pragma once

#include <grpcpp/grpcpp.h>

#include <optional>

#include "rpc/Sessions.h"

// The signed-in account of the calling connection, or the status every method answers without one.
inline std::optional<int32_t> CallerOf(Sessions& sessions, grpc::ServerContext* context)
{
    return sessions.Lookup(context->peer());
}

inline grpc::Status NotSignedIn()
{
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in with Account.auth first");
}

#define ZISHI_CALLER(var)                                                                                              \
    auto var##Opt = CallerOf(m_sessions, context);                                                                     \
    if (!var##Opt)                                                                                                     \
        return NotSignedIn();                                                                                          \
    int32_t var = *var##Opt
