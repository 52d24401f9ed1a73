#include "http/HttpServices.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "auth/AuthStore.h"
#include "auth/Crypto.h"
#include "http/ContentHost.h"
#include "http/GuardedServer.h"
#include "http/HttpLib.h"
#include "http/ObjectStore.h"
#include "http/OssCredentials.h"
#include "http/OssSignature.h"
#include "http/RateLimiter.h"
#include "http/UploadGrants.h"
#include "http/UrlCodec.h"

namespace {
// The API and the content host only take GET requests; anything bigger than this is not ours.
constexpr size_t SmallPayload = 64 * 1024;
// Bounds the memory one step of a download takes, whatever the size of the file.
constexpr size_t StreamChunk = 64 * 1024;
constexpr uint64_t DrainLimit = 16 * 1024 * 1024;
const char* const PlainText = "text/plain; charset=utf-8";

// Fields not set here, such as the I/O timeout, keep their defaults. Each of the three servers
// gets a full set, so the configured connections and workers apply per server and not to all
// together.
GuardedServer::Limits LimitsOf(const ServerConfig& config)
{
    GuardedServer::Limits l;
    l.headTimeout = config.httpHeadTimeout;
    l.requestTimeout = config.httpRequestTimeout;
    l.maxConnections = config.httpMaxConnections;
    l.maxConnectionsPerAddress = config.httpMaxConnectionsPerAddress;
    l.workers = config.httpWorkers;
    return l;
}

// Turns the milliseconds per refill into refills per second: 200 ms gives 1000 / 200 = 5. Zero or
// a negative interval is treated as 1 ms, which avoids a division by zero.
RateLimiter::Bucket Bucket(double burst, int64_t refillMs)
{
    return {burst, 1000.0 / static_cast<double>(std::max<int64_t>(1, refillMs))};
}

struct OssError
{
    int status;
    std::string code;
    std::string message;
    std::string stringToSign; // echoed on a signature mismatch so a client can see what it got wrong
};

// Request text such as the Host header ends up in error bodies, so markup characters in it must
// not form elements. One pass over the input means the ampersands it adds are not escaped again.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return {};
    // For " a b " begin is 1 and the last kept index 3, so 3 characters are taken and the inner
    // space stays. All-blank text has returned already, so neither search can fail here.
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string NewRequestId()
{
    // 12 random bytes become 24 upper-case hex digits.
    auto bytes = Crypto::RandomBytes(12);
    std::string id = bytes ? Crypto::Hex(*bytes) : std::string(24, '0');
    for (char& c : id)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return id;
}

OssError TooLarge(bool granted)
{
    if (granted)
        return {400, "EntityTooLarge", "Your upload exceeds what is left of its grant.", {}};
    return {400, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size.", {}};
}

std::string HostWithoutPort(const std::string& host)
{
    // "example.com:8080" becomes "example.com". A host ending in ']' is an IPv6 literal without a
    // port, so its last colon belongs to the address. An empty host stops at the first test,
    // before back() would be called on it.
    return host.substr(0, host.rfind(':') == std::string::npos || host.back() == ']' ? host.size() : host.rfind(':'));
}

// The target of an object request: virtual-host style when Host names the bucket, else path style.
struct ObjectTarget
{
    std::string bucket;
    std::string key;
};

ObjectTarget ParseTarget(const httplib::Request& req, const std::string& bucket)
{
    const std::string host = HostWithoutPort(req.get_header_value("Host"));
    // With bucket "b", host "b.example.com" and path "/stock/1.jpg" give the key "stock/1.jpg".
    // The dot keeps a host that merely starts with the same letters from matching.
    if (host.starts_with(bucket + "."))
        return {bucket, req.path.size() > 1 ? req.path.substr(1) : std::string()};
    // In path style "/b/stock/1.jpg" has its second slash at 2, giving bucket "b" and key
    // "stock/1.jpg". A path without a second slash names a bucket only and leaves the key empty.
    const size_t slash = req.path.find('/', 1);
    if (slash == std::string::npos)
        return {req.path.substr(std::min<size_t>(1, req.path.size())), {}};
    return {req.path.substr(1, slash - 1), req.path.substr(slash + 1)};
}
} // namespace

struct HttpServices::Impl
{
    Impl(const ServerConfig& config, AuthStore& auth, WordExists wordExists, UploadGrants* grants,
         const ConnectionGate::TransportFactory& transport)
        : config(config), auth(auth), wordExists(std::move(wordExists)), grants(grants), content(config.contentDir),
          objects(config.dataDir, config.ossBucket, config.ossMaxObjectBytes),
          smsLimit(Bucket(config.smsBurstPerAddress, config.smsRefillPerAddressMs),
                   Bucket(config.smsBurstTotal, config.smsRefillTotalMs)),
          loginLimit(Bucket(config.loginBurstPerAddress, config.loginRefillPerAddressMs),
                     Bucket(config.loginBurstTotal, config.loginRefillTotalMs)),
          api(LimitsOf(config), transport), contentServer(LimitsOf(config), transport), oss(LimitsOf(config), transport)
    {
    }

