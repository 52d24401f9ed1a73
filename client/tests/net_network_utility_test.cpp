/*
 * Checks the client's HTTP GET helper and its URL escaping. The fixture runs a fake host on the
 * API port and points the global server address at it, so GetApi reaches that host, while Get
 * takes a whole URL. The calls are coroutines, and QCoro::waitFor runs the Qt event loop until one
 * is done. Three outcomes are kept apart: a finished request gives its body whatever the status,
 * an unfinished one gives nullopt and an error line, and an unusable URL throws.
 */
#include <gtest/gtest.h>

#include "core/Constant.h"
#include "engine/Log.h"
#include "net/NetworkUtility.h"
#include "net/WebUtility.h"
#include "support/FakeHttpHost.h"

#include <QCoro/QCoroTask>
#include <QTimer>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Lines logged at `level` ("WARNING", "ERROR") since the history was cleared.
QStringList Logged(const char* level)
{
    QStringList out;
    const QString tag = QStringLiteral("[%1] ").arg(QLatin1String(level));
    for (const QString& line : Log::LastLines(2000)) {
        // The tag may follow other text in the line; everything up to its end is cut off, so tests
        // compare the bare message.
        const int at = line.indexOf(tag);
        if (at >= 0)
            out << line.mid(at + tag.size());
    }
    return out;
}

std::optional<QString> Fetch(const QString& url)
{
    return QCoro::waitFor(NetworkUtility::Get(url));
}

class NetworkUtilityTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        Log::ClearHistory();
        api.Start();
        // The address is global to the program, so it is saved here and put back in TearDown for
        // the tests that follow.
        m_SavedIp = Constant::Setting::ServerIp;
        Constant::Setting::ServerIp = TestHost::QAddress();
    }
    void TearDown() override
    {
        Constant::Setting::ServerIp = m_SavedIp;
        // The timeout is shared as well, and one test shortens it to 400 ms.
        NetworkUtility::SetTransferTimeout(10s);
    }

    // It listens on the same port constant that the API address uses, so GetApi needs no change
    // besides the server address.
    FakeHttpHost api{Constant::Setting::ApiPort};

  private:
    QString m_SavedIp;
};

} // namespace

TEST_F(NetworkUtilityTest, FinishedRequestReturnsItsBodyWhateverTheStatus)
{
    struct Case
    {
        int status;
        std::string body;
        bool warns;
    };
    // Only the status decides on the warning: an error text sent with 200 logs nothing, while 404
    // and 500 warn once and still hand over their body.
    const Case cases[] = {
        {200, "0", false},           {200, "1", false},         {200, "", false}, {200, "手机号码格式不正确", false},
        {404, "no such page", true}, {500, "服务器错误", true},
    };
    for (const Case& c : cases) {
        Log::ClearHistory();
        api.Route("/api/smsRequest", c.status, c.body);
        const auto body = QCoro::waitFor(NetworkUtility::GetApi(QStringLiteral("/smsRequest?phone=13800000000")));
        ASSERT_TRUE(body.has_value()) << c.status << " " << c.body;
        EXPECT_EQ(*body, QString::fromStdString(c.body));
        // An empty body must come back as an empty string that is not null, so it stays distinct
        // from a missing text.
        EXPECT_FALSE(body->isNull());
        EXPECT_TRUE(Logged("ERROR").isEmpty());
        EXPECT_EQ(Logged("WARNING").size(), c.warns ? 1 : 0) << c.status;
    }
    // Each round clears the log, so what is left belongs to the last case, status 500.
    const QStringList warnings = Logged("WARNING");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0], QStringLiteral("Request finished Successfully, but the server sent an error. "
                                          "Status Code: 500-Internal Server Error Message: 服务器错误"));
}

TEST_F(NetworkUtilityTest, ApiPathCarriesTheEscapedQuery)
{
    api.Route("/api/login", 200, "token-abc");
    // Only the values are escaped, not the separators. The & inside 12&34 becomes %26; left as it
    // is, it would end the code parameter after 12.
    const QString uri = QStringLiteral("/login?phone=") + WebUtility::EscapeString(QStringLiteral("+86 138-0000")) +
                        QStringLiteral("&code=") + WebUtility::EscapeString(QStringLiteral("12&34"));
    EXPECT_EQ(NetworkUtility::ApiUrl(uri), QStringLiteral("http://%1:9899/api%2").arg(TestHost::QAddress(), uri));
    EXPECT_EQ(QCoro::waitFor(NetworkUtility::GetApi(uri)), QStringLiteral("token-abc"));

    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/login");
    // The host sees the query exactly as escaped: building and sending the URL must neither decode
    // it nor escape it twice.
    EXPECT_EQ(requests[0].query, "phone=%2B86%20138-0000&code=12%2634");
}

