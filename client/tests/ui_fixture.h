#pragma once

#include "core/GameEntry.h"
#include "engine/FrameClock.h"
#include "engine/NodePath.h"
#include "framework/AssetLoader.h"
#include "framework/BaseComponent.h"
#include "framework/DataTableComponent.h"
#include "framework/LocalizationComponent.h"
#include "framework/UIComponent.h"
#include "net/RpcComponent.h"
#include "ui/DRUIForm.h"
#include "app/FormCatalogue.h"
#include "ui/DialogForm.h"
#include "ui/InputHold.h"
#include "ui/ToastManagerComponent.h"
#include "ui/UGuiForm.h"
#include "ui/UGuiGroupHelper.h"
#include "ui/UiQml.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Form assets come from a scratch folder first, then from the packaged assets.
class UiTestLoader : public fw::IAssetLoader
{
  public:
    // Registers itself as the one process-wide loader, and the destructor clears that slot again,
    // so two instances must not overlap.
    explicit UiTestLoader(QString scratch) : m_Scratch(std::move(scratch)) { fw::AssetLoader::Set(this); }
    ~UiTestLoader() override { fw::AssetLoader::Set(nullptr); }
    // Neither callback is called, so code that waits for one of them would not finish under this
    // loader.
    void LoadAsset(const QString&, int, fw::AssetLoadSuccess, fw::AssetLoadFailure) override {}
    // The scratch folder is matched by file name alone. "Assets/GameMain/UI/UIForms/TestForm.qml"
    // gives TestForm.qml in the scratch folder if present, otherwise
    // GameMain/UI/UIForms/TestForm.qml under the folder ZISHI_ASSETS names.
    QString ResolvePath(const QString& assetName) const override
    {
        const QString scratch = m_Scratch + "/" + QFileInfo(assetName).fileName();
        if (QFileInfo::exists(scratch))
            return scratch;
        QString relative = assetName;
        relative.remove(QRegularExpression("^Assets/"));
        return qEnvironmentVariable("ZISHI_ASSETS") + "/" + relative;
    }

  private:
    QString m_Scratch;
};

