/*
 * Checks the permission bits that the server's parts leave on the data folder, its files and its
 * object folders. The fixture runs those parts inside the test on a temporary folder and compares
 * the modes while they are still open. The tests cover a fresh folder, one whose modes were
 * loosened between two runs, and two folders that Prepare must leave as they are.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "auth/AuthStore.h"
#include "config/DataFolder.h"
#include "game/Game.h"
#include "http/ObjectStore.h"

namespace fs = std::filesystem;

namespace {
// Gives 0 when stat fails, so a missing path fails a comparison with any real mode. The mask 07777
// keeps the sticky bit, which the 01777 check needs.
unsigned ModeOf(const fs::path& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class DataFolderTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The umask belongs to the whole process, so the old one is kept and put back in TearDown.
        // With 022, files created with default modes would come out as 0644 and folders as 0755.
        m_umask = ::umask(022); // what a login shell gives
        char pattern[] = "/tmp/zishi-modes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        parent = pattern;
        data = parent / "data";
        config.dataDir = data.string();
    }
    void TearDown() override
    {
        ::umask(m_umask);
        fs::remove_all(parent);
    }

    // What a server start makes or opens in the data folder, used once.
    void RunServerParts()
    {
        ASSERT_TRUE(DataFolder::Prepare(config.dataDir));
        AuthStore auth(config);
        std::string refusal;
        auth.RequestCode("13800138000", &refusal);
        Game game(config, (data / "zishi.db").string());
        ASSERT_GT(game.SignIn("13800138000"), 0);
        ObjectStore objects(config.dataDir, config.ossBucket, config.ossMaxObjectBytes);
        // Checked while the databases are open: their logs exist only then.
        Check();
    }

    void Check()
    {
        EXPECT_EQ(ModeOf(data), 0700u);
        for (const char* file : {"zishi.db", "zishi.db-wal", "zishi.db-shm", "auth.db", "auth.db-wal", "auth.db-shm",
                                 "sms.log", "zishi.db.lock"}) {
            ASSERT_TRUE(fs::exists(data / file)) << file;
            EXPECT_EQ(ModeOf(data / file), 0600u) << file;
        }
        for (const fs::path& folder :
             {data / "objects", data / "objects" / config.ossBucket, data / "objects" / config.ossBucket / "stock"})
            EXPECT_EQ(ModeOf(folder), 0700u) << folder;
    }

    fs::path parent, data;
    ServerConfig config;
    mode_t m_umask = 0;
};
} // namespace

TEST_F(DataFolderTest, EverythingTheServerKeepsIsForItsUserOnly)
{
    RunServerParts();
}

TEST_F(DataFolderTest, AnOlderServersOpenFilesAreTightenedAtStart)
{
    RunServerParts();
    fs::permissions(data, fs::perms(0755));
    // The second run finds the files already there, so creating them with tight modes is not
    // enough: the modes of existing files have to be changed.
    for (const auto& entry : fs::recursive_directory_iterator(data))
        fs::permissions(entry.path(), fs::perms(entry.is_directory() ? 0755 : 0644));
    RunServerParts();
}

TEST_F(DataFolderTest, AFolderOfOtherUsesIsLeftAsItIs)
{
    // A shared folder (sticky, like /tmp) given as --data, and one that holds none of our files.
    fs::create_directories(data);
    fs::permissions(data, fs::perms(01777));
    // With a database file present, the folder looks like one the server has used, so it must be
    // the folder's own mode that makes Prepare leave it alone.
    std::ofstream(data / "zishi.db").close();
    ASSERT_TRUE(DataFolder::Prepare(config.dataDir));
    EXPECT_EQ(ModeOf(data), 01777u);
    const fs::path other = parent / "other";
    fs::create_directories(other);
    fs::permissions(other, fs::perms(0755));
    ASSERT_TRUE(DataFolder::Prepare(other.string()));
    EXPECT_EQ(ModeOf(other), 0755u);
}
