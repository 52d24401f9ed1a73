#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Maps JSON object members onto fields by name. A member that is absent or of the wrong kind
// leaves the field as it was, the way a by-name JSON reader does.
class JsonFields
{
  public:
    static std::optional<QJsonObject> ParseObject(const QByteArray& json);
    static void Read(const QJsonObject& object, const char* name, QString& field);
    static void Read(const QJsonObject& object, const char* name, bool& field);
    // Accepts the full int32 range and, for hash codes written unsigned, up to 2^32 − 1 (wrapped).
    static void Read(const QJsonObject& object, const char* name, int& field);
};
