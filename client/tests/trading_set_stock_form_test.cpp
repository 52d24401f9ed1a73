/*
 * Opens the form for a new or an existing word, fills it through its nodes and reads back what
 * reached the server. The topic catalogue has to be stored before an opening, since that is when
 * the dropdown takes its options; the selected index is then turned into a topic id. Confirming
 * runs the local input checks first and then calls createStock or editStock, depending on whether
 * a word was passed in. Success closes the form, while a refusal leaves it open with its inputs.
 */
#include "support/ScreenFixture.h"

#include "trading/SetStockForm.h"

#include <QDir>

// Creating and editing a word against the fake game server: the topic choice, what each mode sends,
// the server's refusals and the limits the form says before sending.
namespace {

using namespace com::brindlecove::grpc::service;
using Request = com::brindlecove::grpc::service::SetStockForm;

// Each tuple is id, name, parent id. Parent 0 marks a top-level topic, which the dropdown leaves
// out.
AllTopicInfo Catalogue(std::initializer_list<std::tuple<int, const char*, int>> topics)
{
    AllTopicInfo reply;
    for (const auto& [id, name, parent] : topics) {
        // The reply owns the new entry; the pointer is just for filling it in.
        TopicInfo* topic = reply.add_content();
        topic->set_id(id);
        topic->set_name(name);
        topic->set_parentid(parent);
    }
    return reply;
}

StockInfo Word(int id, const char* name, int topicId)
{
    StockInfo stock;
    stock.set_id(id);
    stock.set_name(name);
    stock.set_topicid(topicId);
    // The form shows this field as the title, which is why the edit test finds it in the Title
    // input.
    stock.set_followername("春风十里");
    stock.set_description("不如你");
    return stock;
}

// Code 0 counts as success; 3 is reported as a name already in use.
Code Refusal(int code)
{
    Code reply;
    reply.set_code(code);
    return reply;
}

class SetStockFormTest : public ScreenFixture
{
  protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        Connect();
        // Five entries give three options, 21, 22 and 23, because 1 and 2 are parents. Stored here
        // so that it is in place before a test opens the form.
        gameData.StoreTopicCatalogue(
            Catalogue({{1, "文学", 0}, {21, "诗词", 1}, {22, "成语", 1}, {2, "网络", 0}, {23, "热词", 2}}));
    }

    ::SetStockForm* OpenForm(std::optional<StockInfo> stock = std::nullopt)
    {
        ::SetStockForm* form = stock ? Open<::SetStockForm>(*stock) : Open<::SetStockForm>();
        // Gives the new form a frame before a test looks up its nodes.
        Frame();
        return form;
    }
    QQuickItem* Node(const QString& path) const { return FormNode("SetStockForm", path); }
    QQuickItem* Input(const char* field) const { return Node(QStringLiteral("Scroll/Fields/%1/Input").arg(field)); }
    QQuickItem* Dropdown() const { return Node("Scroll/Fields/Topic/Dropdown"); }
    void Confirm() { Click(Node("Bottom/ConfirmButton")); }
    // Writes all three inputs, so an empty argument leaves that field blank.
    void Fill(const QString& name, const QString& title, const QString& description)
    {
        Type(Input("Name"), name);
        Type(Input("Title"), title);
        Type(Input("Description"), description);
    }
};

TEST_F(SetStockFormTest, CreateSendsNameTopicTitleAndDescriptionAndClosesOnSuccess)
{
    ::SetStockForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TextOf(Node("TopBar/Title")), "创建文字");
    EXPECT_FALSE(Input("Name")->property("readOnly").toBool());
    // Option 0 is the prompt; the child topics follow in catalogue order, whatever their parent.
    EXPECT_EQ(Dropdown()->property("model").toStringList(), (QStringList{"请选择", "诗词", "成语", "热词"}));
    EXPECT_EQ(Dropdown()->property("currentIndex").toInt(), 0);

    // No name: nothing is sent.
    Confirm();
    EXPECT_EQ(Toasts(), QStringList{"请输入文字名"});
    EXPECT_EQ(server.CallCount("createStock"), 0u);

    // No topic chosen: topic 0 goes to the server, which decides.
    Fill("春风", "春风十里", "不如你");
    Confirm();
    auto requests = server.Requests<Request>("createStock");
    ASSERT_EQ(requests.size(), 1u);
    // A new word has no id yet, so the request carries 0.
    EXPECT_EQ(requests[0].id(), 0);
    EXPECT_EQ(requests[0].name(), "春风");
    EXPECT_EQ(requests[0].topicid(), 0);
    EXPECT_EQ(requests[0].title(), "春风十里");
    EXPECT_EQ(requests[0].description(), "不如你");
    // No reply was set, so this is the fake server's default answer taken as success. The list may
    // still hold the earlier toast about the missing name, hence the look at the last one.
    EXPECT_EQ(Toasts().last(), "创建成功，请等待审核！");
    EXPECT_TRUE(form->IsClosing());
    // A second tap during the closing fade sends nothing.
    Confirm();
    EXPECT_EQ(server.CallCount("createStock"), 1u);
}

