#pragma once

#include "net/AccountClient.h"
#include "ui/Elements.h"
#include "ui/Form.h"
#include "ui/Property.h"
#include "ui/RecyclingList.h"
#include "ui/RowModel.h"

#include <QList>

#include <vector>

// One message of the inbox, a row the inbox's view makes: its text and the moment it was written,
// in the device's time zone.
class MessageItem : public UGuiComponent
{
  public:
    using MessageInfo = com::brindlecove::grpc::service::MessageInfo;
    using Model = ui::RowModel<MessageInfo>;

    // The roles the row's layout takes.
    static std::vector<Model::Role> Roles();
    QString Content() const { return txtContent.Text(); }
    QString Time() const { return txtTime.Text(); }

    // "2026-12-23 18:05" for the moment `ms` (milliseconds since 1970 UTC) on this device's clock.
    static QString TimeText(int64_t ms);

  private:
    ui::Label txtContent{this, "Content"};
    ui::Label txtTime{this, "Time"};
};

// The player's inbox: what the server wrote to the player (gifts received, words reviewed, listed
// or failed) and what the live market told of the player's own orders and claims (fills, expiries,
// settlements), newest first. Opening it reads them all.
class InformationForm : public ui::Form<InformationForm>
{
  public:
    static constexpr UIFormId Id = UIFormId::InformationForm;
    // The inbox shows the newest messages up to this. The extension hands them out in one call; the
    // game's protocol one per call, which are sent this many at a time.
    static constexpr int MaxMessages = 50;
    static constexpr int IndexesAtOnce = 10;

    InformationForm();
    ~InformationForm() override;

    // The rows the view shows now, newest first, and every message fetched.
    QList<MessageItem*> Items() const { return list.Rows(); }
    const MessageItem::Model& Messages() const { return m_Messages; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen() override;

  private:
    QCoro::Task<> Fetch();
    QCoro::Task<std::vector<MessageItem::MessageInfo>> FetchOneByOne();
    void OnCloseButton() { Close(); }

    ui::Button btnClose{this, "Window/CloseButton", ZISHI_HANDLER(InformationForm, OnCloseButton)};
    ui::Node noResultHint{this, "Window/NoResultHint"};
    ui::RecyclingList<MessageItem> list{this, "Window/Scroll/List", "MessageItem(Clone)"};
    ui::Property<double> scrollY{this, "Window/Scroll/List", "contentY"};
    MessageItem::Model m_Messages;
};
