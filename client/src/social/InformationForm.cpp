#include "social/InformationForm.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"
#include "net/RpcError.h"
#include "social/SocialRpc.h"
#include "ui/Dispatch.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

QString MessageItem::TimeText(int64_t ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QString key = QStringLiteral("Form.Information.Time");
    return GameEntry::Localization ? GameEntry::Localization->GetStringWithArgs(key, {QVariant(local)})
                                   : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

std::vector<MessageItem::Model::Role> MessageItem::Roles()
{
    return {
        {"contentText", [](const MessageInfo& message) { return QVariant(QString::fromStdString(message.content())); }},
        {"timeText", [](const MessageInfo& message) { return QVariant(TimeText(message.time())); }},
    };
}

InformationForm::InformationForm() : m_Messages(MessageItem::Roles()) {}

InformationForm::~InformationForm() = default;

void InformationForm::OnInit(std::any userData)
{
    Form::OnInit(std::move(userData));
    list.SetModel(&m_Messages);
}

void InformationForm::OnOpen()
{
    // Nothing of an earlier opening stays: the rows may be another session's.
    m_Messages.Reset();
    noResultHint.SetVisible(false);
    scrollY.Set(0);
    Dispatch::Run("InformationForm.Fetch", [this] { Fetch(); });
}

void InformationForm::Fetch()
{
    std::vector<MessageItem::MessageInfo> messages;
    // One message per index, newest first; the first index without one is the end of the inbox.
    for (int index = 0; index < MaxMessages; ++index) {
        AccountClient::Num request;
        request.set_value(index);
        AccountClient::MessagePage reply;
        try {
            reply = social::Accounts().getMessages(request);
        } catch (const RpcError& error) {
            if (messages.empty())
                throw;
            // What arrived before the failure is worth showing.
            Log::Error(QStringLiteral("InformationForm.Fetch stopped after %1 messages: %2")
                           .arg(messages.size())
                           .arg(QString::fromStdString(error.what())));
            break;
        }
        if (!reply.has_content())
            break;
        messages.push_back(reply.content());
    }
    int64_t newest = 0;
    for (const auto& message : messages)
        newest = std::max<int64_t>(newest, message.id());
    if (GameEntry::GameData) {
        LiveMarket& live = *GameEntry::GameData->live;
        for (const LiveMarket::Notice& notice : live.Notices()) {
            MessageItem::MessageInfo row;
            row.set_content(notice.text.toStdString());
            row.set_time(notice.timeMs);
            messages.push_back(std::move(row));
        }
        std::stable_sort(messages.begin(), messages.end(),
                         [](const auto& a, const auto& b) { return a.time() > b.time(); });
        live.MarkRead(newest);
    }
    noResultHint.SetVisible(messages.empty());
    m_Messages.Reset(std::move(messages));
    list.Layout();
}
