/*
 * Checks the element handles, the drawing layers and the signal relay against live Qt Quick items.
 * The fixture builds a fresh tree from an inline layout for each of its tests; they look items up
 * by path, wrap them in a handle or cast them, make changes and read the result back from the QML
 * property or the C++ item. The picture test also follows the url that a handle sets into the
 * engine's texture provider. The relay test needs no layout: it works on a bare item and reads the
 * failure from the log history.
 */
#include <QFontMetricsF>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

#include "engine/DrawingLayer.h"
#include "engine/ImageItem.h"
#include "engine/InputElement.h"
#include "engine/Log.h"
#include "engine/NodePath.h"
#include "engine/QmlTypes.h"
#include "engine/SignalRelay.h"
#include "engine/TextElement.h"
#include "engine/TextureProvider.h"

using namespace engine;

namespace {

// The object names are the path segments the tests search for, so renaming one breaks a lookup.
// Hidden is invisible so that the layer test can tell a search with inactive layers from one
// without them, and Nested leaves overrideSorting unset while Popup sets it.
const char* const Layout = R"qml(
import QtQuick
import Zishi.Engine 1.0
DrawingLayer {
    objectName: "Form(Clone)"
    overrideSorting: true
    sortingOrder: 5
    width: 400; height: 400
    Text { objectName: "Title"; text: "Form.Title"; width: 200; height: 40 }
    TextInput { objectName: "Price"; width: 200; height: 40 }
    Image { objectName: "Avatar"; width: 64; height: 64 }
    ImageItem { objectName: "Picture"; width: 64; height: 64 }
    Item {
        objectName: "Hidden"
        visible: false
        DrawingLayer { objectName: "Nested"; sortingOrder: 6 }
    }
    DrawingLayer { objectName: "Popup"; overrideSorting: true; sortingOrder: 7 }
}
)qml";

class ElementsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The layout imports Zishi.Engine, so its types must be registered before setData compiles
        // it.
        RegisterQmlTypes();
        QQmlComponent component(&m_Engine);
        component.setData(Layout, QUrl());
        // The cast gives null both when creation fails and when the root is not an item; the
        // assertion then ends the test before it can use the tree.
        m_Root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(m_Root) << component.errorString().toStdString();
    }

    QQuickItem* Find(const char* path) { return NodePath::Find(m_Root.get(), QString::fromUtf8(path)); }

    QQmlEngine m_Engine;
    // Declared after the engine so that it is destroyed first: the items must not outlive the
    // engine that created them.
    std::unique_ptr<QQuickItem> m_Root;
};

} // namespace

TEST_F(ElementsTest, TextAndInputHandlesReadAndWriteProperties)
{
    TextElement title(Find("Title"));
    ASSERT_TRUE(title.IsValid());
    EXPECT_EQ(title.Text(), QStringLiteral("Form.Title"));
    title.SetText(QStringLiteral("文字"));
    EXPECT_EQ(title.Item()->property("text").toString(), QStringLiteral("文字"));
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(33);
    title.SetFont(font);
    EXPECT_EQ(title.Font().pixelSize(), 33);
    EXPECT_EQ(title.Width(), 200.0f);

    InputElement price(Find("Price"));
    int changes = 0;
    price.OnChanged([&] { ++changes; });
    price.SetText(QStringLiteral("1.5"));
    EXPECT_EQ(price.Text(), QStringLiteral("1.5"));
    // A write through the handle raises the change callback as well, and one SetText raises it
    // once.
    EXPECT_EQ(changes, 1);
    price.SetReadOnly(true);
    EXPECT_TRUE(price.IsReadOnly());

    // Handles on missing items do nothing instead of crashing.
    TextElement missing(Find("NoSuchText"));
    EXPECT_FALSE(missing.IsValid());
    missing.SetText(QStringLiteral("x"));
    EXPECT_EQ(missing.Text(), QString());
    InputElement(nullptr).OnChanged([] {});
}

