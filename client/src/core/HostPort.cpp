#include "core/HostPort.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

bool IsHostName(const QString& host)
{
    // Labels of letters, digits and inner hyphens, at most 63 each, 253 in all.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    if (host.size() > 253)
        return false;
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& part : labels)
        if (!label.match(part).hasMatch())
            return false;
    // All digits and dots is meant as an IPv4 address; one that does not parse (999.1.1.1, 10.1)
    // is a typo, not a name to look up.
    static const QRegularExpression numeric(QStringLiteral("^[0-9.]+$"));
    return !numeric.match(host).hasMatch();
}

} // namespace

std::optional<HostPort> HostPort::Parse(const QString& input, QString* error, ZeroPort zeroPort)
{
    const QString text = input.trimmed();
    auto fail = [&](const QString& why) -> std::optional<HostPort> {
        if (error)
            *error = QStringLiteral("'%1' is not an address (HOST, HOST:PORT or [IPv6]:PORT): %2").arg(input, why);
        return std::nullopt;
    };
    if (text.isEmpty())
        return fail(QStringLiteral("it is empty."));
    if (text.contains(QStringLiteral("://")) || text.contains(QLatin1Char('/')))
        return fail(QStringLiteral("write the host without a scheme or a path."));

    HostPort result;
    QString portText;
    bool hasPort = false;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return fail(QStringLiteral("the '[' has no ']'."));
        result.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return fail(QStringLiteral("only ':PORT' may follow the ']'."));
            portText = rest.mid(1);
            hasPort = true;
        }
        QHostAddress address;
        if (!address.setAddress(result.host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return fail(QStringLiteral("'%1' in brackets is not an IPv6 address.").arg(result.host));
        result.ipv6 = true;
    } else {
        const qsizetype colons = text.count(QLatin1Char(':'));
        if (colons > 1) {
            QHostAddress address;
            if (address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol)
                return fail(QStringLiteral("put an IPv6 address in brackets, as [%1] or [%1]:PORT.").arg(text));
            return fail(QStringLiteral("it has more than one ':'."));
        }
        const int colon = text.indexOf(QLatin1Char(':'));
        result.host = colon < 0 ? text : text.left(colon);
        if (colon >= 0) {
            portText = text.mid(colon + 1);
            hasPort = true;
        }
        if (result.host.isEmpty())
            return fail(QStringLiteral("the host is missing."));
        QHostAddress address;
        const bool ipv4 = address.setAddress(result.host) && address.protocol() == QAbstractSocket::IPv4Protocol;
        if (!ipv4 && !IsHostName(result.host))
            return fail(QStringLiteral("'%1' is neither a host name nor an IPv4 address.").arg(result.host));
    }

    if (hasPort) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const int minimum = zeroPort == ZeroPort::Allowed ? 0 : 1;
        const int value = portText.toInt();
        if (!digits.match(portText).hasMatch() || value < minimum || value > 65535)
            return fail(QStringLiteral("the port must be a number from %1 to 65535.").arg(minimum));
        result.port = value;
    }
    return result;
}

QString HostPort::UrlHost() const
{
    return ipv6 ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

QString HostPort::Authority(int defaultPort) const
{
    return UrlHost() + QLatin1Char(':') + QString::number(PortOr(defaultPort));
}
