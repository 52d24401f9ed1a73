#pragma once

#include <grpcpp/support/status.h>

#include <stdexcept>
#include <string>

// A call that ended without a reply: the server failed it, the channel could not reach the
// server or was shut down, or the deadline passed. Carries the method's full path so the
// handler that catches it can log which call failed.
class RpcError : public std::runtime_error
{
  public:
    RpcError(std::string method, const grpc::Status& status)
        : std::runtime_error(method + " failed: " + std::to_string(static_cast<int>(status.error_code())) + " " +
                             status.error_message()),
          m_Method(std::move(method)), m_Code(status.error_code()), m_Message(status.error_message())
    {
    }

    // e.g. "/com.brindlecove.grpc.service.Account/auth"
    const std::string& Method() const { return m_Method; }
    grpc::StatusCode Code() const { return m_Code; }
    const std::string& Message() const { return m_Message; }

  private:
    std::string m_Method;
    grpc::StatusCode m_Code;
    std::string m_Message;
};
