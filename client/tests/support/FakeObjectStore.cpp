#include "support/FakeObjectStore.h"

#include "platform/OssClient.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <algorithm>
#include <chrono>

FakeObjectStore::FakeObjectStore(std::string host) : m_Host(std::move(host))
{
    const std::string pattern = std::string("/") + Bucket + "/.*";
    auto handler = [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); };
    m_Server.Put(pattern, handler);
    // httplib passes HEAD requests to the GET handlers too, so Handle() tells them apart by the
    // method.
    m_Server.Get(pattern, handler);
    m_Port = m_Server.bind_to_any_port(m_Host);
    m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
    // Waiting for the server to run lets the test use Endpoint() as soon as the constructor
    // returns.
    while (!m_Server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

FakeObjectStore::~FakeObjectStore()
{
    Stop();
}

void FakeObjectStore::Stop()
{
    // The client keeps its connection for the next request; the server's worker would wait it out.
    platform::OssClient::CloseIdleConnections();
    m_Server.stop();
    if (m_Thread.joinable())
        m_Thread.join();
}

QString FakeObjectStore::Endpoint() const
{
    return QStringLiteral("http://%1:%2").arg(QString::fromStdString(m_Host)).arg(m_Port);
}

void FakeObjectStore::SetObject(const std::string& key, const std::string& content)
{
    std::lock_guard lock(m_Mutex);
    m_Objects[key] = content;
}

void FakeObjectStore::RemoveObject(const std::string& key)
{
    std::lock_guard lock(m_Mutex);
    m_Objects.erase(key);
}

std::optional<std::string> FakeObjectStore::Object(const std::string& key) const
{
    std::lock_guard lock(m_Mutex);
    auto it = m_Objects.find(key);
    if (it == m_Objects.end())
        return std::nullopt;
    return it->second;
}

QString FakeObjectStore::ETagOf(const std::string& key) const
{
    // Object() takes the lock itself and returns a copy; m_Mutex is not recursive, so it must not
    // be held here.
    const auto content = Object(key);
    if (!content)
        return {};
    const std::string quoted = QuotedETag(*content);
    // Drops the two quotes: 34 characters become the 32 hex digits.
    return QString::fromStdString(quoted.substr(1, quoted.size() - 2));
}

std::string FakeObjectStore::TypeOf(const std::string& key) const
{
    // Types come only from the Content-Type of a PUT; SetObject() records none.
    std::lock_guard lock(m_Mutex);
    auto it = m_Types.find(key);
    return it == m_Types.end() ? std::string() : it->second;
}

void FakeObjectStore::FailWith(int status, const std::string& code)
{
    std::lock_guard lock(m_Mutex);
    m_FailStatus = status;
    m_FailCode = code;
}

void FakeObjectStore::SetDelay(int ms)
{
    std::lock_guard lock(m_Mutex);
    m_DelayMs = ms;
}

std::vector<std::string> FakeObjectStore::Requests() const
{
    std::lock_guard lock(m_Mutex);
    return m_Requests;
}

void FakeObjectStore::ClearRequests()
{
    std::lock_guard lock(m_Mutex);
    m_Requests.clear();
}

std::string FakeObjectStore::QuotedETag(const std::string& content)
{
    return "\"" +
           QCryptographicHash::hash(QByteArray::fromStdString(content), QCryptographicHash::Md5)
               .toHex()
               .toUpper()
               .toStdString() +
           "\"";
}

void FakeObjectStore::Handle(const httplib::Request& request, httplib::Response& response)
{
    std::unique_lock lock(m_Mutex);
    m_Requests.push_back(request.method + " " + request.path);
    if (m_DelayMs) {
        const int delay = m_DelayMs;
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        lock.lock();
    }
    if (m_FailStatus) {
        Fail(response, m_FailStatus, m_FailCode);
        return;
    }
    const std::string prefix = std::string("/") + Bucket + "/";
    const std::string key = request.path.substr(prefix.size());
    const bool granted = !m_Grant.token.empty() && request.get_header_value("x-oss-security-token") == m_Grant.token;
    if (!Authorized(request, prefix + key, granted ? m_Grant.id : Id, granted ? m_Grant.secret : Secret)) {
        Fail(response, 403, "SignatureDoesNotMatch");
        return;
    }
    if (request.method == "PUT" && !m_Grant.token.empty() && !granted) {
        Fail(response, 403, "AccessDenied");
        return;
    }
    if (request.method == "PUT") {
        m_Objects[key] = request.body;
        m_Types[key] = request.get_header_value("Content-Type");
        response.set_header("ETag", QuotedETag(request.body));
        return;
    }
    auto it = m_Objects.find(key);
    if (it == m_Objects.end()) {
        Fail(response, 404, "NoSuchKey");
        return;
    }
    response.set_header("ETag", QuotedETag(it->second));
    if (request.method == "GET")
        response.set_content(it->second, "image/jpeg");
    else
        response.set_header("Content-Length", std::to_string(it->second.size()));
}

void FakeObjectStore::Fail(httplib::Response& response, int status, const std::string& code)
{
    response.status = status;
    response.set_header("x-oss-request-id", "REQ" + std::to_string(status));
    // A HEAD or a missing key gets no document, as the real store answers.
    if (status != 404)
        response.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>" + code +
                                 "</Code><Message>refused</Message><RequestId>REQ</RequestId><HostId>" + Bucket +
                                 ".loopback</HostId></Error>",
                             "application/xml");
}

void FakeObjectStore::RequireGrant(std::string id, std::string secret, std::string token)
{
    std::lock_guard lock(m_Mutex);
    m_Grant = {std::move(id), std::move(secret), std::move(token)};
}

bool FakeObjectStore::Authorized(const httplib::Request& request, const std::string& resource, const std::string& id,
                                 const std::string& secret)
{
    std::string ossHeaders;
    for (const auto& [name, value] :
         std::map<std::string, std::string>(request.headers.begin(), request.headers.end())) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower.rfind("x-oss-", 0) == 0)
            ossHeaders += lower + ":" + value + "\n";
    }
    const std::string toSign = request.method + "\n" + request.get_header_value("Content-MD5") + "\n" +
                               request.get_header_value("Content-Type") + "\n" + request.get_header_value("Date") +
                               "\n" + ossHeaders + resource;
    const QByteArray signature =
        QMessageAuthenticationCode::hash(QByteArray::fromStdString(toSign), QByteArray::fromStdString(secret),
                                         QCryptographicHash::Sha1)
            .toBase64();
    if (request.method == "PUT" &&
        request.get_header_value("Content-MD5") !=
            QCryptographicHash::hash(QByteArray::fromStdString(request.body), QCryptographicHash::Md5)
                .toBase64()
                .toStdString())
        return false;
    return request.get_header_value("Authorization") == "OSS " + id + ":" + signature.toStdString();
}