    void SetUpApi();
    void SetUpContent();
    void SetUpObjectStore();
    void SendOssError(const httplib::Request& req, httplib::Response& res, const OssError& error) const;
    std::optional<OssError> Authorize(const httplib::Request& req, const ObjectTarget& target, bool required,
                                      const std::string& keyId, const std::string& secret) const;
    // Who may write: a grant for exactly this object, or the shared pair where the server allows that.
    std::optional<OssError> AuthorizeWrite(const httplib::Request& req, const ObjectTarget& target,
                                           std::optional<UploadGrants::Grant>& grant) const;
    std::optional<OssError> CheckTarget(const ObjectTarget& target) const;
    void HandleGet(const httplib::Request& req, httplib::Response& res) const;
    void HandlePut(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);

    ServerConfig config;
    AuthStore& auth;
    WordExists wordExists;
    UploadGrants* grants;
    ContentHost content;
    ObjectStore objects;
    OssCredentials credentials;
    RateLimiter smsLimit;
    RateLimiter loginLimit;

    GuardedServer api;
    GuardedServer contentServer;
    GuardedServer oss;
    std::vector<GuardedServer*> running;
    // Routes stay registered in the servers across a stop, so a later start must not add them
    // again.
    bool routesReady = false;
};

void HttpServices::Impl::SetUpApi()
{
    api.set_payload_max_length(SmallPayload);
    // The client hands these bodies to the player or stores them as the token, so they stay plain text.
    api.Get("/api/smsRequest", [this](const httplib::Request& req, httplib::Response& res) {
        int wait = 0;
        switch (smsLimit.Take(RateLimiter::SourceOf(req.remote_addr), &wait)) {
        case RateLimiter::Verdict::AddressLimit:
            return res.set_content(AuthStore::TryAgainIn(wait), PlainText);
        case RateLimiter::Verdict::TotalLimit:
            return res.set_content(AuthStore::Busy(), PlainText);
        case RateLimiter::Verdict::Allowed:
            break;
        }
        const auto query = UrlCodec::ParseQuery(req.target);
        const auto phone = query.find("phone");
        std::string refusal;
        const auto result = auth.RequestCode(phone == query.end() ? std::string() : phone->second, &refusal);
        res.set_content(result == AuthStore::SmsResult::Sent ? "0" : refusal, PlainText);
    });
    api.Get("/api/login", [this](const httplib::Request& req, httplib::Response& res) {
        // "1" is the only refusal the client understands; any other text would become its token.
        // A refused guess never reaches the store, so it costs the code none of its attempts.
        if (loginLimit.Take(RateLimiter::SourceOf(req.remote_addr)) != RateLimiter::Verdict::Allowed)
            return res.set_content("1", PlainText);
        const auto query = UrlCodec::ParseQuery(req.target);
        const auto phone = query.find("phone");
        const auto code = query.find("code");
        std::optional<std::string> token;
        if (phone != query.end() && code != query.end())
            token = auth.Login(phone->second, code->second, nullptr, RateLimiter::SourceOf(req.remote_addr));
        res.set_content(token ? *token : "1", PlainText);
    });
    api.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(res.status == 404 ? "Not Found" : "Bad Request", PlainText);
    });
}

void HttpServices::Impl::SetUpContent()
{
    contentServer.set_payload_max_length(SmallPayload);
    // The pattern matches every path, which leaves the choice of what exists to Resolve.
    contentServer.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const auto file = content.Resolve(req.path);
        std::error_code ec;
        // The file may vanish between Resolve and this call; the error code turns that into a 404
        // instead of an exception.
        const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
        // Shared because the library calls the content provider after this handler has returned,
        // and the copy held by the provider keeps the file open until then.
        auto stream = file && !ec ? std::make_shared<std::ifstream>(*file, std::ios::binary) : nullptr;
        if (!stream || !*stream) {
            res.status = 404;
            res.set_content("Not Found", PlainText);
            return;
        }
        // Announcements and version files change in place; a cached copy would hide the new one.
        res.set_header("Cache-Control", "no-cache");
        res.set_content_provider(static_cast<size_t>(size), ContentHost::ContentTypeFor(*file),
                                 [stream](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // Called again with a new offset until the whole size is
                                     // sent: a 150 KiB file takes at least three steps, of 64, 64
                                     // and 22 KiB.
                                     std::vector<char> buffer(std::min(length, StreamChunk));
                                     stream->seekg(static_cast<std::streamoff>(offset));
                                     stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                     const auto got = stream->gcount();
                                     // A file that shrank after its size was taken has no bytes
                                     // left here; returning false ends the transfer, since the
                                     // promised length can no longer be met.
                                     if (got <= 0)
                                         return false;
                                     sink.write(buffer.data(), static_cast<size_t>(got));
                                     return true;
                                 });
    });
    contentServer.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(res.status == 404 ? "Not Found" : "Bad Request", PlainText);
    });
}

