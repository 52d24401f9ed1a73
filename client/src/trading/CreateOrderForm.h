#pragma once

#include "main.pb.h"
#include "ui/Elements.h"
#include "ui/Form.h"

#include <QString>

#include <cstdint>

// A limit order on a listed word: the player types a price and an amount, sees the total, the fee
// and what the order costs (or brings in), and confirms. Buying and selling differ only in IsBuy();
// each has its own catalogue entry and layout.
class CreateOrderForm : public ui::Form<CreateOrderForm, com::brindlecove::grpc::service::StockDetail>
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;

    static constexpr double MinPrice = 0.001;
    static constexpr double MaxPrice = 100000;
    static constexpr int PriceDecimals = 3;
    static constexpr double MinAmount = 0.001;
    static constexpr double MaxAmount = 10000000;

    // The outcome of checking the two typed texts: the dictionary key of the hint when refused;
    // otherwise the figures of the order, in currency units, and what is sent.
    struct Verification
    {
        bool valid = false;
        QString refusalKey;
        double total = 0;
        double fee = 0;
        // What a buyer pays (total + fee) or a seller receives (total − fee).
        double sum = 0;
        int64_t price = 0; // raw money
        int64_t amount = 0;
    };
    static Verification Verify(const QString& priceText, const QString& amountText, bool isBuy);

    virtual bool IsBuy() const { return true; }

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
    ui::Input inputPrice{this, "Card/PriceInput"};
    ui::Input inputAmount{this, "Card/AmountInput"};
    ui::Button btnConfirm{this, "Card/ConfirmButton", ZISHI_SUBMIT(CreateOrderForm, OnConfirm)};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(CreateOrderForm, OnCloseButton)};
    ui::Label txtStockHint{this, "Card/StockHint"};
    ui::Label txtOrderHint{this, "Card/OrderHint"};
    StockDetail data;
    bool isValid = false;
    int64_t dataPrice = 0;
    int64_t dataAmount = 0;
};
