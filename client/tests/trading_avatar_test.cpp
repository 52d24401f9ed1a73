#include "app_log_helpers.h"
#include "core/BuildSettings.h"
#include "core/Constant.h"
#include "core/GameEntry.h"
#include "data/GameDataComponent.h"
#include "engine/TextureProvider.h"
#include "framework/SettingComponent.h"
#include "net/RpcComponent.h"
#include "platform/GalleryPicker.h"
#include "platform/ImageCropper.h"
#include "support/Await.h"
#include "support/FakeGameServer.h"
#include "support/FakeObjectStore.h"
#include "support/TestHost.h"
#include "trading/StockAvatar.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

namespace {

// A photo-like JPEG: most of its bytes are scan data, so one cut short still has whole headers.
std::string Photo()
{
    // The pixels vary because a flat colour would compress to little more than headers, and
    // cutting such a file short would prove less.
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x, y, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes.toStdString();
}

// One flat colour, so a test can tell from a single pixel which picture it is looking at.
std::string Picture(QColor color, QSize size = {64, 64}, const char* format = "JPG")
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// JPEG moves colours a little; near enough is the same picture.
bool Near(QColor a, QColor b)
{
    // A channel may be off by at most 11: a red of 200 matches 189 to 211.
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

// A file that can not be opened reads as an empty string, which still differs from the picture
// bytes it is compared with.
std::string ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // A failed assertion leaves just this helper: the test is marked as failed, but its caller
    // goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    // Events are processed while waiting, since the work waited for may itself need the event
    // loop.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met in the last pass still counts. This means
    // that done runs at least twice even when it succeeds at once, and must bear being repeated.
    return done();
}

// The stand-in cropper, recording what it was asked for.
class RecordingCropper : public platform::ImageCropper
{
  public:
    struct Record
    {
        QSize input;
        platform::CropSettings settings;
    };
    explicit RecordingCropper(std::vector<Record>& records) : m_Records(records) {}
    void Crop(const QImage& image, const platform::CropSettings& settings,
              std::function<void(bool, QImage)> done) override
    {
        // Recorded before the crop runs, so the number of records is the number of requests,
        // whatever their result.
        m_Records.push_back({image.size(), settings});
        platform::CenterSquareCropper().Crop(image, settings, std::move(done));
    }

  private:
    // Belongs to the fixture and has to outlive this cropper, which is why TearDown takes the
    // cropper out before the members are destroyed.
    std::vector<Record>& m_Records;
};

// The game server's own object store, reached the way `./x run` sets the client up: the key pair
// the server wrote to its data folder, handed over in the environment, reads; the owner writes under
// the grant the game gives. First in the program, so the server is started before the other tests
// leave threads behind (a sanitizer build forks badly then).
TEST(StockAvatarAgainstTheGameServer, TheOwnersUploadIsTakenAndAFreshClientGetsItBack)
{
    const QString bin = qEnvironmentVariable("ZISHI_BIN_DIR");
    ASSERT_TRUE(QFile::exists(bin + "/zishi-server")) << "build zishi-server first";
    QTemporaryDir serverData, ownerData, otherData;
    const QString host = TestHost::QAddress();
    QProcess server;
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start(bin + "/zishi-server", {"--data", serverData.path(), "--host", host});
    ASSERT_TRUE(server.waitForStarted(5000));
    struct Stop
    {
        QProcess& process;
        ~Stop()
        {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
        }
    } stop{server};

    // Sign in as a new player with the code from the SMS stand-in, and create a word of one's own.
    httplib::Client api(host.toStdString(), 9899);
    const std::string phone = "13812345678";
    // One request only, once the server listens: a second would be refused as too early.
    ASSERT_TRUE(WaitFor(
        [&] {
            QThread::msleep(20);
            return bool(httplib::Client(host.toStdString(), 9899).Head("/"));
        },
        10000))
        << server.readAll().toStdString();
    ASSERT_EQ(server.state(), QProcess::Running)
        << "another server holds the ports: " << server.readAll().toStdString();
    api.set_read_timeout(30);
    const auto sent = api.Get("/api/smsRequest?phone=" + phone);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->body, "0");
    QString code;
    ASSERT_TRUE(WaitFor([&] {
        QFile sms(serverData.filePath("sms.log"));
        if (sms.open(QIODevice::ReadOnly))
            code = QString::fromUtf8(sms.readAll()).trimmed().section(' ', 2, 2);
        return !code.isEmpty();
    }));
    const auto token = api.Get("/api/login?phone=" + phone + "&code=" + code.toStdString());
    ASSERT_TRUE(token);