// Builds the XML error answer. The same request id goes into the body and the header, so either
// one identifies the reply.
void HttpServices::Impl::SendOssError(const httplib::Request& req, httplib::Response& res, const OssError& error) const
{
    const std::string requestId = NewRequestId();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" + XmlEscape(error.code) +
                      "</Code>\n  <Message>" + XmlEscape(error.message) + "</Message>\n  <RequestId>" + requestId +
                      "</RequestId>\n  <HostId>" + XmlEscape(HostWithoutPort(req.get_header_value("Host"))) +
                      "</HostId>\n";
    if (!error.stringToSign.empty())
        xml += "  <StringToSign>" + XmlEscape(error.stringToSign) + "</StringToSign>\n";
    xml += "</Error>\n";
    res.status = error.status;
    res.set_header("x-oss-request-id", requestId);
    res.set_content(xml, "application/xml");
}

// Tests from the outside in, bucket, then key present, then key form, so the error names the first
// part that is wrong. No value means the target is acceptable.
std::optional<OssError> HttpServices::Impl::CheckTarget(const ObjectTarget& target) const
{
    if (target.bucket != config.ossBucket)
        return OssError{404, "NoSuchBucket", "The specified bucket does not exist.", {}};
    if (target.key.empty())
        return OssError{405, "MethodNotAllowed", "Bucket operations are not supported.", {}};
    if (!ObjectStore::IsValidKey(target.key))
        return OssError{400, "InvalidObjectName", "Object keys are stock/<word id>.jpg.", {}};
    return std::nullopt;
}

std::optional<OssError> HttpServices::Impl::Authorize(const httplib::Request& req, const ObjectTarget& target,
                                                      bool required, const std::string& keyId,
                                                      const std::string& secret) const
{
    const std::string authorization = req.get_header_value("Authorization");
    if (authorization.empty()) {
        if (required)
            return OssError{403, "AccessDenied", "Anonymous access is forbidden for this operation.", {}};
        return std::nullopt;
    }
    const size_t colon = authorization.rfind(':');
    if (!authorization.starts_with("OSS ") || colon == std::string::npos || colon < 4)
        return OssError{403, "AccessDenied", "The Authorization header is invalid.", {}};
    const std::string signature = authorization.substr(colon + 1);
    if (!Crypto::ConstantTimeEquals(authorization.substr(4, colon - 4), keyId))
        return OssError{
            403, "InvalidAccessKeyId", "The OSS Access Key Id you provided does not exist in our records.", {}};

    const std::string date = req.get_header_value("Date");
    const auto when = OssSignature::ParseHttpDate(date);
    if (!when)
        return OssError{403, "AccessDenied", "The Date header is missing or invalid.", {}};

    std::map<std::string, std::string> ossHeaders;
    for (const auto& [name, value] : req.headers) {
        const std::string lower = Lower(name);
        if (!lower.starts_with("x-oss-"))
            continue;
        auto& joined = ossHeaders[lower];
        joined += (joined.empty() ? "" : ",") + Trim(value);
    }
    const std::string stringToSign = OssSignature::StringToSign(req.method, req.get_header_value("Content-MD5"),
                                                                req.get_header_value("Content-Type"), date, ossHeaders,
                                                                "/" + target.bucket + "/" + target.key);
    if (!Crypto::ConstantTimeEquals(OssSignature::Sign(secret, stringToSign), signature))
        return OssError{403, "SignatureDoesNotMatch",
                        "The request signature we calculated does not match the signature you provided.", stringToSign};

    const auto skew = std::chrono::abs(std::chrono::system_clock::now() - *when);
    if (skew > config.ossMaxClockSkew)
        return OssError{403,
                        "RequestTimeTooSkewed",
                        "The difference between the request time and the current time is too large.",
                        {}};
    return std::nullopt;
}

