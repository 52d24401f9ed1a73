#include "social/InformationForm.h"

#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/Log.h"
#include "framework/LocalizationComponent.h"
#include "net/RpcComponent.h"
#include "net/RpcError.h"
#include "ui/Dispatch.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <vector>

QString MessageItem::TimeText(int64_t ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
    const QString key = QStringLiteral("Form.Information.Time");
    // The localization entry decides the format when that component exists; otherwise the fixed
    // pattern is used.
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
    Dispatch::Start("InformationForm.Fetch", [this] { return Fetch(); });
}

QCoro::Task<> InformationForm::Fetch()
{
    std::vector<MessageItem::MessageInfo> messages;
    bool paged = false;
    const GameDataComponent* data = GameEntry::GameData;
    if (data && data->marketExtension) {
        MarketClient::InboxRequest request;
        request.set_limit(MaxMessages);
        try {
            const MarketClient::Inbox inbox = co_await Scoped(RpcComponent::Current().MarketClient().inbox(request));
            for (const auto& message : inbox.messages()) {
                MessageItem::MessageInfo& info = messages.emplace_back();
                info.set_id(message.id());
                info.set_content(message.content());
                info.set_time(message.time());
            }
            paged = true;
        } catch (const RpcError& error) {
            // An extension from before the paged inbox: the game's way below.
            if (error.Code() != grpc::StatusCode::UNIMPLEMENTED)
                throw;
        }
    }
    if (!paged)
        messages = co_await FetchOneByOne();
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

QCoro::Task<std::vector<MessageItem::MessageInfo>> InformationForm::FetchOneByOne()
{
    std::vector<MessageItem::MessageInfo> messages;
    AccountClient& accounts = RpcComponent::Current().AccountClient();
    // One message per index, newest first; the first index without one is the end of the inbox. The
    // indexes of a batch are asked at once.
    for (int first = 0; first < MaxMessages; first += IndexesAtOnce) {
        std::vector<QCoro::Task<AccountClient::MessagePage>> batch;
        for (int index = first; index < std::min(first + IndexesAtOnce, MaxMessages); ++index) {
            AccountClient::Num request;
            request.set_value(index);
            batch.push_back(Scoped(accounts.getMessages(request)));
        }
        for (QCoro::Task<AccountClient::MessagePage>& call : batch) {
            AccountClient::MessagePage reply;
            std::exception_ptr failure;
            try {
                reply = co_await std::move(call);
            } catch (const RpcError&) {
                failure = std::current_exception();
            }
            if (failure) {
                if (messages.empty())
                    std::rethrow_exception(failure);
                // What arrived before the failure is worth showing.
                try {
                    std::rethrow_exception(failure);
                } catch (const RpcError& error) {
                    Log::Error(QStringLiteral("InformationForm.Fetch stopped after %1 messages: %2")
                                   .arg(messages.size())
                                   .arg(QString::fromStdString(error.what())));
                }
                co_return messages;
            }
            if (!reply.has_content())
                co_return messages;
            messages.push_back(reply.content());
        }
    }
    co_return messages;
}