    RpcComponent rpc;
    rpc.ConnectToServer(TestHost::Target(9898));
    AccountClient::Token auth;
    auth.set_token(token->body);
    ASSERT_EQ(Await(rpc.AccountClient().auth(auth)).code(), 0);
    const int me = Await(rpc.AccountClient().getInfo({})).id();
    com::brindlecove::grpc::service::SetStockForm word;
    word.set_name("墨香");
    const auto topics = Await(rpc.TopicClient().getAllTopicInfo({}));
    for (const auto& topic : topics.content())
        if (topic.parentid() >= 1)
            word.set_topicid(topic.id());
    word.set_title("墨香四溢");
    word.set_description("一个字的头像");
    ASSERT_EQ(Await(rpc.StockClient().createStock(word)).code(), 0);
    AccountClient::Pager pager;
    pager.set_size(10);
    int id = 0;
    const auto watchedWords = Await(rpc.AccountClient().myWatch(pager));
    for (const auto& watched : watchedWords.content())
        if (watched.owner() == me)
            id = watched.id();
    ASSERT_GT(id, 0);

    QFile credentials(serverData.filePath("oss-credentials"));
    ASSERT_TRUE(credentials.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(credentials.readAll()).split('\n', Qt::SkipEmptyParts))
        qputenv(line.section('=', 0, 0).toUtf8(), line.section('=', 1).toUtf8());
    BuildSettings::Instance().ApplyEnvironment();
    BuildSettings::Instance().Set(BuildSettings::OssEndpointKey, "http://" + host + ":8899");
    qunsetenv("ZISHI_OSS_ACCESS_KEY_ID");
    qunsetenv("ZISHI_OSS_ACCESS_KEY_SECRET");
    struct ResetSettings
    {
        ~ResetSettings()
        {
            GameEntry::Setting = nullptr;
            GameEntry::RpcComponent = nullptr;
            BuildSettings::Instance().Reset();
        }
    } reset;

    fw::SettingComponent ownerSettings(ownerData.filePath("preferences.ini"));
    GameEntry::Setting = &ownerSettings;
    QImage photo(1600, 1200, QImage::Format_RGB32);
    photo.fill(QColor(0xC8, 0x37, 0x2D));
    ASSERT_TRUE(photo.save(ownerData.filePath("photo.png")));
    qputenv("ZISHI_GALLERY_PICK", ownerData.filePath("photo.png").toUtf8());
    StockAvatar owner(ownerData.path());
    EXPECT_FALSE(Await(owner.LoadIcon(id))) << "a new word has no picture";
    GameEntry::RpcComponent = &rpc;
    owner.OnIcon(id);
    ASSERT_TRUE(WaitFor([&] { return !owner.IsPicking(); }));
    qunsetenv("ZISHI_GALLERY_PICK");
    ASSERT_TRUE(owner.HasTexture()) << Log::LastLines(5).join('\n').toStdString();

    // Another copy of the client holds the same key pair, but without a grant it cannot replace the
    // owner's picture.
    GameEntry::RpcComponent = nullptr;
    fw::SettingComponent otherSettings(otherData.filePath("preferences.ini"));
    GameEntry::Setting = &otherSettings;
    StockAvatar other(otherData.path());
    QImage defacement(64, 64, QImage::Format_RGB32);
    defacement.fill(Qt::black);
    Log::ClearHistory();
    EXPECT_FALSE(Await(other.Upload(id, defacement)));
    EXPECT_TRUE(Log::LastLines(5).join('\n').contains("AccessDenied")) << Log::LastLines(5).join('\n').toStdString();

