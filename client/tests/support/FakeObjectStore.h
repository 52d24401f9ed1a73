#pragma once

#include "support/TestHost.h"

#include <QString>

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// An object store on loopback speaking the OSS REST protocol for one bucket, path-style
// (http://host:port/brindlecove/<key>). It checks every request's V1 signature with the formula
// written out here, independently of the client, and answers like the real store: ETag = quoted
// upper-case MD5 of the content, XML error documents with code, message, request id and host id.
class FakeObjectStore
{
  public:
    static constexpr const char* Bucket = "brindlecove";
    static constexpr const char* Id = "LTAItestkeyid0000000000";
    static constexpr const char* Secret = "testsecret000000000000000000000";

    // Listens on a free port of `host` until destroyed or stopped.
    explicit FakeObjectStore(std::string host = TestHost::Address());
    ~FakeObjectStore();

    FakeObjectStore(const FakeObjectStore&) = delete;
    FakeObjectStore& operator=(const FakeObjectStore&) = delete;

    // After this nothing answers on the port: the store is unreachable.
    void Stop();
    QString Endpoint() const;

    void SetObject(const std::string& key, const std::string& content);
    void RemoveObject(const std::string& key);
    std::optional<std::string> Object(const std::string& key) const;
    // The ETag the client sees (without quotes); empty when there is no such object.
    QString ETagOf(const std::string& key) const;
    std::string TypeOf(const std::string& key) const;

    // From now on a PUT is taken only when signed with this temporary pair and carrying its token,
    // as the game's own store takes an upload grant; the shared pair's PUTs answer AccessDenied.
    void RequireGrant(std::string id, std::string secret, std::string token);

    // Every request is answered with this error until cleared (status 0).
    void FailWith(int status, const std::string& code);
    void SetDelay(int ms);

    // "GET /brindlecove/stock/12.jpg", in order of arrival.
    std::vector<std::string> Requests() const;
    void ClearRequests();

    static std::string QuotedETag(const std::string& content);

  private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    static void Fail(httplib::Response& response, int status, const std::string& code);
    static bool Authorized(const httplib::Request& request, const std::string& resource, const std::string& id,
                           const std::string& secret);

    const std::string m_Host;
    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
    mutable std::mutex m_Mutex;
    int m_DelayMs = 0;
    int m_FailStatus = 0;
    std::string m_FailCode;
    std::vector<std::string> m_Requests;
    std::map<std::string, std::string> m_Objects, m_Types;
    struct
    {
        std::string id, secret, token;
    } m_Grant;
};
