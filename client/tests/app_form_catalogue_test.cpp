#include "support/ScreenFixture.h"

#include "app/FormCatalogue.h"
#include "ui/ElementHost.h"

// Every form of the catalogue opens on the packaged layout and finds every element it declares, with
// the type it wants: a renamed node or a changed type in a layout fails here, not on a player's screen.
class FormCatalogueTest : public ScreenFixture
{
};

TEST_F(FormCatalogueTest, EveryFormResolvesEveryElementItDeclares)
{
    Connect();
    ASSERT_FALSE(FormCatalogue::Entries().empty());
    for (const FormCatalogue::Entry& entry : FormCatalogue::Entries()) {
        const QString name = UIFormIdName(entry.id);
        const auto serial = UIExtension::OpenUIForm(&ui, entry.id, entry.sampleInput());
        ASSERT_TRUE(serial.has_value()) << name.toStdString();
        ASSERT_TRUE(WaitFor([&] { return ui.HasUIForm(*serial); })) << name.toStdString();
        auto* host = dynamic_cast<ui::ElementHost*>(ui.GetUIForm(*serial));
        ASSERT_NE(host, nullptr) << name.toStdString();
        EXPECT_EQ(host->ElementErrors().join('\n').toStdString(), "") << name.toStdString();
        ui.CloseUIForm(*serial);
    }
}
