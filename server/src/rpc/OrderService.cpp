#include "rpc/OrderService.h"

#include "rpc/Caller.h"
#include "rpc/Views.h"

grpc::ServerUnaryReactor* OrderService::listStockOrder(grpc::CallbackServerContext* context,
                                                       const pb::StockOrderPager* request, pb::OrderPage* reply)
{
    return Query(m_sessions, context, [&](int32_t) {
        if (auto orders = m_game.ListStockOrder(request->stockid(), Views::PageOf(request->pager())))
            Views::Fill(*orders, reply);
    });
}

grpc::ServerUnaryReactor* OrderService::listOrder(grpc::CallbackServerContext* context, const pb::Pager* request,
                                                  pb::OrderPage* reply)
{
    return Query(m_sessions, context,
                 [&](int32_t me) { Views::Fill(m_game.ListOrder(me, Views::PageOf(*request)), reply); });
}

grpc::ServerUnaryReactor* OrderService::createOrder(grpc::CallbackServerContext* context,
                                                    const pb::CreateOrderForm* request, pb::Code* reply)
{
    return Command(m_sessions, context, reply, [&](int32_t me, auto answer) {
        m_game.CreateOrder(me, Views::OrderOf(*request), std::move(answer));
    });
}
