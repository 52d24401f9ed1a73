/*
 * Checks what the content service hands out and what it refuses, then checks the content files
 * kept in the source tree. The fixture builds a small content folder on disk, with unpublished
 * files and symlinks beside the published ones, and starts the services on it. Its tests send
 * targets as plain HTTP requests and compare status, headers and body with what was written. The
 * last test needs no server: it reads the source tree directly.
 */
#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>

#include "support/HttpWorld.h"
#include "support/RawHttp.h"

namespace fs = std::filesystem;

namespace {
const char* const Host = "127.0.0.182";
const char* const Announcement = "欢迎来到字市！\n";

// Hides the global three-argument function inside this namespace, so the call below needs the
// leading :: to compile.
RawReply RawGet(int port, const std::string& target)
{
    return ::RawGet(Host, port, target);
}

// The temporary stream closes at the end of its statement, so the text is on disk before the next
// step. Binary mode keeps bytes such as newlines unchanged.
void Write(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class HttpContentTest : public HttpWorld
{
  protected:
    HttpContentTest() : HttpWorld(Host) {}

    void SetUp() override
    {
        const fs::path content = dir / "content";
        Write(content / "Announcement" / "Version.txt", "0");
        Write(content / "Announcement" / "0.txt", Announcement);
        Write(content / "Announcement" / ".hidden", "hidden");
        Write(content / "Android" / "version.json", "{\"InternalGameVersion\": 1}");
        Write(content / "Android" / "other.json", "{}");
        Write(content / "secret.txt", "not published");
        Write(dir / "outside.txt", "outside the content folder");
        // The cast keeps the low eight bits, so i = 37 gives 259 and stores 3. As 7 is odd, every
        // 256 bytes run through all byte values, zero and line ends included, which shows up text
        // handling or a body cut short.
        for (int i = 0; i < 200000; ++i)
            resource.push_back(static_cast<char>(i * 7));
        Write(content / "Resources" / "pack" / "a.bin", resource);
        fs::create_symlink(dir / "outside.txt", content / "Resources" / "escape.txt");
        // This link leads to the parent of the content folder, so up/content/secret.txt comes back
        // inside it by a path without dots.
        fs::create_directory_symlink(dir, content / "Resources" / "up");

        config.dataDir = (dir / "data").string();
        config.contentDir = content.string();
        StartServices();
    }

    std::string resource;
};
} // namespace

TEST_F(HttpContentTest, ServesAnnouncementsVersionFilesAndResources)
{
    const RawReply version = RawGet(config.contentPort, "/Announcement/Version.txt");
    EXPECT_EQ(version.status, 200);
    EXPECT_EQ(version.body, "0");

    const RawReply text = RawGet(config.contentPort, "/Announcement/0.txt");
    EXPECT_EQ(text.status, 200);
    EXPECT_EQ(text.body, Announcement);
    EXPECT_NE(text.headers.find("Content-Type: text/plain; charset=utf-8"), std::string::npos) << text.headers;

    const RawReply json = RawGet(config.contentPort, "/Android/version.json");
    EXPECT_EQ(json.status, 200);
    EXPECT_NE(json.headers.find("application/json"), std::string::npos);

    const RawReply big = RawGet(config.contentPort, "/Resources/pack/a.bin");
    EXPECT_EQ(big.status, 200);
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes, not 200000 raw bytes.
    EXPECT_TRUE(big.body == resource) << "got " << big.body.size() << " of " << resource.size() << " bytes";
}

TEST_F(HttpContentTest, NothingOutsideThePublishedFilesIsReachable)
{
    // Some targets name files that exist, so a 404 must come from the path rules. Decoded once,
    // %252e is still the text %2e; only a second decoding makes it a dot. A path cut at %00 would
    // name the real 0.txt.
    const char* const refused[] = {
        "/secret.txt",
        "/Announcement/../secret.txt",
        "/Announcement/%2e%2e/secret.txt",
        "/Announcement/%2E%2E%2Fsecret.txt",
        "/Resources/..%2f..%2fsecret.txt",
        "/Resources/%2e%2e/%2e%2e/outside.txt",
        "/Resources/%252e%252e/secret.txt",
        "/Announcement/..\\secret.txt",
        "//etc/passwd",
        "/%2fetc%2fpasswd",
        "/Resources//etc/passwd",
        "/Announcement//0.txt",
        "/Announcement/./0.txt",
        "/Announcement/.hidden",
        "/Announcement/0.txt%00.json",
        "/Announcement",
        "/Resources/pack",
        "/Android/other.json",
        "/Unknown/version.json",
        "/Resources/escape.txt",
        "/Resources/up/outside.txt",
        "/Resources/up/content/secret.txt",
    };
    for (const char* target : refused) {
        const RawReply reply = RawGet(config.contentPort, target);
        EXPECT_EQ(reply.status, 404) << target;
        // Looks for the planted texts too, since a 404 status alone would not rule out a leaked
        // body.
        EXPECT_EQ(reply.body.find("outside the content"), std::string::npos) << target;
        EXPECT_EQ(reply.body.find("not published"), std::string::npos) << target;
    }
}

TEST(DemoContent, AnnouncementsAndVersionFilesAreWhatTheClientExpects)
{
    const fs::path content = fs::path(ZISHI_SERVER_SOURCE_DIR) / "content";
    std::ifstream versionFile(content / "Announcement" / "Version.txt");
    // Stays -1 if the file is missing or blank, which stops the test below. A version of 2 needs
    // 0.txt, 1.txt and 2.txt, none empty.
    int newest = -1;
    versionFile >> newest;
    ASSERT_GE(newest, 0);
    for (int n = 0; n <= newest; ++n)
        EXPECT_TRUE(fs::file_size(content / "Announcement" / (std::to_string(n) + ".txt")) > 0) << n;

    for (const char* platform : {"Android", "IOS", "Windows", "MacOS", "Linux"}) {
        std::ifstream in(content / platform / "version.json");
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        google::protobuf::Struct json;
        ASSERT_TRUE(google::protobuf::util::JsonStringToMessage(text, &json).ok()) << platform;
        const auto& fields = json.fields();
        ASSERT_TRUE(fields.contains("ForceUpdateGame")) << platform;
        EXPECT_FALSE(fields.at("ForceUpdateGame").bool_value()) << platform;
        EXPECT_TRUE(fields.at("LatestGameVersion").has_string_value()) << platform;
        EXPECT_TRUE(fields.at("UpdatePrefixUri").has_string_value()) << platform;
        EXPECT_EQ(fields.at("InternalGameVersion").number_value(), 1) << platform;
        for (const char* key : {"InternalResourceVersion", "VersionListLength", "VersionListHashCode",
                                "VersionListCompressedLength", "VersionListCompressedHashCode"}) {
            ASSERT_TRUE(fields.contains(key)) << platform << " " << key;
            // Tests the JSON type, so a number written in quotes fails.
            EXPECT_TRUE(fields.at(key).has_number_value()) << platform << " " << key;
        }
    }
}
