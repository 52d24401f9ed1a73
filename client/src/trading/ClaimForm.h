#pragma once

#include "main.pb.h"
#include "ui/Elements.h"
#include "ui/Form.h"

#include <QString>

#include <cstdint>

// Subscribes shares of a word that raises funds, prepares or runs an additional issue: the player
// types the number of shares and sees the cost at the price of the word's last load.
class ClaimForm : public ui::Form<ClaimForm, com::brindlecove::grpc::service::StockDetail>
{
  public:
    static constexpr UIFormId Id = UIFormId::ClaimForm;
    using StockDetail = com::brindlecove::grpc::service::StockDetail;

    static constexpr double MinAmount = 0.001;
    static constexpr double MaxAmount = 10000000;

    // "\n剩余申购量：50000\n你可以申购：1000"
    static QString RestLines(const StockDetail& detail);

    void OnVerify();
    QCoro::Task<> OnConfirm();

    bool IsValid() const { return isValid; }
    int64_t DataPrice() const { return dataPrice; }
    int64_t DataAmount() const { return dataAmount; }

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const StockDetail& input) override;

  private:
    void OnCloseButton() { Close(); }

    ui::Label txtStockName{this, "Card/StockName"};
    ui::Label txtPrice{this, "Card/PriceRow/Price"};
    ui::Input inputAmount{this, "Card/AmountInput"};
    ui::Button btnConfirm{this, "Card/ConfirmButton", ZISHI_SUBMIT(ClaimForm, OnConfirm)};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(ClaimForm, OnCloseButton)};
    ui::Label txtHint{this, "Card/Hint"};
    StockDetail data;
    bool isValid = false;
    int64_t dataPrice = 0;
    int64_t dataAmount = 0;
};
