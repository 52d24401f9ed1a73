#pragma once

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <type_traits>
#include <utility>

#include "rpc/Sessions.h"

// Every method is on gRPC's callback API, so no thread of the server waits for a peer: a reply that
// flow control holds back costs memory within the quota, not a thread. Every method but
// Account.auth goes through one of these two, so none can act without a bound connection.

inline grpc::ServerUnaryReactor* Finished(grpc::CallbackServerContext* context, const grpc::Status& status)
{
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    reactor->Finish(status);
    return reactor;
}

inline grpc::Status NotSignedIn()
{
    return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in with Account.auth first");
}

// A query, answered inline: body gets the account and fills the reply; a body that returns nothing
// answers OK, one that returns a status answers with it. Queries only take the game's shared lock.
template <typename Body>
grpc::ServerUnaryReactor* Query(Sessions& sessions, grpc::CallbackServerContext* context, Body&& body)
{
    auto me = sessions.Lookup(context->peer());
    if (!me)
        return Finished(context, NotSignedIn());
    if constexpr (std::is_void_v<std::invoke_result_t<Body, int32_t>>) {
        body(*me);
        return Finished(context, grpc::Status::OK);
    } else {
        return Finished(context, body(*me));
    }
}

// A command: body gets the account and a function that answers with a result code. The game calls
// it once the command's commit has landed (on the committer's reply thread), so requests keep
// arriving and share the next commit while one is in flight, and no thread waits for a reply.
template <typename Reply, typename Body>
grpc::ServerUnaryReactor* Command(Sessions& sessions, grpc::CallbackServerContext* context, Reply* reply, Body&& body)
{
    auto me = sessions.Lookup(context->peer());
    if (!me)
        return Finished(context, NotSignedIn());
    grpc::ServerUnaryReactor* reactor = context->DefaultReactor();
    body(*me, [reactor, reply](int32_t code) {
        reply->set_code(code);
        reactor->Finish(grpc::Status::OK);
    });
    return reactor;
}