TEST_F(NetworkUtilityTest, RequestsThatDoNotFinishYieldNothing)
{
    // Short enough to keep the two cases that never answer quick.
    NetworkUtility::SetTransferTimeout(400ms);
    api.SetBehaviour("/hang", FakeHttpHost::Behaviour::Hang);
    api.SetBehaviour("/stall", FakeHttpHost::Behaviour::StallAfterHeaders);
    api.Route("/stall", 200, "never sent");

    struct Case
    {
        QString url;
        const char* level;
        QString line; // the logged line starts with this
    };
    // Three ways not to finish, each with its own message: no connection at all, a connection
    // without an answer, and headers without the body.
    const Case cases[] = {
        {QString::fromStdString("http://" + TestHost::Target(TestHost::ClosedPort) + "/api/smsRequest"), "ERROR",
         QStringLiteral("Request Finished with Error! ")},
        {api.Url("/hang"), "ERROR", QStringLiteral("Connection Timed Out!")},
        {api.Url("/stall"), "ERROR", QStringLiteral("Processing the request Timed Out!")},
    };
    for (const Case& c : cases) {
        Log::ClearHistory();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Fetch(c.url), std::nullopt) << c.url.toStdString();
        // Five seconds is below the 10 s that TearDown restores, so the check also shows that the
        // shortened timeout was applied.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        const QStringList lines = Logged(c.level);
        ASSERT_EQ(lines.size(), 1) << c.url.toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.line)) << lines[0].toStdString();
    }
    // The request is repeated because each round of the loop cleared the log. The entry spans
    // several lines of text but counts as one.
    const QStringList refused = [&] {
        Log::ClearHistory();
        Fetch(cases[0].url);
        return Logged("ERROR");
    }();
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].endsWith(QStringLiteral("\nNo Exception"))) << refused[0].toStdString();
}

TEST_F(NetworkUtilityTest, MainThreadKeepsRunningWhileRequestsArePolled)
{
    api.Route("/slow", 200, "slow");
    api.SetDelay("/slow", 300ms);
    api.Route("/fast", 200, "fast");

    int frames = 0;
    QTimer frame;
    // The timer fires only while the event loop runs, so the count shows whether waiting blocks
    // the thread.
    QObject::connect(&frame, &QTimer::timeout, [&] { ++frames; });
    frame.start(16);

    // Both requests are started before either is awaited, so they overlap.
    auto slow = NetworkUtility::Get(api.Url("/slow"));
    auto fast = NetworkUtility::Get(api.Url("/fast"));
    EXPECT_EQ(QCoro::waitFor(fast), QStringLiteral("fast"));
    EXPECT_EQ(QCoro::waitFor(slow), QStringLiteral("slow"));
    // 300 ms at 16 ms a tick allows about 18; asking for 5 leaves room for a slow machine.
    EXPECT_GE(frames, 5);
}

TEST_F(NetworkUtilityTest, InvalidUrlFailsTheResult)
{
    // Awaited from a coroutine, as callers do: the error reaches the awaiting caller.
    auto rejects = [](QString url) -> QCoro::Task<bool> {
        // The URL is taken by value, so the coroutine owns its copy for as long as it is
        // suspended.
        try {
            co_await NetworkUtility::Get(url);
        } catch (const std::invalid_argument&) {
            co_return true;
        }
        co_return false;
    };
    // No text, no scheme, a scheme other than HTTP, and no host.
    for (const char* url : {"", "not a url", "ftp://example.invalid/x", "http://"})
        EXPECT_TRUE(QCoro::waitFor(rejects(QString::fromLatin1(url)))) << url;
    EXPECT_TRUE(api.Requests().empty());
}

TEST(WebUtility, EscapesEverythingButUnreservedCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"13800000000", "13800000000"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"+86 138-0000", "%2B86%20138-0000"},
        {"a&b=c?d#e/f", "a%26b%3Dc%3Fd%23e%2Ff"},
        {"100%", "100%25"},
        {"中", "%E4%B8%AD"},
    };
    // Each pair is checked in both directions. Escaping works on UTF-8 bytes, so one Chinese
    // character gives three groups.
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(WebUtility::EscapeString(QString::fromUtf8(in)), QString::fromLatin1(out)) << in;
        EXPECT_EQ(WebUtility::UnescapeString(QString::fromLatin1(out)), QString::fromUtf8(in)) << out;
    }
}

TEST(WebUtility, ChineseTextRoundTrips)
{
    const QString text = QStringLiteral("字市 文气+100% 「春」😀");
    const QString escaped = WebUtility::EscapeString(text);
    // The result must be plain ASCII with neither a space nor a plus, which some decoders read as
    // a space. The emoji is two QChars but one code point, so it must be encoded as a whole.
    for (const QChar c : escaped)
        EXPECT_TRUE(c.unicode() < 0x80 && c != QLatin1Char(' ') && c != QLatin1Char('+')) << escaped.toStdString();
    EXPECT_EQ(WebUtility::UnescapeString(escaped), text);
}

// Null is not the same as empty here: the table above accepts an empty string, which escapes to
// itself.
TEST(WebUtility, NullIsAnArgumentError)
{
    EXPECT_THROW(WebUtility::EscapeString(QString()), std::invalid_argument);
    EXPECT_THROW(WebUtility::UnescapeString(QString()), std::invalid_argument);
}
