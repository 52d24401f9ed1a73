#pragma once

#include "main.pb.h"
#include "trading/PlainRow.h"
#include "ui/Elements.h"
#include "ui/Prefab.h"
#include "ui/UGuiComponent.h"

#include <optional>

// Both sides of the word's book: the asks stacked upwards from the spread, so the best one sits next
// to it, the bids below; each level with its volume and a bar of its depth, coloured against the
// previous close while the word trades. A side without levels shows one "none" row.
class OrderBookPanel : public UGuiComponent
{
  public:
    using StockDetail = com::brindlecove::grpc::service::StockDetail;
    using Levels = google::protobuf::RepeatedPtrField<com::brindlecove::grpc::service::PendingPrice>;

    void Clear();
    // The book of a loaded word.
    void Show(const StockDetail& detail);
    // Levels best first; with `previousClose` (a word that trades) their prices are coloured by it.
    void ShowLevels(const Levels& asks, const Levels& bids, std::optional<int64_t> previousClose);

  private:
    void FillSide(const ui::Node& side, const Levels& levels, bool buySide, std::optional<int64_t> previousClose);

    ui::Node sellPrices{this, "Sell"};
    ui::Node buyPrices{this, "Buy"};
    ui::Label txtSpread{this, "Spread/Text"};
    ui::Prefab<PlainRow> bookRow{this, "OrderBookRow"};
};