    ASSERT_TRUE(Await(other.LoadIcon(id)));
    EXPECT_EQ(other.Texture().size(), QSize(300, 300)) << "1200 → 600 → 300";
    EXPECT_TRUE(Near(other.Texture().pixelColor(150, 150), QColor(0xC8, 0x37, 0x2D)));
    EXPECT_FALSE(otherSettings.GetString(StockAvatar::ETagKey(id)).isEmpty());
}

// Gives each test its own store, preferences and data folder, with one avatar bound to a real
// Image item.
class StockAvatarTest : public ::testing::Test
{
  protected:
    // Word and Key have to change together, and the request lines expected in the tests spell out
    // the same number.
    static constexpr int Word = 12;
    const std::string Key = "stock/12.jpg";

    void SetUp() override
    {
        ASSERT_TRUE(dataDir.isValid());
        BuildSettings::Instance().Set(BuildSettings::OssEndpointKey, store.Endpoint());
        BuildSettings::Instance().Set(BuildSettings::OssAccessKeyIdKey, FakeObjectStore::Id);
        BuildSettings::Instance().Set(BuildSettings::OssAccessKeySecretKey, FakeObjectStore::Secret);
        // Bounds how long a request without an answer can hold up a test.
        BuildSettings::Instance().Set(BuildSettings::HttpTimeoutMsKey, QStringLiteral("3000"));
        settings = std::make_unique<fw::SettingComponent>(PrefsPath());
        GameEntry::Setting = settings.get();
        platform::ImageCropper::SetInstance(std::make_unique<RecordingCropper>(crops));

        // A real file, so the Image can load it, and a local URL that can not be mistaken for that
        // of a texture.
        defaultIcon = QUrl::fromLocalFile(dataDir.filePath("default.png"));
        WriteFile(defaultIcon.toLocalFile(), Picture(Qt::gray, {8, 8}, "PNG"));
        QQmlComponent component(&qml);
        // Loading synchronously means that the Image's status is final as soon as its source is
        // set, so tests can read it without waiting.
        component.setData("import QtQuick\nImage { asynchronous: false }", QUrl());
        image.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(image, nullptr) << component.errorString().toStdString();

        avatar = std::make_unique<StockAvatar>(dataDir.path());
        element = engine::ImageElement(image.get());
        // The avatar is given the address of element, which is therefore filled first and has to
        // live as long as the avatar uses it.
        avatar->SetImage(&element, defaultIcon);
        // The history is shared by the process. Clearing it last keeps earlier tests and this
        // setup out of what LogHas finds.
        Log::ClearHistory();
    }

    void TearDown() override
    {
        // Goes first, while the settings, the Image and the engine it works with are still there.
        avatar.reset();
        qunsetenv("ZISHI_GALLERY_PICK");
        platform::ImageCropper::SetInstance(nullptr);
        GameEntry::Setting = nullptr;
        BuildSettings::Instance().Reset();
    }

    QString PrefsPath() const { return dataDir.filePath("preferences.ini"); }
    QString CacheFile() const { return avatar->CacheFile(Word); }
    // The ETag as a fresh start of the application would read it back.
    QString SavedETag() const
    {
        // Reads the file through a new component, so a value that was set but not saved does not
        // show. The fallback text tells a missing key from an empty value.
        return fw::SettingComponent(PrefsPath()).GetString(StockAvatar::ETagKey(Word), QStringLiteral("<none>"));
    }
    void StoreETag(const QString& eTag)
    {
        settings->SetString(StockAvatar::ETagKey(Word), eTag);
        // Needed because SavedETag reads the file and not this component.
        settings->Save();
    }
    // One corner pixel is enough for a flat picture. Call it only while there is a texture.
    QColor Shown() const { return avatar->Texture().pixelColor(1, 1); }
    QUrl Source() const { return image->property("source").toUrl(); }
    engine::TextureProvider* Provider() { return engine::TextureProvider::For(&qml); }

    // A picture file for the gallery to hand out.
    QString GalleryFile(QColor color, QSize size)
    {
        // The name carries only the size, so a second picture of the same size overwrites the
        // first, whatever its colour.
        const QString path = dataDir.filePath(QStringLiteral("gallery-%1x%2.png").arg(size.width()).arg(size.height()));
        WriteFile(path, Picture(color, size, "PNG"));
        return path;
    }

