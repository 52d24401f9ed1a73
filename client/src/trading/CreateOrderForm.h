#pragma once

#include "main.pb.h"
#include "trading/OrderTicket.h"
#include "trading/TicketLevelRow.h"
#include "ui/Elements.h"
#include "ui/Form.h"
#include "ui/Prefab.h"

#include <QDeadlineTimer>
#include <QString>

#include <cstdint>
#include <optional>

// A limit order on a listed word: the player types a price and an amount, sees the total, the fee
// and what the order costs (or brings in), and confirms. Buying and selling differ only in IsBuy();
// each has its own catalogue entry and layout. The ticket starts at the price the order would meet,
// steps it a thousandth at a time, says how much the player can buy or sell and takes a quarter,
// half or all of it, shows the word's five levels a side, and warns while typing of an order the
// server would refuse; the server still decides.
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
    // What the ticket sees wrong with the order as typed.
    OrderTicket::Refusal Refusal() const { return m_Refusal; }
    // How much the player can buy at `price` (the balance, fee included) or sell (the free shares),
    // none when it could not be learnt.
    std::optional<int64_t> Most(int64_t price) const;

  protected:
    void OnInit(std::any userData) override;
    void OnOpen(const StockDetail& input) override;

  private:
    void OnCloseButton() { Close(); }
    void OnPriceDown() { StepPrice(-1); }
    void OnPriceUp() { StepPrice(1); }
    void OnQuarter() { TakePart(1, 4); }
    void OnHalf() { TakePart(1, 2); }
    void OnAll() { TakePart(1, 1); }

    void StepPrice(int direction);
    void TakePart(int numerator, int denominator);
    // What the ticket asks of the server at each opening, once the form is filled.
    QCoro::Task<> Load();
    // The balance or the free shares.
    QCoro::Task<> LoadMost();
    // When the game day ends, on a server that says.
    QCoro::Task<> LoadDayEnd();
    void FillLevels();
    // The typed price in raw money when it reads as one, else none.
    std::optional<int64_t> TypedPrice() const;
    // The most line, the warning and the confirm button's look, after each verification.
    void UpdateTicket();

    ui::Label txtStockName{this, "Card/StockName"};
    ui::Input inputPrice{this, "Card/PriceInput"};
    ui::Input inputAmount{this, "Card/AmountInput"};
    ui::Button btnConfirm{this, "Card/ConfirmButton", ZISHI_SUBMIT(CreateOrderForm, OnConfirm)};
    ui::Button btnClose{this, "Card/CloseButton", ZISHI_HANDLER(CreateOrderForm, OnCloseButton)};
    ui::Label txtStockHint{this, "Card/StockHint"};
    ui::Label txtOrderHint{this, "Card/OrderHint"};
    ui::Button btnPriceDown{this, "Card/PriceDown", ZISHI_HANDLER(CreateOrderForm, OnPriceDown)};
    ui::Button btnPriceUp{this, "Card/PriceUp", ZISHI_HANDLER(CreateOrderForm, OnPriceUp)};
    ui::Button btnQuarter{this, "Card/Quarter", ZISHI_HANDLER(CreateOrderForm, OnQuarter)};
    ui::Button btnHalf{this, "Card/Half", ZISHI_HANDLER(CreateOrderForm, OnHalf)};
    ui::Button btnAll{this, "Card/All", ZISHI_HANDLER(CreateOrderForm, OnAll)};
    ui::Label txtMost{this, "Card/MostLine"};
    ui::Label txtWarning{this, "Card/Warning"};
    ui::Label txtLast{this, "Card/Levels/Last"};
    ui::Label txtValidity{this, "Card/Validity"};
    ui::Node sellLevels{this, "Card/Levels/Sell"};
    ui::Node buyLevels{this, "Card/Levels/Buy"};
    ui::Prefab<TicketLevelRow> levelRow{this, "TicketLevel"};
    StockDetail data;
    bool isValid = false;
    int64_t dataPrice = 0;
    int64_t dataAmount = 0;
    std::optional<int64_t> m_Balance; // buying: the balance free to spend
    std::optional<int64_t> m_Free;    // selling: the shares not in other sell orders
    OrderTicket::Refusal m_Refusal = OrderTicket::Refusal::None;
    std::optional<QDeadlineTimer> m_DayEnd;
};
