#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Build information carried inside the program. Keys of the JSON are the field names.
class BuildInfo
{
  public:
    QString GameVersion;
    int InternalGameVersion = 0;
    QString CheckVersionUrl;
    QString WindowsAppUrl;
    QString MacOSAppUrl;
    QString IOSAppUrl;
    QString AndroidAppUrl;

    // A key that is absent keeps its default; text that is not a JSON object gives null.
    static std::unique_ptr<BuildInfo> FromJson(const QByteArray& json);
};