TEST_F(SetStockFormTest, TheChosenTopicFollowsTheDropdownAndARefusalKeepsTheFormOpen)
{
    ::SetStockForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Dropdown()->setProperty("currentIndex", 2);
    EXPECT_EQ(form->DataTopic(), 22);
    Dropdown()->setProperty("currentIndex", 0);
    EXPECT_EQ(form->DataTopic(), 0) << "option 0 is no topic";
    // Index 3 counts the options shown, not the catalogue entries. Counting the catalogue from 0,
    // position 3 would be the parent 网络 with id 2 instead of 热词 with id 23.
    Dropdown()->setProperty("currentIndex", 3);
    EXPECT_EQ(form->DataTopic(), 23);

    server.SetReply("createStock", Refusal(3));
    Fill("春风", "", "");
    Confirm();
    // Stops here if nothing was sent, as the next line reads the first request.
    ASSERT_EQ(server.CallCount("createStock"), 1u);
    EXPECT_EQ(server.Requests<Request>("createStock")[0].topicid(), 23);
    EXPECT_EQ(Toasts(), QStringList{"名称已存在"});
    EXPECT_FALSE(form->IsClosing());
    EXPECT_EQ(TextOf(Input("Name")), "春风") << "the inputs stay for another try";

    // The guard is over once the reply is handled: the corrected form goes again.
    server.SetReply("createStock", Refusal(0));
    Type(Input("Name"), "夏雨");
    Confirm();
    // Two calls in all: the refused one and the corrected one.
    EXPECT_EQ(server.CallCount("createStock"), 2u);
    EXPECT_TRUE(form->IsClosing());
}

TEST_F(SetStockFormTest, EditOpensOnTheWordsTopicAndNeverSendsTheName)
{
    ::SetStockForm* form = OpenForm(Word(7, "春风", 23));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(TextOf(Node("TopBar/Title")), "编辑文字");
    EXPECT_TRUE(Input("Name")->property("readOnly").toBool());
    EXPECT_EQ(TextOf(Input("Name")), "春风");
    EXPECT_EQ(TextOf(Input("Title")), "春风十里");
    EXPECT_EQ(TextOf(Input("Description")), "不如你");
    EXPECT_EQ(Dropdown()->property("currentIndex").toInt(), 3) << "the third topic of the list, on the first opening";
    EXPECT_EQ(form->DataTopic(), 23);

    Type(Input("Title"), "春风又绿");
    // The picture is taken when the variable is set, and its value is the target directory. The
    // steps let the opening animation run on first.
    if (qEnvironmentVariableIsSet("ZISHI_SCREENS")) {
        Step(0.4f, 2);
        Screenshot(QDir(qEnvironmentVariable("ZISHI_SCREENS")).filePath("set-stock-edit-fixture.png"));
    }
    Confirm();
    const auto requests = server.Requests<Request>("editStock");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].id(), 7);
    // The read-only input still shows 春风, but the request leaves the name empty.
    EXPECT_TRUE(requests[0].name().empty());
    // The topic goes along even though the dropdown was not touched.
    EXPECT_EQ(requests[0].topicid(), 23);
    EXPECT_EQ(requests[0].title(), "春风又绿");
    EXPECT_EQ(requests[0].description(), "不如你");
    EXPECT_EQ(server.CallCount("createStock"), 0u);
    EXPECT_EQ(Toasts().last(), "修改成功！");
    EXPECT_TRUE(form->IsClosing());
}

