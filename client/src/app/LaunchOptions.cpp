#include "app/LaunchOptions.h"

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
        else
            return fail(QStringLiteral("Unknown option '%1'.").arg(argument));
        if (!ok)
            return fail(QStringLiteral("Option '%1' needs a value.").arg(name));
    }
    if (options.editorResources && options.updatableResources)
        return fail(QStringLiteral("--editor-resources and --updatable-resources exclude each other."));
    return options;
}

QString LaunchOptions::Usage()
{
    return QStringLiteral("Usage: zishi [--server ADDR] [--announcement-host ADDR] [--ca-file FILE] [--data DIR]\n"
                          "             [--editor-resources | --updatable-resources] [--headless]\n"
                          "             [--automation 127.0.0.1:PORT]\n");
}
