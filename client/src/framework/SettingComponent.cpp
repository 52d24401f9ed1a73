/*
 * Keeps settings as text in m_Values and moves them to and from an INI file only in Load and Save.
 * The typed setters turn their value into text and go through Set; the getters parse that text
 * again on each call and fall back to the caller's default. Keys are escaped on the way to the
 * file and restored on the way back, so the map holds them as the caller wrote them. Both Load and
 * Save enforce owner-only permissions before QSettings opens the file.
 */
#include "framework/SettingComponent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Log.h"

namespace fw {

namespace {

// QSettings treats '/' and '\' as group separators and folds "a//b" into "a/b"; escaping them
// (and the escape character itself) keeps every key exactly as the caller wrote it.
QString EncodeKey(const QString& key)
{
    // "ETag/stock/12.jpg" becomes "ETag%2Fstock%2F12.jpg". Escaping '%' too keeps a key that
    // really contains "%2F" distinct: it is stored as "%252F".
    QString out;
    out.reserve(key.size());
    for (const QChar c : key) {
        if (c == u'%')
            out += QStringLiteral("%25");
        else if (c == u'/')
            out += QStringLiteral("%2F");
        else if (c == u'\\')
            out += QStringLiteral("%5C");
        else
            out += c;
    }
    return out;
}

// Reverses EncodeKey in a single pass, so "%252F" gives "%2F" and not "/": the characters produced
// are never scanned again. A '%' that starts none of the three known codes, or has fewer than two
// characters after it, is kept as it is.
QString DecodeKey(const QString& stored)
{
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        if (stored[i] == u'%' && i + 2 < stored.size()) {
            const QStringView code = QStringView(stored).mid(i + 1, 2);
            if (code == u"25") {
                out += u'%';
                i += 2;
                continue;
            }
            if (code.compare(u"2F", Qt::CaseInsensitive) == 0) {
                out += u'/';
                i += 2;
                continue;
            }
            if (code.compare(u"5C", Qt::CaseInsensitive) == 0) {
                out += u'\\';
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

// The file must be owner-only before QSettings writes the first byte of a secret into it.
bool EnsureOwnerOnlyFile(const QString& path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        Log::Error(QStringLiteral("Can not create the settings directory '%1'.").arg(info.absolutePath()));
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // Creates the file if needed but doesn't truncate it, so existing settings survive this call.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        Log::Error(QStringLiteral("Can not create the settings file '%1'.").arg(path));
        return false;
    }
    // The mode given to open applies only to a newly created file; this corrects one that already
    // existed with wider permissions.
    const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    if (!ok)
        Log::Error(QStringLiteral("Can not make the settings file '%1' owner-only.").arg(path));
    return ok;
}

} // namespace

SettingComponent::SettingComponent(const QString& filePath, QObject* parent)
    : FrameworkComponent(parent), m_FilePath(filePath.isEmpty() ? DefaultFilePath() : filePath)
{
    Load();
}

SettingComponent::~SettingComponent() = default;

QString SettingComponent::DefaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.ini");
}

void SettingComponent::SetFilePath(const QString& filePath)
{
    m_FilePath = filePath.isEmpty() ? DefaultFilePath() : filePath;
    Load();
}

// The map is emptied first, so a failed load leaves no settings rather than the old ones. A file
// that doesn't exist counts as success, and testing for it first keeps a mere load from creating
// one.
bool SettingComponent::Load()
{
    m_Values.clear();
    if (!QFileInfo::exists(m_FilePath))
        return true;
    if (!EnsureOwnerOnlyFile(m_FilePath))
        return false;
    QSettings file(m_FilePath, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        Log::Error(QStringLiteral("Can not read the settings file '%1'.").arg(m_FilePath));
        return false;
    }
    for (const QString& stored : file.allKeys())
        m_Values.insert(DecodeKey(stored), file.value(stored).toString());
    return true;
}

bool SettingComponent::Save()
{
    if (!EnsureOwnerOnlyFile(m_FilePath))
        return false;
    {
        // QSettings writes through a temporary file renamed over the old one, and the temporary
        // file takes the existing file's permissions.
        QSettings file(m_FilePath, QSettings::IniFormat);
        // Makes the sync fail instead of falling back to writing over the old file in place.
        file.setAtomicSyncRequired(true);
        // Without this, keys removed from m_Values would stay in the file, since QSettings keeps
        // entries it wasn't told to drop.
        file.clear();
        for (auto it = m_Values.cbegin(); it != m_Values.cend(); ++it)
            file.setValue(EncodeKey(it.key()), it.value());
        // Forces the write now, so that the status checked next reflects it.
        file.sync();
        if (file.status() != QSettings::NoError) {
            Log::Error(QStringLiteral("Can not write the settings file '%1'.").arg(m_FilePath));
            return false;
        }
    }
    // The rename may have put a different file at this path, so its permissions are set once more.
    return EnsureOwnerOnlyFile(m_FilePath);
}

bool SettingComponent::HasSetting(const QString& key) const
{
    return m_Values.contains(key);
}

bool SettingComponent::RemoveSetting(const QString& key)
{
    return m_Values.remove(key) > 0;
}

void SettingComponent::RemoveAllSettings()
{
    m_Values.clear();
}

QStringList SettingComponent::GetAllSettingNames() const
{
    return m_Values.keys();
}

// Single entry point for the setters. An empty key is refused, and the warning leaves out the
// value, which may be secret.
bool SettingComponent::Set(const QString& key, const QString& text)
{
    if (key.isEmpty()) {
        Log::Warning(QStringLiteral("Setting name is invalid."));
        return false;
    }
    m_Values.insert(key, text);
    return true;
}

// Accepts true and false in any letter case, plus 1 and 0. Other text, such as "yes", gives the
// default.
bool SettingComponent::GetBool(const QString& key, bool defaultValue) const
{
    const auto it = m_Values.constFind(key);
    if (it == m_Values.cend())
        return defaultValue;
    if (it->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || *it == QLatin1String("1"))
        return true;
    if (it->compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || *it == QLatin1String("0"))
        return false;
    return defaultValue;
}

void SettingComponent::SetBool(const QString& key, bool value)
{
    Set(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

int SettingComponent::GetInt(const QString& key, int defaultValue) const
{
    const auto it = m_Values.constFind(key);
    if (it == m_Values.cend())
        return defaultValue;
    bool ok = false;
    // Surrounding spaces are tolerated, but "4.5" or a number too large for int fails to parse and
    // gives the default.
    const int value = it->trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void SettingComponent::SetInt(const QString& key, int value)
{
    Set(key, QString::number(value));
}

float SettingComponent::GetFloat(const QString& key, float defaultValue) const
{
    const auto it = m_Values.constFind(key);
    if (it == m_Values.cend())
        return defaultValue;
    bool ok = false;
    const float value = it->trimmed().toFloat(&ok);
    // Text such as "nan" or "inf" can parse successfully, so finiteness is tested separately.
    return ok && std::isfinite(value) ? value : defaultValue;
}

void SettingComponent::SetFloat(const QString& key, float value)
{
    // Nine significant digits are enough to restore any float exactly: 0.1f is stored as
    // "0.100000001" and reads back as the same value.
    Set(key, QString::number(value, 'g', 9));
}

QString SettingComponent::GetString(const QString& key, const QString& defaultValue) const
{
    // The default is only for a missing key; a stored empty text is returned as empty.
    return m_Values.value(key, defaultValue);
}

void SettingComponent::SetString(const QString& key, const QString& value)
{
    Set(key, value);
}

} // namespace fw
