#pragma once

// Between the wire and the game: requests into the game's plain forms, its plain results into
// replies. With the services, the only code that knows the generated messages.

#include "game/GameResults.h"
#include "main.pb.h"

namespace pb = com::brindlecove::grpc::service;

namespace Views {
Forms::Page PageOf(const pb::Pager& p);
Forms::Order OrderOf(const pb::CreateOrderForm& f);
Forms::Claim ClaimOf(const pb::CreateClaimForm& f);
Forms::Word WordOf(const pb::SetStockForm& f);

void Fill(const Results::AccountInfo& in, pb::AccountInfo* out);
void Fill(const Results::Paged<Results::WordBrief>& in, pb::StockBriefPage* out);
void Fill(const Results::Paged<Results::ClaimRow>& in, pb::StockAttributePage* out);
void Fill(const Results::Paged<Results::BonusRow>& in, pb::StockAttributePage* out);
void Fill(const Results::Paged<Results::PlayerBrief>& in, pb::UserPage* out);
void Fill(const Results::Paged<Results::OrderRow>& in, pb::OrderPage* out);
void Fill(const Results::MessagePage& in, pb::MessagePage* out);
void Fill(const Results::PlayerDetail& in, pb::UserDetailInfo* out);
void Fill(const Results::WordDetail& in, pb::StockDetail* out);
void Fill(const Results::BoardStatistics& in, pb::BoardStaticsInfo* out);
void Fill(const std::vector<Model::Topic>& in, pb::AllTopicInfo* out);
} // namespace Views
