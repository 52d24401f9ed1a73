/*
 * Sends requests from a WebRequestComponent to a local HTTP host and checks the events they put on
 * the bus. SetUp gives the host a normal body, an empty one, a server error and a path that does
 * not reply. Recorders collect the start, success and failure events, and tests match these to
 * requests by serial id because replies may arrive in a different order.
 */
#include "framework_io_support.h"

#include "framework/WebRequestComponent.h"
#include "framework/WebRequestFailureEventArgs.h"
#include "framework/WebRequestStartEventArgs.h"
#include "framework/WebRequestSuccessEventArgs.h"

#include <gtest/gtest.h>

using fw::WebRequestComponent;

namespace {

class WebRequestTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_Web.SetEventComponent(&m_Events);
        m_Host.Set("/Announcement/Version.txt", 200, "3");
        m_Host.Set("/empty", 200, "");
        m_Host.Set("/broken", 500, "server exploded");
        m_Host.Hang("/slow");
    }

    // The result points into m_Failed.received, so use it before more events are pumped. Null
    // means that no failure with this id has been recorded.
    const fw::WebRequestFailureEventArgs* FailureOf(int serialId) const
    {
        for (const auto& f : m_Failed.received)
            if (f.SerialId == serialId)
                return &f;
        return nullptr;
    }

    iotest::HttpHost m_Host{QStringLiteral("127.0.0.42")};
    fw::EventComponent m_Events;
    WebRequestComponent m_Web;
    // The recorders are built from m_Events and must be declared after it, since members are
    // initialised in declaration order.
    iotest::Recorder<fw::WebRequestStartEventArgs> m_Started{m_Events};
    iotest::Recorder<fw::WebRequestSuccessEventArgs> m_Succeeded{m_Events};
    iotest::Recorder<fw::WebRequestFailureEventArgs> m_Failed{m_Events};
};

TEST_F(WebRequestTest, ReplyBodyArrivesOnTheBusWithItsUserData)
{
    const int a = m_Web.AddWebRequest(m_Host.BaseUri() + "/Announcement/Version.txt", std::any(QString("mine")));
    // A 200 reply without a body is a success with empty Bytes, not a failure.
    const int b = m_Web.AddWebRequest(m_Host.BaseUri() + "/empty");
    EXPECT_NE(a, b);
    EXPECT_TRUE(m_Succeeded.received.empty());
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Succeeded.received.size() == 2; }));
    EXPECT_EQ(m_Started.received.size(), 2);
    for (const auto& s : m_Succeeded.received) {
        if (s.SerialId == a) {
            EXPECT_EQ(s.Bytes, "3");
            EXPECT_EQ(std::any_cast<QString>(s.UserData), "mine");
            EXPECT_EQ(s.StatusCode, 200);
        } else {
            EXPECT_EQ(s.SerialId, b);
            EXPECT_TRUE(s.Bytes.isEmpty());
        }
    }
    EXPECT_TRUE(m_Failed.received.empty());
    EXPECT_EQ(m_Web.WorkingWebRequestCount(), 0);
}

// Status 0 marks requests that got no HTTP reply: a timeout, an unusable address or a refused
// connection. Each carries its own address as user data, so a mix-up between requests would show.
TEST_F(WebRequestTest, EveryUnfinishedOrRefusedRequestIsAFailure)
{
    // Set before any request is added, so that "/slow" gives up well within the wait below.
    m_Web.SetTimeout(0.3f);
    struct Case
    {
        QString uri;
        int status;
        const char* message;
    } cases[] = {
        {m_Host.BaseUri() + "/nothing-here", 404, ""}, {m_Host.BaseUri() + "/broken", 500, ""},
        {m_Host.BaseUri() + "/slow", 0, "timed out"},  {"not a uri at all", 0, "invalid"},
        {"file:///etc/passwd", 0, "invalid"},          {"http://127.0.0.1:1/refused", 0, ""},
    };
    std::vector<int> ids;
    for (const Case& c : cases)
        ids.push_back(m_Web.AddWebRequest(c.uri, std::any(c.uri)));
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Failed.received.size() == std::size(cases); }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto* failure = FailureOf(ids[i]);
        ASSERT_NE(failure, nullptr) << cases[i].uri.toStdString();
        EXPECT_EQ(failure->Uri, cases[i].uri);
        EXPECT_EQ(failure->StatusCode, cases[i].status) << cases[i].uri.toStdString();
        EXPECT_FALSE(failure->ErrorMessage.isEmpty());
        // An empty expected text is contained in any string, so for those cases the check above
        // for a non-empty message is the one that counts.
        EXPECT_TRUE(failure->ErrorMessage.contains(cases[i].message)) << failure->ErrorMessage.toStdString();
        EXPECT_EQ(std::any_cast<QString>(failure->UserData), cases[i].uri);
    }
    EXPECT_TRUE(m_Succeeded.received.empty());
}

TEST_F(WebRequestTest, RemovedRequestRaisesNothingMore)
{
    const int id = m_Web.AddWebRequest(m_Host.BaseUri() + "/slow");
    // Waits until the host has seen the request, so that the removal hits one that is under way
    // and not one still queued.
    ASSERT_TRUE(iotest::PumpUntil([&] { return m_Host.Requests("/slow") == 1; }));
    EXPECT_TRUE(m_Web.RemoveWebRequest(id));
    EXPECT_FALSE(m_Web.RemoveWebRequest(id));
    // Gives a late event time to turn up before the lists are checked for being empty.
    iotest::PumpFrames(20);
    EXPECT_TRUE(m_Failed.received.empty());
    EXPECT_TRUE(m_Succeeded.received.empty());
}

} // namespace