std::optional<OssError> HttpServices::Impl::AuthorizeWrite(const httplib::Request& req, const ObjectTarget& target,
                                                           std::optional<UploadGrants::Grant>& grant) const
{
    const std::string token = req.get_header_value("x-oss-security-token");
    if (token.empty()) {
        if (!config.ossSharedWrites)
            return OssError{403, "AccessDenied", "Uploads need a grant for this object from the game server.", {}};
        return Authorize(req, target, true, credentials.accessKeyId, credentials.accessKeySecret);
    }
    UploadGrants::Refusal why{};
    grant = grants ? grants->Check(token, target.key, &why) : std::nullopt;
    if (!grant) {
        if (grants && why == UploadGrants::Refusal::Expired)
            return OssError{403, "SecurityTokenExpired", "The security token you provided has expired.", {}};
        if (grants && why == UploadGrants::Refusal::OtherKey)
            return OssError{403, "AccessDenied", "The security token you provided is for another object.", {}};
        return OssError{403, "InvalidSecurityToken", "The security token you provided is invalid.", {}};
    }
    return Authorize(req, target, true, grant->accessKeyId, grant->accessKeySecret);
}

void HttpServices::Impl::HandleGet(const httplib::Request& req, httplib::Response& res) const
{
    const ObjectTarget target = ParseTarget(req, config.ossBucket);
    auto error = CheckTarget(target);
    if (!error)
        error = Authorize(req, target, !config.ossPublicRead, credentials.accessKeyId, credentials.accessKeySecret);
    if (error)
        return SendOssError(req, res, *error);

    auto object = objects.Get(target.key);
    if (!object)
        return SendOssError(req, res, {404, "NoSuchKey", "The specified key does not exist.", {}});
    res.set_header("x-oss-request-id", NewRequestId());
    res.set_header("ETag", object->etag);
    res.set_header("Last-Modified", OssSignature::FormatHttpDate(object->lastModified));
    res.set_content(std::move(object->data), "image/jpeg");
}

void HttpServices::Impl::HandlePut(const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader)
{
    const ObjectTarget target = ParseTarget(req, config.ossBucket);
    auto error = CheckTarget(target);
    std::optional<UploadGrants::Grant> grant;
    if (!error)
        error = AuthorizeWrite(req, target, grant);
    // The digest is signed with the rest, so a captured signature cannot carry another body.
    if (!error && req.get_header_value("Content-MD5").empty())
        error = OssError{400, "InvalidDigest", "Content-MD5 is required for uploads.", {}};
    if (!error && !(wordExists && wordExists(ObjectStore::WordOf(target.key))))
        error = OssError{403, "AccessDenied", "Avatars are stored only for existing words.", {}};
    const auto maxBytes =
        static_cast<size_t>(std::min(objects.MaxObjectBytes(), grant ? grants->Left(*grant) : INT64_MAX));
    const uint64_t declared =
        req.get_header_value_count("Content-Length") > 0 ? req.get_header_value<uint64_t>("Content-Length") : 0;
    if (!error && declared > maxBytes)
        error = TooLarge(grant.has_value());
    if (error) {
        // A client still sending its body only sees our answer if we take the body first; past the
        // drain limit it is cheaper to drop the connection.
        if (declared > DrainLimit || !reader([](const char*, size_t) { return true; }))
            res.set_header("Connection", "close");
        return SendOssError(req, res, *error);
    }

    std::string body;
    bool tooLarge = false;
    const bool complete = reader([&](const char* data, size_t length) {
        if (body.size() + length > maxBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLarge || !complete) {
        res.set_header("Connection", "close");
        return SendOssError(req, res,
                            tooLarge ? TooLarge(grant.has_value())
                                     : OssError{400, "IncompleteBody", "The request body is incomplete.", {}});
    }

    if (req.get_header_value("Content-MD5") != Crypto::Base64(Crypto::Md5(body)))
        return SendOssError(req, res, {400, "InvalidDigest", "The Content-MD5 you specified is not valid.", {}});
    // Counted before storing, so two uploads under one grant at once cannot both fit in what is left.
    const auto size = static_cast<int64_t>(body.size());
    if (grant && !grants->Spend(*grant, size))
        return SendOssError(req, res, TooLarge(true));

    std::string etag;
    const ObjectStore::PutResult stored = objects.Put(target.key, body, &etag);
    if (grant && stored != ObjectStore::PutResult::Stored)
        grants->Refund(*grant, size);
    switch (stored) {
    case ObjectStore::PutResult::Stored:
        res.set_header("x-oss-request-id", NewRequestId());
        res.set_header("ETag", etag);
        res.set_header("Content-MD5", Crypto::Base64(Crypto::Md5(body)));
        res.status = 200;
        return;
    case ObjectStore::PutResult::BadKey:
        return SendOssError(req, res, {400, "InvalidObjectName", "Object keys are stock/<word id>.jpg.", {}});
    case ObjectStore::PutResult::NotJpeg:
        return SendOssError(req, res, {400, "InvalidArgument", "Avatars must be JPEG images.", {}});
    case ObjectStore::PutResult::TooLarge:
        return SendOssError(req, res,
                            {400, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size.", {}});
    case ObjectStore::PutResult::Failed:
        break;
    }
    std::fprintf(stderr, "object store: could not store %s\n", target.key.c_str());
    SendOssError(req, res, {500, "InternalError", "The object could not be stored.", {}});
}

void HttpServices::Impl::SetUpObjectStore()
{
    // HandlePut enforces the object limit with a proper error; this only bounds what is read at all.
    oss.set_payload_max_length(std::max<size_t>(static_cast<size_t>(config.ossMaxObjectBytes), DrainLimit) +
                               SmallPayload);
    oss.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleGet(req, res); });
    oss.Put(".*", [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        HandlePut(req, res, reader);
    });
    auto notAllowed = [this](const httplib::Request& req, httplib::Response& res) {
        SendOssError(req, res, {405, "MethodNotAllowed", "The specified method is not allowed.", {}});
    };
    oss.Post(".*", notAllowed);
    oss.Delete(".*", notAllowed);
    // Errors raised by the library itself have no body yet and get the XML form here; those sent
    // by SendOssError already have one and are left alone.
    oss.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty())
            return;
        // 413 is the library's answer to a body above the payload limit set at the top.
        if (res.status == 413)
            SendOssError(req, res,
                         {413, "EntityTooLarge", "Your proposed upload exceeds the maximum allowed size.", {}});
        else
            SendOssError(req, res, {res.status, "InvalidRequest", "The request could not be handled.", {}});
    });
}

