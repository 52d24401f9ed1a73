/*
 * Checks how slash-separated object names lead to Qt Quick items and how an item is turned back
 * into such a path. The fixture's tests share a QML layout with nested wrappers and search it,
 * rebuild paths from found items and list named children. The other tests assemble small trees in
 * C++ to control ownership and visibility directly. Together they pin the search rules: unnamed
 * items are looked through, named ones must be spelled out, and document order decides between
 * equal names.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <gtest/gtest.h>
#include <memory>

#include "engine/NodePath.h"

using engine::NodePath;

namespace {

// Wrappers the way real layouts produce them: an unnamed Item, a Loader's content, a ScrollView's
// internals, Repeater delegates, plus two siblings with the same name.
const char* const Layout = R"qml(
import QtQuick
import QtQuick.Controls
Item {
    objectName: "MainForm(Clone)"
    width: 400; height: 800
    Item {
        Row {
            objectName: "Bottom"
            Repeater { model: 4; Item { objectName: String(index + 1); width: 10; height: 10 } }
        }
    }
    Item {
        objectName: "Content"
        Loader {
            sourceComponent: Component {
                Item { objectName: "MainHomeTab"; Item { objectName: "Section2"; Item { objectName: "Left" } } }
            }
        }
    }
    ScrollView {
        objectName: "Scroll View"
        width: 100; height: 100
        Column {
            objectName: "List"
            Repeater {
                model: 3
                Item { objectName: "CommonListItem(Clone)"; property int row: index; width: 10; height: 10 }
            }
        }
    }
    Item { objectName: "Dup"; property int which: 1 }
    Item { objectName: "Dup"; property int which: 2; Item { objectName: "X" } }
}
)qml";

// Creates the tree anew for each test, so a change made by one test can't reach another.
class NodePathTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        QQmlComponent component(&m_Engine);
        component.setData(Layout, QUrl());
        m_Root.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_TRUE(m_Root) << component.errorString().toStdString();
    }

    QQmlEngine m_Engine;
    // Must stay below the engine: members are destroyed in reverse order, and the items have to go
    // before the engine does.
    std::unique_ptr<QQuickItem> m_Root;
};

} // namespace

TEST_F(NodePathTest, FindsThroughUnnamedWrappers)
{
    struct Case
    {
        const char* path;
        const char* expectedName; // nullptr: not found
    };
    const Case cases[] = {
        {"Bottom/1", "1"},
        {"Bottom/4", "4"},
        {"Content/MainHomeTab/Section2/Left", "Left"},
        {"Scroll View/List/CommonListItem(Clone)", "CommonListItem(Clone)"},
        {"/Bottom//2/", "2"}, // stray separators are ignored
        {"Dup/X", "X"},       // the first Dup lacks X; the search goes on to the second
        {"Bottom/5", nullptr},
        {"1", nullptr},                        // named items are not passed through
        {"Content/Left", nullptr},             // neither are named intermediate ones
        {"MainForm(Clone)/Bottom/1", nullptr}, // paths start below the root
    };
    for (const Case& c : cases) {
        QQuickItem* found = NodePath::Find(m_Root.get(), QString::fromUtf8(c.path));
        // The continue keeps paths that must fail away from the fatal assertion below, which would
        // end the loop at the first of them.
        if (!c.expectedName) {
            EXPECT_EQ(found, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(found->objectName(), QString::fromUtf8(c.expectedName)) << c.path;
    }
    // An empty path stands for the start item itself, while a null start gives null.
    EXPECT_EQ(NodePath::Find(m_Root.get(), QString()), m_Root.get());
    EXPECT_EQ(NodePath::Find(static_cast<QQuickItem*>(nullptr), QStringLiteral("Bottom")), nullptr);
}

TEST_F(NodePathTest, FirstMatchInDocumentOrderWins)
{
    QQuickItem* item = NodePath::Find(m_Root.get(), QStringLiteral("Scroll View/List/CommonListItem(Clone)"));
    ASSERT_NE(item, nullptr);
    // The three delegates share one name and differ only in row, which holds the Repeater's index;
    // 0 shows that the first was taken.
    EXPECT_EQ(item->property("row").toInt(), 0);
    QQuickItem* dup = NodePath::Find(m_Root.get(), QStringLiteral("Dup"));
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->property("which").toInt(), 1);
}

TEST_F(NodePathTest, OfGivesNamedAncestorsAndRoundTrips)
{
    QQuickItem* left = NodePath::Find(m_Root.get(), QStringLiteral("Content/MainHomeTab/Section2/Left"));
    ASSERT_NE(left, nullptr);
    // With a root given, the path is relative and leaves out the root's own name; without one it
    // starts at the topmost named item. The unnamed Loader adds no segment in either form.
    EXPECT_EQ(NodePath::Of(left, m_Root.get()), QStringLiteral("Content/MainHomeTab/Section2/Left"));
    EXPECT_EQ(NodePath::Of(left), QStringLiteral("MainForm(Clone)/Content/MainHomeTab/Section2/Left"));
    // The empty result fits Find, which resolves an empty path to its start item.
    EXPECT_EQ(NodePath::Of(m_Root.get(), m_Root.get()), QString());

    QQuickItem* third = NodePath::Find(m_Root.get(), QStringLiteral("Bottom/3"));
    ASSERT_NE(third, nullptr);
    // Bottom/3 is unique, so its path must lead back to the same item. The bare path Dup, by
    // contrast, reaches only the first of the two siblings.
    EXPECT_EQ(NodePath::Find(m_Root.get(), NodePath::Of(third, m_Root.get())), third);
}

TEST_F(NodePathTest, NamedChildrenLookThroughWrappers)
{
    QStringList names;
    for (QQuickItem* child : NodePath::NamedChildren(m_Root.get()))
        names << child->objectName();
    // The listing stops at the first named item on each branch, so Bottom appears without its
    // buttons. Equal names are not merged: both Dups are kept.
    EXPECT_EQ(names, (QStringList{"Bottom", "Content", "Scroll View", "Dup", "Dup"}));

    QStringList buttons;
    for (QQuickItem* child : NodePath::NamedChildren(NodePath::Find(m_Root.get(), QStringLiteral("Bottom"))))
        buttons << child->objectName();
    // The Repeater is itself a child item of the row, but it has no name and so stays out of the
    // list.
    EXPECT_EQ(buttons, (QStringList{"1", "2", "3", "4"}));
}

TEST(NodePath, ItemsOwnedButNotParentedVisuallyAreFound)
{
    QQuickItem root;
    // The constructor makes root both the visual and the QObject parent. Ownership by root also
    // frees these heap items when the test ends.
    auto* visual = new QQuickItem(&root);
    visual->setObjectName("Visual");
    // An item owned through QObject only (no parentItem), as some QML types keep their content.
    auto* owned = new QQuickItem();
    owned->setParent(&root);
    owned->setObjectName("Owned");
    auto* leaf = new QQuickItem(owned);
    leaf->setObjectName("Leaf");

    EXPECT_EQ(NodePath::Find(&root, QStringLiteral("Owned/Leaf")), leaf);
    // Owned has no visual parent, so the way up from the leaf must cross to root through the
    // QObject parent.
    EXPECT_EQ(NodePath::Of(leaf, &root), QStringLiteral("Owned/Leaf"));
    // Listed once even though it is both a visual and a QObject child.
    EXPECT_EQ(NodePath::Children(&root).count(visual), 1);
    EXPECT_EQ(NodePath::FindComponent<QQuickItem>(&root, QStringLiteral("Visual")), visual);
}

TEST(NodePath, FindActiveIgnoresHiddenSubtrees)
{
    QQuickItem root;
    // A pooled, hidden instance first, then the shown one with the same path.
    auto* pooled = new QQuickItem(&root);
    pooled->setObjectName("CommonListForm(Clone)");
    // The extra unnamed item puts a wrapper into the pooled branch, so the searches below must
    // look through it there too.
    auto* pooledItem = new QQuickItem(new QQuickItem(pooled));
    pooledItem->setObjectName("Item");
    pooled->setVisible(false);
    auto* shown = new QQuickItem(&root);
    shown->setObjectName("CommonListForm(Clone)");
    auto* shownItem = new QQuickItem(shown);
    shownItem->setObjectName("Item");

    const QString path = QStringLiteral("CommonListForm(Clone)/Item");
    // Find ignores visibility and takes the pooled instance because it comes first. FindActive
    // passes over that whole branch and goes on to the second form.
    EXPECT_EQ(NodePath::Find(&root, path), pooledItem);
    EXPECT_EQ(NodePath::FindActive(&root, path), shownItem);
    shown->setVisible(false);
    EXPECT_EQ(NodePath::FindActive(&root, path), nullptr);
    // Visibility is judged at the time of the call: once the pooled form is shown again, its item
    // is found.
    pooled->setVisible(true);
    EXPECT_EQ(NodePath::FindActive(&root, path), pooledItem);
    root.setVisible(false);
    // The start item's own visibility counts as well: an empty path would give root, but root is
    // hidden.
    EXPECT_EQ(NodePath::FindActive(&root, QString()), nullptr);
}
