/*
 * Checks the settings store through real files in temporary directories. Setters change only the
 * component in memory and Save carries the values to disk, so the tests set, save and then build
 * another component on the same path to see what the file holds. Two stat helpers expose the inode
 * and permission bits, which show how a save treats the file itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "engine/Log.h"
#include "framework/SettingComponent.h"

namespace {

// A failed stat gives 0, which also differs from a real inode, so the mode check just before the
// inode comparison is what catches a file that has vanished.
ino_t InodeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The mask drops the file type bits, so a regular file with st_mode 0100600 compares as 0600. A
// failed stat gives 0, which matches no mode expected here.
mode_t ModeOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

TEST(Setting, ValuesSurviveARestartOnlyAfterSave)
{
    QTemporaryDir dir;
    // QTemporaryDir makes only the top directory, so Save has to create "nested" itself to
    // succeed.
    const QString path = dir.filePath("nested/preferences.ini");
    {
        fw::SettingComponent s(path);
        s.SetString("token", "secret-token");
        s.SetBool("Setting.MusicMuted", true);
        s.SetFloat("Setting.MusicVolume", 0.3f);
        s.SetInt("GuideKeyV0.2", 7);
        // Opened while s still holds unsaved values, so it can see only what is on disk.
        fw::SettingComponent unsaved(path);
        EXPECT_FALSE(unsaved.HasSetting("token")) << "nothing reaches the file before Save";
        ASSERT_TRUE(s.Save());
    }
    fw::SettingComponent restarted(path);
    EXPECT_EQ(restarted.GetString("token"), QString("secret-token"));
    EXPECT_TRUE(restarted.GetBool("Setting.MusicMuted", false));
    EXPECT_FLOAT_EQ(restarted.GetFloat("Setting.MusicVolume", 1.0f), 0.3f);
    EXPECT_EQ(restarted.GetInt("GuideKeyV0.2"), 7);
    EXPECT_EQ(restarted.GetInt("Missing", 42), 42);
    EXPECT_EQ(restarted.GetInt("token", -1), -1) << "text that is not a number gives the default";

    restarted.RemoveSetting("token");
    restarted.Save();
    // Reads the file again, because asking restarted would only prove that the key left its
    // memory.
    EXPECT_FALSE(fw::SettingComponent(path).HasSetting("token"));
}

TEST(Setting, KeysAndValuesRoundTripExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    // The keys use characters an INI writer may give a meaning to: slashes as group separators,
    // backslashes, percent escapes and the General group.
    const QList<QPair<QString, QString>> cases = {
        {"ETag/stock/12.jpg", "\"0A1B2C\""},
        {"ETag/stock/13.jpg", "other"},
        {"ETag", "a key that is also a prefix"},
        {"a//b", "double slash"},
        {"/leading", "leading slash"},
        {"trailing/", "trailing slash"},
        {"back\\slash", "backslash"},
        {"percent%2Fsign", "escape-looking key"},
        {"General/x", "group-looking key"},
        {"AnnouncementContent", "line one\nline two, with comma; and = sign @at \u516c\u544a"},
        {"spaces", "  padded  "},
        {"empty", ""},
    };
    {
        fw::SettingComponent s(path);
        for (const auto& [key, value] : cases)
            s.SetString(key, value);
        ASSERT_TRUE(s.Save());
    }
    fw::SettingComponent restarted(path);
    // Two keys folded into one, or an extra entry written by the store, would make the count
    // differ.
    EXPECT_EQ(restarted.Count(), cases.size());
    for (const auto& [key, value] : cases) {
        EXPECT_TRUE(restarted.HasSetting(key)) << key.toStdString();
        // The default matches none of the stored values, so the empty string can't be confused
        // with a key that was lost.
        EXPECT_EQ(restarted.GetString(key, "<default>"), value) << key.toStdString();
    }
}

TEST(Setting, FileIsOwnerOnlyAndReplacedWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.ini");
    fw::SettingComponent s(path);
    s.SetString("token", "t1");
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ModeOf(path), mode_t(0600));

    // A file loosened by someone else is tightened again before the next write of a secret.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    // Taken before the save. The old and the temporary file exist side by side until the rename,
    // so they can't share an inode number.
    const ino_t before = InodeOf(path);
    s.SetString("token", "t2");
    ASSERT_TRUE(s.Save());
    EXPECT_EQ(ModeOf(path), mode_t(0600));
    // A new inode means the old file was replaced by a rename, never rewritten in place, so a
    // crash mid-save leaves either the old or the new file.
    EXPECT_NE(InodeOf(path), before);
    EXPECT_EQ(fw::SettingComponent(path).GetString("token"), QString("t2"));

    // Saves go through a temporary file and a rename; none is left behind.
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, since a temporary file may start with a dot. Only a lock file
    // may stay beside the settings.
    for (const QString& e : entries)
        EXPECT_TRUE(e == "preferences.ini" || e.endsWith(".lock")) << e.toStdString();
}

TEST(Setting, ValuesNeverReachTheLog)
{
    QTemporaryDir dir;
    // The history is shared by the whole process, so lines from earlier tests are dropped first.
    Log::ClearHistory();
    fw::SettingComponent s(dir.filePath("p.ini"));
    s.SetString("token", "do-not-log-me");
    // An empty key is the odd input most likely to draw a log line, and that line must not carry
    // the value either.
    s.SetString("", "do-not-log-me");
    s.Save();
    fw::SettingComponent(dir.filePath("p.ini")).GetString("token");
    for (const QString& line : Log::LastLines(50))
        EXPECT_FALSE(line.contains("do-not-log-me"));
}

TEST(Setting, RemoveAllAndDefaultPath)
{
    EXPECT_TRUE(fw::SettingComponent::DefaultFilePath().endsWith("/preferences.ini"));
    QTemporaryDir dir;
    fw::SettingComponent s(dir.filePath("p.ini"));
    s.SetBool("a", true);
    s.SetBool("b", false);
    s.Save();
    s.RemoveAllSettings();
    EXPECT_EQ(s.Count(), 0);
    // Clearing empties memory at once, but the file keeps both keys until this second save.
    s.Save();
    EXPECT_EQ(fw::SettingComponent(dir.filePath("p.ini")).Count(), 0);
}
