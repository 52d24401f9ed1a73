/*
 * Parses JSON text into an object and copies single members into typed fields, checking the kind
 * before each write. Callers set defaults in the fields first, since a member that does not fit is
 * not reported.
 */
#include "app/JsonFields.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <cstdint>

std::optional<QJsonObject> JsonFields::ParseObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON with another root, such as [1], is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

void JsonFields::Read(const QJsonObject& object, const char* name, QString& field)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isString())
        field = value.toString();
}

void JsonFields::Read(const QJsonObject& object, const char* name, bool& field)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isBool())
        field = value.toBool();
}

void JsonFields::Read(const QJsonObject& object, const char* name, int& field)
{
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // A fraction such as 2.5 is refused as well as a number out of range.
    if (number != std::floor(number) || number < double(INT32_MIN) || number > double(UINT32_MAX))
        return;
    // Going through int64 and uint32 keeps the low 32 bits: 4294967295 becomes -1 and -5 stays -5.
    // Casting a negative double straight to an unsigned type would be undefined.
    field = static_cast<int>(static_cast<std::uint32_t>(static_cast<std::int64_t>(number)));
}
