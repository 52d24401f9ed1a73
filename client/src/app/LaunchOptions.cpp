#include "app/LaunchOptions.h"

#include "core/BuildSettings.h"

std::optional<LaunchOptions> LaunchOptions::Parse(const QStringList& arguments, QString* error)
{
    LaunchOptions options;
    auto fail = [error](const QString& text) -> std::optional<LaunchOptions> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    // arguments[0] is the program.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString name = argument;
        std::optional<QString> inlineValue;
        const int equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QStringLiteral("--")) && equals > 0) {
            name = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
        }
        auto value = [&](QString& target) -> bool {
            if (inlineValue)
                target = *inlineValue;
            else if (i + 1 < arguments.size())
                target = arguments[++i];
            else
                return false;
            return !target.isEmpty();
        };
        auto flag = [&](bool& target) -> bool {
            target = true;
            return !inlineValue;
        };

        bool ok = true;
        if (name == QStringLiteral("--automation"))
            ok = value(options.automation);
        else if (name == QStringLiteral("--data"))
            ok = value(options.dataDir);
        else if (name == QStringLiteral("--server"))
            ok = value(options.server);
        else if (name == QStringLiteral("--announcement-host"))
            ok = value(options.announcementHost);
        else if (name == QStringLiteral("--ca-file"))
            ok = value(options.caFile);
        else if (name == QStringLiteral("--editor-resources"))
            ok = flag(options.editorResources);
        else if (name == QStringLiteral("--updatable-resources"))
            ok = flag(options.updatableResources);
        else if (name == QStringLiteral("--headless"))
            ok = flag(options.headless);
        else if (name == QStringLiteral("--help") || name == QStringLiteral("-h"))
            ok = flag(options.help);
        else
            return fail(QStringLiteral("Unknown option '%1'.").arg(argument));
        if (!ok)
            return fail(QStringLiteral("Option '%1' needs a value.").arg(name));
    }
    if (options.help)
        return options;
    QString why;
    if (!options.server.isEmpty() && !BuildSettings::ParseServerAddress(options.server, &why))
        return fail(QStringLiteral("--server: ") + why);
    if (!options.announcementHost.isEmpty() && !BuildSettings::ParseAnnouncementHost(options.announcementHost, &why))
        return fail(QStringLiteral("--announcement-host: ") + why);
    if (!options.automation.isEmpty() && !HostPort::Parse(options.automation, &why, HostPort::ZeroPort::Allowed))
        return fail(QStringLiteral("--automation: ") + why);
    if (options.editorResources && options.updatableResources)
        return fail(QStringLiteral("--editor-resources and --updatable-resources exclude each other."));
    return options;
}

QString LaunchOptions::Usage()
{
    return QStringLiteral(
        "Usage: zishi [options]\n"
        "\n"
        "  --server HOST[:PORT]             game server; PORT is its game port (default 9898),\n"
        "                                   its sign-in API answers on the port after it\n"
        "  --announcement-host HOST[:PORT]  announcements and version file (default port 8898)\n"
        "  --ca-file FILE                   TLS to every server, trusting only the authorities in\n"
        "                                   this PEM file\n"
        "  --data DIR                       the app's data folder (settings, logs, caches)\n"
        "  --editor-resources               assets straight from the source tree\n"
        "  --updatable-resources            download the resources the version file lists\n"
        "  --headless                       never show the window\n"
        "  --automation HOST[:PORT]         loopback automation endpoint (port 0 or none: a free one)\n"
        "  --help                           show this text\n"
        "\n"
        "An IPv6 address goes in brackets: [::1]:9898. Options override BuildSettings.json and\n"
        "ZISHI_* variables (ZISHI_SERVER, ZISHI_ANNOUNCEMENT_HOST, ...).\n");
}
