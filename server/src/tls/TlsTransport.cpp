#include "tls/TlsTransport.h"

bool TlsTransport::FromPeer(const char* data, size_t size, std::string& toServer, std::string& toPeer)
{
    return Carry(m_session.FromPeer(data, size, toServer), toPeer);
}

bool TlsTransport::FromServer(const char* data, size_t size, std::string& toPeer)
{
    return Carry(m_session.ToPeer(data, size), toPeer);
}

bool TlsTransport::Carry(TlsSession::State state, std::string& toPeer)
{
    std::string& out = m_session.Outgoing();
    toPeer += out;
    out.clear();
    return state == TlsSession::State::Handshaking || state == TlsSession::State::Open;
}
