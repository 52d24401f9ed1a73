#include "app_procedure_fixture.h"

#include "app/DRScene.h"
#include "app/ProcedureMain.h"
#include "app/ProcedureMenu.h"
#include "core/AssetUtility.h"
#include "core/SystemProcedure.h"

#include "lists/BaseListDataProvider.h"
#include "ui/UGuiForm.h"
#include "ui/UIExtension.h"

#include <QFile>

#include <thread>

// Leaving the main screen, by signing out or by losing the channel, leaves the login screen alone on
// top: every form the main screen opened is closed and a running tutorial is put away.
namespace {

class MainProcedureTest : public ProcedureFixture
{
  protected:
    void SetUp() override
    {
        ProcedureFixture::SetUp();
        // Preload reads the forms' table; these tests start past it.
        QString asset = AssetUtility::GetDataTableAsset("UIForm", false);
        // Cutting the first seven characters, the length of "Assets/", leaves a path that resolves
        // under the ZISHI_ASSETS directory.
        QFile table(qEnvironmentVariable("ZISHI_ASSETS") + QLatin1Char('/') + asset.remove(0, 7));
        ASSERT_TRUE(table.open(QIODevice::ReadOnly)) << table.fileName().toStdString();
        auto* rows = dataTables.CreateDataTable<DRUIForm>();
        ASSERT_TRUE(rows && rows->ParseData(QString::fromUtf8(table.readAll())));
        ASSERT_TRUE(config.ParseData("\tScene.Loading\t\t1\n\tScene.Menu\t\t2\n\tScene.Main\t\t4\n"));
        auto* scenes = dataTables.CreateDataTable<DRScene>();
        ASSERT_TRUE(scenes && scenes->ParseData(QStringLiteral("\t1\t\tLoading\t0\n\t2\t\tMenu\t0\n\t4\t\tMain\t0\n")));
    }

    // Sorted, so a comparison doesn't depend on load order. A form that is loaded but not
    // available is left out.
    QStringList OpenForms() const
    {
        QStringList names;
        for (fw::UIFormLogic* form : ui.GetAllLoadedUIForms())
            if (auto* gui = dynamic_cast<UGuiForm*>(form); gui && gui->Available())
                names << gui->HostName();
        names.sort();
        return names;
    }
};

TEST_F(MainProcedureTest, LeavingTheMainScreenClosesEverythingItOpened)
{
    const struct
    {
        const char* what;
        std::function<void(RpcComponent&)> leave;
    } cases[] = {
        {"sign out", [](RpcComponent&) { SystemProcedure::Current()->ReturnToLogin(); }},
        {"channel lost", [](RpcComponent& rpc) { std::thread([&rpc] { rpc.OnError.Raise(); }).join(); }},
    };
    QQuickItem guide;
    GameEntry::GuideObject = &guide;
    ASSERT_TRUE(machine.Start<ProcedureMain>());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Is<ProcedureMain>()) {
            machine.GetState<ProcedureMenu>()->isStart = true;
            ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMain>(); })) << Current();
        }
        ASSERT_TRUE(RunUntil([&] { return OpenForms().contains("MainForm(Clone)"); }));
        UIExtension::OpenUIForm(
            &ui, UIFormId::CommonListForm,
            std::make_shared<BaseListDataProvider>("榜", [](const BaseListDataProvider::AddItem&) -> QCoro::Task<> { co_return; }));
        DialogParams dialog;
        dialog.Mode = 1;
        dialog.Message = "还开着";
        UIExtension::OpenDialog(&ui, dialog);
        ASSERT_TRUE(RunUntil([&] { return OpenForms().size() == 3; })) << OpenForms().join(",").toStdString();
        guide.setVisible(true);

        c.leave(rpc);
        ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMenu>(); })) << Current();
        EXPECT_TRUE(RunUntil([&] { return OpenForms() == QStringList{"LoginForm(Clone)"}; }))
            << OpenForms().join(",").toStdString();
        EXPECT_FALSE(guide.isVisible());
    }
    GameEntry::GuideObject = nullptr;
}

} // namespace