    // Members are destroyed in reverse order: the avatar before the Image, the Image before the
    // engine that made it, and the folder last. Keep that order when adding one.
    QTemporaryDir dataDir;
    FakeObjectStore store;
    std::unique_ptr<fw::SettingComponent> settings;
    std::vector<RecordingCropper::Record> crops;
    QQmlEngine qml;
    std::unique_ptr<QQuickItem> image;
    engine::ImageElement element;
    QUrl defaultIcon;
    std::unique_ptr<StockAvatar> avatar;
};

TEST_F(StockAvatarTest, KeysAndCacheFollowTheWordsId)
{
    EXPECT_EQ(StockAvatar::GetIconPath(12), QStringLiteral("stock/12.jpg"));
    EXPECT_EQ(StockAvatar::ETagKey(12), QStringLiteral("ETag/stock/12.jpg"));
    EXPECT_EQ(avatar->CacheFile(12), dataDir.path() + "/AppCache/stock/12.jpg");
    // Other tests write straight into this folder, and WriteFile does not create folders.
    EXPECT_TRUE(QFileInfo(dataDir.path() + "/AppCache/stock").isDir()) << "made with the avatar";
}

TEST_F(StockAvatarTest, TheCacheFollowsTheObjectsETag)
{
    const std::string blue = Picture(Qt::blue);
    store.SetObject(Key, blue);

    // Nothing cached: asked whether it exists, fetched, written, its ETag stored.
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    EXPECT_EQ(store.Requests(),
              (std::vector<std::string>{"HEAD /brindlecove/stock/12.jpg", "GET /brindlecove/stock/12.jpg"}));
    EXPECT_EQ(ReadFile(CacheFile()), blue);
    EXPECT_EQ(SavedETag(), store.ETagOf(Key));
    EXPECT_TRUE(Near(Shown(), Qt::blue));

    // ETag unchanged: the cached copy is shown and not written again (a different picture under
    // the matching ETag proves which one was used).
    const std::string red = Picture(Qt::red);
    WriteFile(CacheFile(), red);
    store.ClearRequests();
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    EXPECT_EQ(store.Requests(), std::vector<std::string>{"GET /brindlecove/stock/12.jpg"});
    EXPECT_EQ(ReadFile(CacheFile()), red);
    EXPECT_TRUE(Near(Shown(), Qt::red));

    // ETag changed: the object replaces the copy and its ETag is stored.
    StoreETag(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    EXPECT_EQ(ReadFile(CacheFile()), blue);
    EXPECT_EQ(SavedETag(), store.ETagOf(Key));
    EXPECT_TRUE(Near(Shown(), Qt::blue));
}

TEST_F(StockAvatarTest, AWordWithoutAPictureShowsTheDefaultAndWritesNothing)
{
    EXPECT_FALSE(Await(avatar->LoadIcon(Word)));
    EXPECT_EQ(store.Requests(), std::vector<std::string>{"HEAD /brindlecove/stock/12.jpg"});
    EXPECT_FALSE(avatar->HasTexture());
    EXPECT_EQ(Source(), defaultIcon);
    EXPECT_FALSE(QFile::exists(CacheFile()));
    EXPECT_EQ(SavedETag(), QStringLiteral("<none>"));
    EXPECT_FALSE(LogHas("Can not load the avatar"));
}

TEST_F(StockAvatarTest, AnyFailureRemovesTheCopyAndItsETag)
{
    enum Fault {
        StoreError,
        ObjectGone,
        Unreachable,
        NotAPicture,
        CacheNotAPicture,
        CutShort,
        CacheCutShort,
        Unwritable
    };
    const struct
    {
        const char* name;
        bool cached;
        Fault fault;
    } cases[] = {
        {"cached, store answers an error", true, StoreError},
        {"cached, object deleted", true, ObjectGone},
        {"cached, store unreachable", true, Unreachable},
        {"cached, changed object is no picture", true, NotAPicture},
        {"cached copy is no picture", true, CacheNotAPicture},
        {"cached, changed object cut short", true, CutShort},
        {"cached copy cut short", true, CacheCutShort},
        {"not cached, object cut short", false, CutShort},
        {"not cached, store answers an error", false, StoreError},
        {"not cached, object is no picture", false, NotAPicture},
        {"not cached, cache folder can not be written", false, Unwritable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir data;
        FakeObjectStore caseStore;
        BuildSettings::Instance().Set(BuildSettings::OssEndpointKey, caseStore.Endpoint());
        const std::string blue = Picture(Qt::blue);
        caseStore.SetObject(Key, blue);
        StockAvatar subject(data.path());
        subject.SetImage(&element, defaultIcon);
        const QString cacheFile = subject.CacheFile(Word);
        if (c.cached) {
            const std::string photo = Photo();
            WriteFile(cacheFile, c.fault == CacheNotAPicture ? std::string("not a jpeg")
                                 : c.fault == CacheCutShort  ? photo.substr(0, photo.size() * 2 / 3)
                                                             : Picture(Qt::red));
            StoreETag(c.fault == NotAPicture || c.fault == CutShort ? QStringLiteral("stale") : caseStore.ETagOf(Key));
        } else {
            settings->RemoveSetting(StockAvatar::ETagKey(Word));
            settings->Save();
        }
        switch (c.fault) {
        case StoreError:
            caseStore.FailWith(500, "InternalError");
            break;
        case ObjectGone:
            caseStore.RemoveObject(Key);
            break;
        case Unreachable:
            caseStore.Stop();
            break;
        case NotAPicture:
            caseStore.SetObject(Key, "<html>not a picture</html>");
            break;
        case CutShort:
            caseStore.SetObject(Key, Photo().substr(0, Photo().size() * 2 / 3));
            break;
        case CacheNotAPicture:
        case CacheCutShort:
            break;
        case Unwritable:
            ASSERT_TRUE(QDir(data.path() + "/AppCache").removeRecursively());
            WriteFile(data.path() + "/AppCache", "a file where the folder should be");
            break;
        }
        Log::ClearHistory();

        EXPECT_FALSE(Await(subject.LoadIcon(Word)));
        EXPECT_FALSE(QFile::exists(cacheFile));
        EXPECT_EQ(SavedETag(), QStringLiteral("<none>"));
        EXPECT_FALSE(subject.HasTexture());
        EXPECT_EQ(Source(), defaultIcon);
        EXPECT_TRUE(LogHas("Can not load the avatar stock/12.jpg"));
    }
}

TEST_F(StockAvatarTest, APickedPictureIsCroppedHalvedUploadedAsJpegAndSeenByTheNextLoad)
{
    // An old picture is cached first, so the load after the upload has to notice the change.
    store.SetObject(Key, Picture(Qt::blue));
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    const QString oldETag = SavedETag();

    qputenv("ZISHI_GALLERY_PICK", GalleryFile(Qt::darkGreen, {2000, 3000}).toUtf8());
    store.ClearRequests();
    avatar->OnIcon(Word);
    ASSERT_TRUE(WaitFor([&] { return !avatar->IsPicking(); }));

    ASSERT_EQ(crops.size(), 1u);
    const platform::CropSettings& asked = crops.front().settings;
    EXPECT_EQ(crops.front().input, QSize(2000, 3000));
    EXPECT_FALSE(asked.ovalSelection);
    EXPECT_EQ(asked.selectionAspectRatio, 1.0f);
    EXPECT_EQ(asked.minAspectRatio, 1.0f);
    EXPECT_EQ(asked.maxAspectRatio, 1.0f);
    EXPECT_TRUE(asked.autoZoom);
    EXPECT_TRUE(asked.transparentBackground);
    EXPECT_TRUE(asked.resultReadable);
    ASSERT_TRUE(asked.resultSize);
    EXPECT_EQ(asked.resultSize({2000, 2000}), QSize(500, 500)) << "2000 → 1000 → 500, then it stops";
    EXPECT_EQ(asked.resultSize({512, 512}), QSize(512, 512));

    EXPECT_EQ(store.Requests(), std::vector<std::string>{"PUT /brindlecove/stock/12.jpg"});
    const auto uploaded = store.Object(Key);
    ASSERT_TRUE(uploaded);
    QByteArray bytes = QByteArray::fromStdString(*uploaded);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage decoded = reader.read();
    EXPECT_EQ(decoded.size(), QSize(500, 500));
    EXPECT_TRUE(Near(decoded.pixelColor(250, 250), Qt::darkGreen));
    EXPECT_TRUE(LogHas("Upload stock avatar:12 succeeded"));

    EXPECT_EQ(avatar->Texture().size(), QSize(500, 500));
    EXPECT_TRUE(Near(Shown(), Qt::darkGreen));
    EXPECT_EQ(SavedETag(), oldETag) << "the upload leaves the cache as it was";

    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    EXPECT_EQ(ReadFile(CacheFile()), *uploaded);
    EXPECT_EQ(SavedETag(), store.ETagOf(Key));
    EXPECT_TRUE(Near(Shown(), Qt::darkGreen));
}

TEST_F(StockAvatarTest, APickThatGivesNoPictureOrComesTooLateUploadsNothing)
{
    const QString good = GalleryFile(Qt::darkGreen, {600, 600});
    const QString broken = dataDir.filePath("broken.png");
    WriteFile(broken, "not a png");

    qputenv("ZISHI_GALLERY_PICK", "");
    avatar->OnIcon(Word);
    ASSERT_TRUE(WaitFor([&] { return !avatar->IsPicking(); })) << "cancelled";

    qputenv("ZISHI_GALLERY_PICK", broken.toUtf8());
    avatar->OnIcon(Word);
    ASSERT_TRUE(WaitFor([&] { return !avatar->IsPicking(); }));
    // A file that is no picture ends the pick with a log line, before any crop is asked for.
    EXPECT_TRUE(LogHas("Couldn't load texture from " + broken));

    // Closed (or opened for another word) while the gallery is up.
    qputenv("ZISHI_GALLERY_PICK", good.toUtf8());
    avatar->OnIcon(Word);
    // Release comes while the pick is still under way, so its result has to be dropped when it
    // arrives.
    avatar->Release();
    // Nothing is expected to happen, so there is no condition to wait for; a fixed number of
    // passes lets a late result come in.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();

    // Nothing was cleared in between, so these checks cover all three attempts above.
    EXPECT_TRUE(crops.empty());
    EXPECT_TRUE(store.Requests().empty());
    EXPECT_FALSE(avatar->HasTexture());

    // A double tap is one pick and one upload.
    avatar->OnIcon(Word);
    // Comes while the first pick is running and is ignored. It also shows that an avatar can pick
    // again after Release.
    avatar->OnIcon(Word);
    ASSERT_TRUE(WaitFor([&] { return !avatar->IsPicking(); }));
    EXPECT_EQ(crops.size(), 1u);
    EXPECT_EQ(store.Requests(), std::vector<std::string>{"PUT /brindlecove/stock/12.jpg"});
    EXPECT_EQ(avatar->Texture().size(), QSize(300, 300));
}

TEST_F(StockAvatarTest, AFailedUploadIsLoggedAndTheShownPictureStays)
{
    store.SetObject(Key, Picture(Qt::blue));
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    QImage green(100, 100, QImage::Format_RGB32);
    green.fill(Qt::darkGreen);

    store.FailWith(403, "AccessDenied");
    EXPECT_FALSE(Await(avatar->Upload(Word, green)));
    EXPECT_TRUE(LogHas("Failed with error code: AccessDenied; Error info: refused. \nRequestID:REQ\tHostID:"
                       "brindlecove.loopback"));
    EXPECT_TRUE(Near(Shown(), Qt::blue));

    store.Stop();
    EXPECT_FALSE(Await(avatar->Upload(Word, green)));
    EXPECT_TRUE(LogHas("Failed with error info: "));
    EXPECT_TRUE(Near(Shown(), Qt::blue));
    EXPECT_NE(store.Object(Key), std::nullopt);
}

// The owner's upload goes under the grant the server gives for the word; a server that has no
// grants to give (or no extension at all) keeps the shared pair's writes.
TEST_F(StockAvatarTest, TheUploadGoesUnderTheWordsGrantWhereTheServerGivesOne)
{
    FakeGameServer server;
    server.Start();
    RpcComponent rpc;
    rpc.ConnectToServer(server.Target());
    GameDataComponent data;
    GameEntry::RpcComponent = &rpc;
    GameEntry::GameData = &data;
    struct Reset
    {
        ~Reset()
        {
            GameEntry::RpcComponent = nullptr;
            GameEntry::GameData = nullptr;
        }
    } reset;
    QImage green(100, 100, QImage::Format_RGB32);
    green.fill(Qt::darkGreen);

    MarketClient::UploadGrant grant;
    grant.set_key(Key);
    grant.set_access_key_id("STS.temporary0001");
    grant.set_access_key_secret("temporary-secret-0001");
    grant.set_security_token("1:stock/12.jpg:40000:1767225600000:0001:mac");
    MarketClient::UploadGrant refused;
    refused.set_code(Constant::Param);
    const struct
    {
        const char* name;
        bool extension;
        std::optional<MarketClient::UploadGrant> reply; // nothing: the server answers UNIMPLEMENTED
        bool stored;
        size_t grantCalls;
    } cases[] = {
        {"a grant for the word", true, grant, true, 1},
        {"a server without grants", true, std::nullopt, true, 1},
        {"the word is not the player's", true, refused, false, 1},
        {"a server without the extension", false, std::nullopt, true, 0},
    };
    for (const auto& c : cases) {
        FakeObjectStore granted;
        BuildSettings::Instance().Set(BuildSettings::OssEndpointKey, granted.Endpoint());
        // Only the grant's pair and token write where the server gives grants.
        if (c.reply && c.reply->code() == 0)
            granted.RequireGrant(grant.access_key_id(), grant.access_key_secret(), grant.security_token());
        data.marketExtension = c.extension;
        server.ResetScript("uploadGrant");
        server.ClearRequests();
        if (c.reply)
            server.SetReply("uploadGrant", *c.reply);
        StockAvatar subject(dataDir.path());
        Log::ClearHistory();

        EXPECT_EQ(Await(subject.Upload(Word, green)), c.stored) << c.name << "\n"
                                                                << Log::LastLines(5).join('\n').toStdString();
        EXPECT_EQ(granted.Object(Key).has_value(), c.stored) << c.name;
        const auto asked = server.Requests<MarketClient::UploadGrantRequest>("uploadGrant");
        ASSERT_EQ(asked.size(), c.grantCalls) << c.name;
        if (!asked.empty()) {
            EXPECT_EQ(asked[0].stock_id(), Word) << c.name;
            if (c.stored) {
                EXPECT_EQ(asked[0].size(), static_cast<int64_t>(granted.Object(Key)->size())) << c.name;
            }
        }
        if (!c.stored) {
            EXPECT_TRUE(granted.Requests().empty()) << c.name << ": nothing is sent without a grant";
            EXPECT_TRUE(LogHas("no upload grant for this word (code 1)")) << c.name;
        }
    }
}

TEST_F(StockAvatarTest, TheImageShowsTheTextureByUrlAndReleaseFreesIt)
{
    store.SetObject(Key, Picture(Qt::blue));
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    const QUrl first = Source();
    EXPECT_EQ(first.scheme(), QStringLiteral("image"));
    EXPECT_TRUE(Provider()->Contains(first));
    EXPECT_EQ(image->property("status").toInt(), 1) << "Image.Ready";

    // A refresh replaces the picture and frees the one before.
    ASSERT_TRUE(Await(avatar->LoadIcon(Word)));
    EXPECT_NE(Source(), first);
    EXPECT_FALSE(Provider()->Contains(first));
    EXPECT_EQ(Provider()->Count(), 1);

    avatar->Release();
    EXPECT_FALSE(avatar->HasTexture());
    EXPECT_EQ(Source(), defaultIcon);
    EXPECT_EQ(Provider()->Count(), 0);
}

} // namespace