TEST_F(ElementsTest, VisibleCharacterCountFollowsTheRectangle)
{
    TextElement title(Find("Title"));
    QFont font = title.Font();
    font.setPixelSize(20);
    title.SetFont(font);
    const QString text = QStringLiteral("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
    // The title is 200 wide. If an M were 16 wide, 200 / 16 = 12.5 would be cut to 12, and the
    // bounds below would accept 11 to 13.
    const int expected = static_cast<int>(200.0 / QFontMetricsF(font).horizontalAdvance(QLatin1Char('M')));
    const int count = title.VisibleCharacterCount(text);
    EXPECT_GE(count, expected - 1);
    EXPECT_LE(count, expected + 1);
    EXPECT_LT(count, text.size());
    EXPECT_EQ(title.VisibleCharacterCount(QStringLiteral("MM")), 2);
    EXPECT_EQ(title.VisibleCharacterCount(QString()), 0);
}

TEST_F(ElementsTest, InMemoryImagesReachImageAndImageItem)
{
    QImage picture(8, 8, QImage::Format_ARGB32);
    picture.fill(Qt::red);

    ImageElement avatar(Find("Avatar"));
    avatar.SetImage(picture);
    const QUrl first = avatar.Item()->property("source").toUrl();
    EXPECT_EQ(first.scheme(), QStringLiteral("image"));
    TextureProvider* provider = TextureProvider::For(&m_Engine);
    EXPECT_TRUE(provider->Contains(first));
    QSize size;
    // The url's path begins with a slash that is not part of the image id, so mid(1) drops it
    // before asking the provider.
    EXPECT_EQ(provider->requestImage(first.path().mid(1), &size, QSize()).pixel(0, 0), picture.pixel(0, 0));
    EXPECT_EQ(size, QSize(8, 8));

    // A new image gets a new url (so Image's cache cannot show the old one) and frees the old.
    avatar.SetImage(picture);
    const QUrl second = avatar.Item()->property("source").toUrl();
    EXPECT_NE(second, first);
    EXPECT_FALSE(provider->Contains(first));
    avatar.Clear();
    EXPECT_FALSE(provider->Contains(second));
    EXPECT_TRUE(avatar.Item()->property("source").toUrl().isEmpty());

    // An ImageItem keeps the picture itself, so the same handle type is checked here through
    // HasImage and not through a source url.
    ImageElement view(Find("Picture"));
    view.SetImage(picture);
    auto* item = qobject_cast<ImageItem*>(view.Item());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->HasImage());
    view.Clear();
    EXPECT_FALSE(item->HasImage());
}

TEST_F(ElementsTest, DrawingLayersStackBySortingOrder)
{
    auto* root = qobject_cast<DrawingLayer*>(m_Root.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->z(), 5.0);
    auto* nested = qobject_cast<DrawingLayer*>(Find("Hidden/Nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->z(), 0.0); // not overriding: z is left alone
    nested->SetOverrideSorting(true);
    EXPECT_EQ(nested->z(), 6.0);
    nested->SetSortingOrder(20306);
    EXPECT_EQ(nested->z(), 20306.0);
    // Switching the override off does not bring an earlier z back: the last applied 20306 stays,
    // and the new order 1 no longer reaches z.
    nested->SetOverrideSorting(false);
    nested->SetSortingOrder(1);
    EXPECT_EQ(nested->z(), 20306.0);

    auto names = [](const QList<DrawingLayer*>& layers) {
        QStringList out;
        for (DrawingLayer* layer : layers)
            out << layer->objectName();
        return out;
    };
    // The flag decides whether layers under invisible items count: Nested sits below Hidden and
    // drops out when it is false. The start item is listed too if it is a layer itself.
    EXPECT_EQ(names(DrawingLayer::AllUnder(root, true)), (QStringList{"Form(Clone)", "Nested", "Popup"}));
    EXPECT_EQ(names(DrawingLayer::AllUnder(root, false)), (QStringList{"Form(Clone)", "Popup"}));
    EXPECT_EQ(names(DrawingLayer::AllUnder(Find("Hidden"), true)), QStringList{"Nested"});
}

TEST(SignalRelay, ConnectsByNameAndReportsMissingSignals)
{
    QQuickItem item;
    item.setObjectName("Box");
    int calls = 0;
    ASSERT_NE(SignalRelay::Connect(&item, "widthChanged()", [&] { ++calls; }), nullptr);
    item.setWidth(10);
    EXPECT_EQ(calls, 1);

    // The history is shared by the whole process, so it is cleared to make sure the line read
    // below comes from this failed connect.
    Log::ClearHistory();
    EXPECT_EQ(SignalRelay::Connect(&item, "clicked()", [] {}), nullptr);
    const QStringList lines = Log::LastLines(1);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Box")) << lines[0].toStdString();
}
