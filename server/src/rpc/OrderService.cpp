#include "rpc/OrderService.h"

#include "rpc/Caller.h"

grpc::Status OrderService::listStockOrder(grpc::ServerContext* context, const pb::StockOrderPager* request,
                                          pb::OrderPage* reply)
{
    ZISHI_CALLER(me);
    (void)me;
    m_game.ListStockOrder(*request, reply);
    return grpc::Status::OK;
}

grpc::Status OrderService::listOrder(grpc::ServerContext* context, const pb::Pager* request, pb::OrderPage* reply)
{
    ZISHI_CALLER(me);
    m_game.ListOrder(me, *request, reply);
    return grpc::Status::OK;
}

grpc::Status OrderService::createOrder(grpc::ServerContext* context, const pb::CreateOrderForm* request,
                                       pb::Code* reply)
{
    ZISHI_CALLER(me);
    reply->set_code(m_game.CreateOrder(me, *request));
    return grpc::Status::OK;
}