// Processes events in slices of up to 10 ms until the predicate holds or the time is up. The
// predicate is evaluated again for the result, even after it was true, so it must bear repeated
// calls; that last look also counts events from the final slice.
template <class Pred> bool WaitFor(Pred pred, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

// Runs the event loop until no form is loading, the game entry's component has no call in flight and
// no screen holds input: what a tap or an opening asked the server has come back and is shown.
inline bool Settle(int ms = 15000)
{
    QCoreApplication::processEvents();
    return WaitFor(
        [] {
            return (!GameEntry::UI || !GameEntry::UI->IsLoadingAny()) &&
                   (!GameEntry::RpcComponent || GameEntry::RpcComponent->InFlight() == 0) &&
                   !InputHold::Instance().IsHeld();
        },
        ms);
}

// Each frame lasts `seconds`, so Step(0.1f, 4) advances 0.4 s in four ticks without waiting in
// real time.
inline void Step(float seconds, int frames = 1)
{
    for (int i = 0; i < frames; ++i)
        engine::FrameClock::Instance()->StepForTest(seconds);
}

// A phone-sized window with the shell's node names, the real UI manager, dictionary, data table and
// toast layer, all published in GameEntry as the application does.
class UiFixture : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        UiQml::RegisterTypes();
        DRUIForm::Register();
        FormCatalogue::RegisterAll();
        // A function-local static loads the font once per process, and later tests reuse the
        // family name. If loading fails the name is empty and the main font is left as it was.
        static const QString family = [] {
            const int id = QFontDatabase::addApplicationFont(qEnvironmentVariable("ZISHI_ASSETS") +
                                                             "/GameMain/Fonts/MainFont.ttf");
            return id < 0 ? QString() : QFontDatabase::applicationFontFamilies(id).value(0);
        }();
        if (!family.isEmpty())
            UGuiForm::SetMainFont(family);

        ASSERT_TRUE(scratch.isValid());
        window.resize(1080, 1920);
        window.setColor(QColor(0xF7, 0xF3, 0xEA));
        // The innermost call runs first, giving Framework/Builtin/UI/UI Form Instances; the last
        // node is kept as the parent of the group nodes.
        instances =
            AddNode(AddNode(AddNode(AddNode(window.contentItem(), "Framework"), "Builtin"), "UI"), "UI Form Instances");
        toastLayer = AddNode(window.contentItem(), "Toast");
        // Toasts must stay above any open form, hence a z far beyond the other nodes.
        toastLayer->setZ(100000);

        ui.SetEngine(&qml);
        ui.SetInstanceRoot(instances);
        // The root and the helper factory are set before the groups are added, since each group's
        // node belongs under that root.
        ui.SetGroupHelperFactory([](QQuickItem* node) { return std::make_unique<UGuiGroupHelper>(node); });
        ui.AddUIGroup("Default", 0);
        ui.AddUIGroup("Dialog", 1);

        // Only these keys are known; looking up another gives "<NoKey>" followed by the key.
        localization.AddRawString("Dialog.ConfirmButton", "确定");
        localization.AddRawString("Dialog.CancelButton", "取消");
        localization.AddRawString("Dialog.OtherButton", "其他");
        localization.AddRawString("Common.Error.0", "成功");
        localization.AddRawString("Form.Test.Title", "标题");
        table = dataTables.CreateDataTable<DRUIForm>();
        ASSERT_NE(table, nullptr);
        // The line starting with # is a header. Columns in a row are an empty one, the id, an
        // unused one, the asset, the group and the two flags; AddRow writes the same layout.
        ASSERT_TRUE(
            table->ParseData(QStringLiteral("#\tId\t\tAssetName\tUIGroupName\tAllowMultiInstance\tPauseCoveredUIForm\n"
                                            "\t1\t\tDialogForm\tDialog\tTrue\tTrue\n")));

        toasts.SetToastLayer(toastLayer);
        toasts.SetTemplate(&qml, qEnvironmentVariable("ZISHI_ASSETS") + "/GameMain/UI/Common/ToastLine.qml");

        // These globals point at members of this fixture, and each test gets a new fixture, so
        // TearDown has to clear them.
        GameEntry::UI = &ui;
        GameEntry::Localization = &localization;
        GameEntry::DataTable = &dataTables;
        GameEntry::Base = &base;
        GameEntry::ToastManager = &toasts;
        window.show();
    }

    void TearDown() override
    {
        // Shutdown comes first so that forms being closed can still reach the services through
        // GameEntry.
        ui.Shutdown();
        GameEntry::UI = nullptr;
        GameEntry::Localization = nullptr;
        GameEntry::DataTable = nullptr;
        GameEntry::Base = nullptr;
        GameEntry::ToastManager = nullptr;
        // Delivers events queued during the shutdown while the members are still alive.
        QCoreApplication::processEvents();
    }

    static QQuickItem* AddNode(QQuickItem* parent, const QString& name)
    {
        // The constructor argument is both the owner and the visual parent, so the node is deleted
        // along with its parent.
        auto* item = new QQuickItem(parent);
        item->setObjectName(name);
        item->setSize(QSizeF(1080, 1920));
        return item;
    }

    // Must run before the form is opened, because UiTestLoader looks for the file at that moment.
    // The file is closed when the function returns.
    void WriteForm(const QString& name, const QByteArray& qml)
    {
        QFile file(scratch.filePath(name + ".qml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qml);
    }

    // Adds a row by rebuilding the table: the existing rows are written back to text, removed, and
    // parsed again together with the new one. AddRow(50, "TestForm", false) produces id 50 in
    // group Default with both flags false.
    void AddRow(int id, const QString& asset, bool multi, const QString& group = "Default", bool pause = false)
    {
        const QString line = QString("\t%1\t\t%2\t%3\t%4\t%5")
                                 .arg(id)
                                 .arg(asset, group, multi ? "true" : "false", pause ? "true" : "false");
        QString all;
        for (DRUIForm* row : table->GetAllDataRows())
            all += QString("\t%1\t\t%2\t%3\t%4\t%5\n")
                       .arg(row->Id())
                       .arg(row->AssetName(), row->UIGroupName(), row->AllowMultiInstance() ? "true" : "false",
                            row->PauseCoveredUIForm() ? "true" : "false");
        table->RemoveAllDataRows();
        ASSERT_TRUE(table->ParseData(all + line)) << table->LastError().toStdString();
    }

    QQuickItem* Node(const QString& path) const { return engine::NodePath::Find(window.contentItem(), path); }

    // Order matters: the loader is constructed from scratch.path(), and since destruction runs
    // backwards, the manager goes before the window, the QML engine and the loader.
    QTemporaryDir scratch;
    UiTestLoader loader{scratch.path()};
    QQmlEngine qml;
    QQuickWindow window;
    QQuickItem* instances = nullptr;
    QQuickItem* toastLayer = nullptr;
    fw::UIComponent ui;
    fw::LocalizationComponent localization;
    fw::DataTableComponent dataTables;
    fw::DataTable<DRUIForm>* table = nullptr;
    fw::BaseComponent base;
    ToastManagerComponent toasts;
};
