#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of this run. Values given here override the build settings.
struct LaunchOptions
{
    QString automation;              // --automation 127.0.0.1[:PORT]
    bool editorResources = false;    // --editor-resources: assets straight from ZISHI_SOURCE_ASSETS
    bool updatableResources = false; // --updatable-resources
    bool headless = false;           // --headless: no window (benchmarks)
    bool help = false;               // --help, -h: print the usage and start nothing
    QString dataDir;                 // --data DIR: the app's data directory
    QString server;                  // --server HOST[:PORT]
    QString announcementHost;        // --announcement-host HOST[:PORT]
    QString caFile;                  // --ca-file FILE: TLS to the servers, trusting these authorities

    // Unknown options, missing values and malformed addresses are errors; `error` says which.
    static std::optional<LaunchOptions> Parse(const QStringList& arguments, QString* error);
    static QString Usage();
};
