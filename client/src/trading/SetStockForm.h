#pragma once

#include "main.pb.h"
#include "ui/Elements.h"
#include "ui/Form.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

// Creates a word (no input) or edits one the player owns (its StockInfo): name, topic, title and
// description. The server reviews new words and holds every rule; the form checks only what the
// server would refuse for its length or characters, so the player hears it before anything is sent.
class SetStockForm : public ui::Form<SetStockForm, std::optional<com::brindlecove::grpc::service::StockInfo>>
{
  public:
    using StockInfo = com::brindlecove::grpc::service::StockInfo;
    using TopicInfo = com::brindlecove::grpc::service::TopicInfo;
    using Request = com::brindlecove::grpc::service::SetStockForm;
    static constexpr UIFormId Id = UIFormId::SetStockForm;

    // The server's limits, in characters (code points), not UTF-16 units.
    static constexpr int MaxNameLength = 8;
    static constexpr int MaxTitleLength = 32;
    static constexpr int MaxDescriptionLength = 500;

    static inline const QString NoTopicText = QStringLiteral("请选择");
    static inline const QString NoNameText = QStringLiteral("请输入文字名");
    static inline const QString CreatedText = QStringLiteral("创建成功，请等待审核！");
    static inline const QString EditedText = QStringLiteral("修改成功！");

    // The dictionary key of the first thing the server would refuse in these texts, or nothing.
    // The name is checked only when it is sent, that is when creating.
    static std::optional<QString> CheckInput(const QString& name, const QString& title, const QString& description,
                                             bool creating);
    static int Length(const QString& text) { return int(text.toUcs4().size()); }

    int DataTopic() const { return dataTopic; }
    bool IsEditing() const { return stock.has_value(); }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const std::optional<StockInfo>& input) override;

  private:
    QCoro::Task<> OnConfirm();
    void OnTopicSelect(int index);
    void OnBack() { Close(); }
    // The options of this opening, from the topic catalogue as it is now.
    void RebuildTopics();
    void UpdateCounters();

    ui::Label title{this, "TopBar/Title"};
    ui::Input inputStockName{this, "Scroll/Fields/Name/Input"};
    ui::Input inputTitle{this, "Scroll/Fields/Title/Input"};
    ui::Input inputDescription{this, "Scroll/Fields/Description/Input"};
    ui::Button buttonConfirm{this, "Bottom/ConfirmButton", ZISHI_SUBMIT(SetStockForm, OnConfirm)};
    ui::Dropdown dropdownTopic{this, "Scroll/Fields/Topic/Dropdown"};
    ui::Button btnBack{this, "TopBar/BackButton", ZISHI_HANDLER(SetStockForm, OnBack)};
    ui::Label txtNameCounter{this, "Scroll/Fields/Name/Counter"};
    ui::Label txtTitleCounter{this, "Scroll/Fields/Title/Counter"};
    ui::Label txtDescriptionCounter{this, "Scroll/Fields/Description/Counter"};
    ui::Node nameLocked{this, "Scroll/Fields/Name/Locked"};
    ui::Node createNotice{this, "Scroll/Fields/Notice"};

    int dataTopic = 0;
    std::optional<StockInfo> stock;
    std::map<int, std::shared_ptr<TopicInfo>> topicMap;
};
