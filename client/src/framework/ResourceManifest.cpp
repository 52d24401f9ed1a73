/*
 * Converts the list of updatable resources to JSON and back, and supplies the checksums and file
 * names that go with it. A writer fills a manifest through Add and calls ToJson; a reader calls
 * FromJson, which returns a manifest once each entry has passed the name, length, hash and
 * duplicate checks, or nothing at all. HashCode yields the int32 checksum used for the list
 * itself, while Sha256 yields the hex digests stored per resource. Entries keep their insertion
 * order and are looked up by a linear scan.
 */
#include "framework/ResourceManifest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <array>

namespace fw {

namespace {

// Builds the table for a CRC-32 that takes the low bit first. Entry 128, for example, shifts right
// seven times to become 1, and the eighth step then leaves the polynomial 0xEDB88320 itself.
std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

// Upper-case digits are refused because Sha256 produces lower-case hex, so equal digests are also
// equal strings.
bool IsSha256Hex(const QString& s)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    return hex.match(s).hasMatch();
}

} // namespace

// A replaced entry keeps its position in the list. Appending can move the storage, so a pointer
// obtained from Find must not be kept across this call.
void ResourceManifest::Add(const ResourceManifestEntry& entry)
{
    for (ResourceManifestEntry& e : m_Entries) {
        if (e.name == entry.name) {
            e = entry;
            return;
        }
    }
    m_Entries.append(entry);
}

const ResourceManifestEntry* ResourceManifest::Find(const QString& name) const
{
    for (const ResourceManifestEntry& e : m_Entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

QByteArray ResourceManifest::ToJson() const
{
    QJsonArray resources;
    for (const ResourceManifestEntry& e : m_Entries) {
        // Lengths pass through double, which is exact up to 2^53 bytes. QJsonObject orders its
        // keys itself, so the output depends on the entries and their order, not on how the fields
        // are listed here.
        resources.append(QJsonObject{
            {QStringLiteral("Name"), e.name},
            {QStringLiteral("Length"), double(e.length)},
            {QStringLiteral("HashCode"), e.hashCode},
            {QStringLiteral("CompressedLength"), double(e.compressedLength)},
            {QStringLiteral("CompressedHashCode"), e.compressedHashCode},
        });
    }
    const QJsonObject root{
        {QStringLiteral("Format"), FormatVersion},
        {QStringLiteral("InternalResourceVersion"), m_InternalResourceVersion},
        {QStringLiteral("Resources"), resources},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The first failed check ends the parse, so one bad entry discards the whole list. errorMessage
// may be null and is left untouched on success.
std::optional<ResourceManifest> ResourceManifest::FromJson(const QByteArray& json, QString* errorMessage)
{
    auto fail = [errorMessage](const QString& text) -> std::optional<ResourceManifest> {
        if (errorMessage)
            *errorMessage = text;
        return std::nullopt;
    };

    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("Version list is not valid JSON: %1.").arg(parseError.errorString()));
    if (!doc.isObject())
        return fail(QStringLiteral("Version list is not a JSON object."));
    const QJsonObject root = doc.object();
    // A missing or non-numeric Format reads as -1, which can't equal FormatVersion, so it is
    // refused here too.
    if (root.value(QStringLiteral("Format")).toInt(-1) != FormatVersion)
        return fail(QStringLiteral("Version list format '%1' is not supported.")
                        .arg(root.value(QStringLiteral("Format")).toVariant().toString()));
    if (!root.value(QStringLiteral("InternalResourceVersion")).isDouble())
        return fail(QStringLiteral("Version list has no InternalResourceVersion."));
    if (!root.value(QStringLiteral("Resources")).isArray())
        return fail(QStringLiteral("Version list has no Resources array."));

    ResourceManifest manifest;
    manifest.m_InternalResourceVersion = root.value(QStringLiteral("InternalResourceVersion")).toInt();
    for (const QJsonValue& value : root.value(QStringLiteral("Resources")).toArray()) {
        // An array element that isn't an object becomes an empty object; its empty name then fails
        // IsSafeRelativeName.
        const QJsonObject o = value.toObject();
        ResourceManifestEntry e;
        e.name = o.value(QStringLiteral("Name")).toString();
        // The -1 default makes a missing length fail the range check below, while a real length of
        // 0 is accepted.
        e.length = qint64(o.value(QStringLiteral("Length")).toDouble(-1));
        e.hashCode = o.value(QStringLiteral("HashCode")).toString();
        e.compressedLength = qint64(o.value(QStringLiteral("CompressedLength")).toDouble(-1));
        e.compressedHashCode = o.value(QStringLiteral("CompressedHashCode")).toString();
        if (!IsSafeRelativeName(e.name))
            return fail(QStringLiteral("Version list names an invalid resource '%1'.").arg(e.name));
        if (e.length < 0 || e.compressedLength < 0 || !IsSha256Hex(e.hashCode) || !IsSha256Hex(e.compressedHashCode))
            return fail(QStringLiteral("Version list entry '%1' has an invalid length or hash.").arg(e.name));
        // Checked here because Add would silently replace the earlier entry.
        if (manifest.Find(e.name))
            return fail(QStringLiteral("Version list names resource '%1' twice.").arg(e.name));
        manifest.m_Entries.append(e);
    }
    return manifest;
}

QString ResourceManifest::VersionListFileName(int internalResourceVersion)
{
    return QStringLiteral("version.%1.dat").arg(internalResourceVersion);
}

QString ResourceManifest::CompressedFileName(const ResourceManifestEntry& entry)
{
    // The two-argument arg() substitutes in one pass, so a "%2" inside a resource name stays as it
    // is. Folders in the name are kept.
    return QStringLiteral("%1.%2.z").arg(entry.name, entry.hashCode);
}

bool ResourceManifest::IsSafeRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    // split keeps empty parts, so "a//b" and "a/" are both refused, while "a/..b" passes because
    // only whole segments are compared.
    for (const QString& segment : name.split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

// Empty input gives 0. The bytes "123456789" give 0xCBF43926, which is returned as the negative
// number -873187034.
qint32 ResourceManifest::HashCode(const QByteArray& bytes)
{
    static const std::array<quint32, 256> table = MakeCrcTable();
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes)
        crc = table[(crc ^ quint8(ch)) & 0xFFu] ^ (crc >> 8);
    return qint32(crc ^ 0xFFFFFFFFu);
}

QString ResourceManifest::Sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

} // namespace fw