// Four openings in a row, each of which must start from its own word and the current catalogue,
// with nothing left from the one before.
TEST_F(SetStockFormTest, EachOpeningTakesTheTopicsAsTheyAreNow)
{
    ::SetStockForm* form = OpenForm(Word(7, "春风", 99));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Dropdown()->property("currentIndex").toInt(), 0) << "a topic no longer listed opens on 请选择";
    EXPECT_EQ(form->DataTopic(), 0);
    form->Close(true);
    // Lets the closed form go before the next opening, so that the lookups by form name reach the
    // new one.
    Step(0.1f, 3);

    // A later sign-in brought a smaller catalogue: the old options must not survive.
    gameData.StoreTopicCatalogue(Catalogue({{1, "文学", 0}, {24, "楹联", 1}}));
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(Dropdown()->property("model").toStringList(), (QStringList{"请选择", "楹联"}));
    // Index 1 stood for topic 21 under the first catalogue and must now give 24; a leftover id
    // table would show up here.
    Dropdown()->setProperty("currentIndex", 1);
    EXPECT_EQ(form->DataTopic(), 24);
    form->Close(true);
    Step(0.1f, 3);

    // Editing after creating: the inputs and the mode are this opening's.
    form = OpenForm(Word(8, "秋水", 24));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsEditing());
    EXPECT_EQ(form->DataTopic(), 24);
    form->Close(true);
    Step(0.1f, 3);
    form = OpenForm();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsEditing());
    // The edit before this locked the name and filled it with 秋水; a create needs it unlocked and
    // empty.
    EXPECT_FALSE(Input("Name")->property("readOnly").toBool());
    EXPECT_TRUE(TextOf(Input("Name")).isEmpty());
    EXPECT_EQ(form->DataTopic(), 0);
}

TEST_F(SetStockFormTest, TheServersLimitsAreCountedInCharacters)
{
    // One character but two UTF-16 units, so eight of them have a QString size of 16. A check
    // based on that size would refuse the row with eight, which must pass.
    const QString emoji = QString::fromUcs4(U"😀");
    struct Case
    {
        const char* what;
        QString name, title, description;
        // When false the name is skipped, since an edit does not send it; the last row passes with
        // nine characters for that reason.
        bool creating;
        // Empty means the input is accepted; otherwise it is the text key of the refusal.
        std::optional<QString> refusal;
    };
    // Each length limit is tried at its edge and one past it: 8 and 9, 32 and 33, 500 and 501.
    // Names refuse spaces, even invisible ones, while a description may hold line breaks and tabs.
    const Case cases[] = {
        {"eight characters", "一二三四五六七八", "", "", true, std::nullopt},
        {"nine characters", "一二三四五六七八九", "", "", true, "Form.SetStock.NameTooLong"},
        {"eight characters beyond the BMP", emoji.repeated(8), "", "", true, std::nullopt},
        {"nine characters beyond the BMP", emoji.repeated(9), "", "", true, "Form.SetStock.NameTooLong"},
        {"a space", "春 风", "", "", true, "Form.SetStock.NameInvalid"},
        {"an ideographic space", QString::fromUcs4(U"春\u3000风"), "", "", true, "Form.SetStock.NameInvalid"},
        {"a zero-width space", QString::fromUcs4(U"春\u200B风"), "", "", true, "Form.SetStock.NameInvalid"},
        {"a control character", QString::fromUcs4(U"春\u0007"), "", "", true, "Form.SetStock.NameInvalid"},
        {"a title of 32", "春", QString("题").repeated(32), "", true, std::nullopt},
        {"a title of 33", "春", QString("题").repeated(33), "", true, "Form.SetStock.TitleTooLong"},
        {"a description of 500 beyond the BMP", "春", "", emoji.repeated(500), true, std::nullopt},
        {"a description of 501", "春", "", QString("述").repeated(501), true, "Form.SetStock.DescriptionTooLong"},
        {"line breaks and tabs", "春", "", "第一行\n第二行\r\n\t缩进", true, std::nullopt},
        {"a control character in the title", "春", QString::fromUcs4(U"题\u001B"), "", true, "Form.SetStock.TextInvalid"},
        {"an edit does not send the name", "一二三四五六七八九", "", "", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(::SetStockForm::CheckInput(c.name, c.title, c.description, c.creating), c.refusal) << c.what;
}

TEST_F(SetStockFormTest, ANameTooLongIsSaidBeforeSending)
{
    ::SetStockForm* form = OpenForm();
    ASSERT_NE(form, nullptr);
    Fill("一二三四五六七八九", "标题", "");
    // The counter runs past its limit, so the input accepts a ninth character without cutting it,
    // and the refusal comes on confirming.
    EXPECT_EQ(TextOf(Node("Scroll/Fields/Name/Counter")), "9/8");
    EXPECT_EQ(TextOf(Node("Scroll/Fields/Title/Counter")), "2/32");
    Confirm();
    EXPECT_EQ(Toasts(), QStringList{"文字名最多8个字"});
    EXPECT_EQ(server.CallCount("createStock"), 0u);
    EXPECT_FALSE(form->IsClosing());
    if (qEnvironmentVariableIsSet("ZISHI_SCREENS")) {
        Step(0.4f, 2);
        Screenshot(QDir(qEnvironmentVariable("ZISHI_SCREENS")).filePath("set-stock-create-fixture.png"));
    }
}

} // namespace
