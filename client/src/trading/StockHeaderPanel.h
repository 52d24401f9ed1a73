#pragma once

#include "main.pb.h"
#include "trading/StockAvatar.h"
#include "ui/Elements.h"
#include "ui/UGuiComponent.h"

#include <memory>

// The word's header card: seal or picture, name, code, status line and description. For the
// word's owner the picture is a button that replaces it, and an edit button opens the word's form.
class StockHeaderPanel : public UGuiComponent
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using StockInfo = com::brindlecove::grpc::service::StockInfo;

    StockHeaderPanel();
    ~StockHeaderPanel() override;

    // Nothing of the word shown before, and the code of word `id` while it loads.
    void Clear(int id);
    // The word as it was loaded; `owner` when the signed-in player created it.
    void Show(const StockDetail& detail, bool owner);

    bool IsOwner() const { return m_Owner; }
    StockAvatar& Avatar() { return *m_Avatar; }

  protected:
    void OnAttached() override;

  private:
    void OnIcon();
    void OnManage();

    ui::Image imgIcon{this, "Icon/Image"};
    ui::Label txtGlyph{this, "Icon/Glyph"};
    ui::Label txtName{this, "Name"};
    ui::Label txtDescription{this, "Description"};
    ui::Label txtCode{this, "Code"};
    ui::Label txtStatus{this, "Status"};
    ui::Button btnIcon{this, "Icon", ZISHI_HANDLER(StockHeaderPanel, OnIcon)};
    ui::Button btnManage{this, "Manage", ZISHI_HANDLER(StockHeaderPanel, OnManage)};

    std::unique_ptr<StockAvatar> m_Avatar;
    // What the buttons act on: the loaded word, null until one is shown.
    std::unique_ptr<StockInfo> m_Info;
    bool m_Owner = false;
};