HttpServices::HttpServices(const ServerConfig& config, AuthStore& auth, WordExists wordExists, UploadGrants* grants,
                           ConnectionGate::TransportFactory transport)
    : m_impl(std::make_unique<Impl>(config, auth, std::move(wordExists), grants, transport))
{
}

HttpServices::~HttpServices()
{
    // The accepting threads have to be joined before the implementation goes: destroying a
    // joinable std::thread ends the process.
    Stop();
}

std::string HttpServices::OssAccessKeyId() const
{
    return m_impl->credentials.accessKeyId;
}

bool HttpServices::Start(std::string* error)
{
    Impl& impl = *m_impl;
    if (!impl.running.empty())
        return true;
    auto fail = [&](std::string message) {
        Stop();
        m_lastError = std::move(message);
        if (error)
            *error = m_lastError;
        return false;
    };

    if (!impl.routesReady) {
        std::string credentialError;
        auto credentials = OssCredentials::Resolve(impl.config, &credentialError);
        if (!credentials)
            return fail(credentialError);
        impl.credentials = std::move(*credentials);
        impl.SetUpApi();
        impl.SetUpContent();
        impl.SetUpObjectStore();
        impl.routesReady = true;
    }

    const struct
    {
        GuardedServer* server;
        int port;
        const char* name;
    } services[] = {{&impl.api, impl.config.apiPort, "sign-in API"},
                    {&impl.contentServer, impl.config.contentPort, "content host"},
                    {&impl.oss, impl.config.ossPort, "object store"}};

    for (const auto& service : services) {
        if (!service.server->Bind(impl.config.host, service.port))
            return fail("cannot listen on " + impl.config.host + ":" + std::to_string(service.port) + " (" +
                        service.name + ")");
        service.server->Start();
        impl.running.push_back(service.server);
    }
    m_lastError.clear();
    if (!impl.content.HasRoot())
        std::fprintf(stderr, "HTTP: content folder '%s' not found; the content host answers 404 to everything\n",
                     impl.config.contentDir.c_str());
    std::printf("HTTP: sign-in API on %s:%d, content host on %s:%d (%s), object store on %s:%d (bucket %s)\n",
                impl.config.host.c_str(), impl.config.apiPort, impl.config.host.c_str(), impl.config.contentPort,
                impl.config.contentDir.empty() ? "no folder" : impl.config.contentDir.c_str(), impl.config.host.c_str(),
                impl.config.ossPort, impl.config.ossBucket.c_str());
    std::fflush(stdout);
    return true;
}

void HttpServices::Stop()
{
    for (GuardedServer* server : m_impl->running)
        server->Stop();
    m_impl->running.clear();
}
