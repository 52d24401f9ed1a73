#include "app_procedure_fixture.h"

#include "lists/BaseListDataProvider.h"
#include "ui/UGuiForm.h"
#include "ui/UIExtension.h"

#include <thread>

// Leaving the main screen, by signing out or by losing the channel, leaves the login screen alone on
// top: every form the main screen opened is closed and a running tutorial is put away.
namespace {

class MainProcedureTest : public ProcedureFixture
{
  protected:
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
        ASSERT_TRUE(RunUntil([&] { return OpenForms().contains("MainForm"); }));
        UIExtension::OpenUIForm(&ui, UIFormId::CommonListForm,
                                std::make_shared<BaseListDataProvider>("榜", [](const BaseListDataProvider::AddItem&) {}));
        DialogParams dialog;
        dialog.Mode = 1;
        dialog.Message = "还开着";
        UIExtension::OpenDialog(&ui, dialog);
        ASSERT_TRUE(RunUntil([&] { return OpenForms().size() == 3; })) << OpenForms().join(",").toStdString();
        guide.setVisible(true);

        c.leave(rpc);
        ASSERT_TRUE(RunUntil([&] { return Is<ProcedureMenu>(); })) << Current();
        EXPECT_TRUE(RunUntil([&] { return OpenForms() == QStringList{"LoginForm"}; }))
            << OpenForms().join(",").toStdString();
        EXPECT_FALSE(guide.isVisible());
    }
    GameEntry::GuideObject = nullptr;
}

} // namespace
